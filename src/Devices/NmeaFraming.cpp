#include "Devices/NmeaFraming.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pole {
namespace {

int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool breaksLine(char c) noexcept {
    const auto byte = static_cast<unsigned char>(c);
    return c == '$' || byte < 0x20 || byte > 0x7E;
}

}  // namespace

const char* findNmeaLineBreak(const char* at, const char* end) noexcept {
#if defined(__SSE2__)
    // A receiver's bytes are nearly all line characters: sixteen of them are
    // tested with a few instructions instead of sixteen branches.
    const __m128i dollar = _mm_set1_epi8('$');
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7F);
    while (end - at >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // As signed bytes, 0x80 to 0xFF are negative: below ' ' like the controls.
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, dollar), _mm_cmplt_epi8(v, space)), _mm_cmpeq_epi8(v, del));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) return at + std::countr_zero(mask);
        at += 16;
    }
#endif
    while (at != end && !breaksLine(*at)) ++at;
    return at;
}

std::vector<std::string_view> splitNmeaSentence(std::string_view line) {
    // A receiver's sentences have at most a few dozen fields: one allocation holds them.
    std::vector<std::string_view> fields;
    fields.reserve(24);
    splitNmeaSentence(line, fields);
    return fields;
}

bool splitNmeaSentence(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // '$', the body, '*' and two hex digits.
    if (line.size() < 4 || line.front() != '$' || line[line.size() - 3] != '*') return false;
    const int high = hexValue(line[line.size() - 2]);
    const int low = hexValue(line[line.size() - 1]);
    if (high < 0 || low < 0) return false;
    const char* const body = line.data() + 1;
    const std::size_t size = line.size() - 4;

    // One pass for the checksum and the fields; a '*' in the body rejects the
    // line, as the checksum follows the first '*'.
    unsigned checksum = 0;
    std::size_t begin = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i star = _mm_set1_epi8('*');
    __m128i sum = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(body + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, star)) != 0) {
            fields.clear();
            return false;
        }
        sum = _mm_xor_si128(sum, v);
        for (auto commas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma))); commas != 0;
             commas &= commas - 1) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(commas));
            fields.emplace_back(body + begin, at - begin);
            begin = at + 1;
        }
    }
    sum = _mm_xor_si128(sum, _mm_srli_si128(sum, 8));
    sum = _mm_xor_si128(sum, _mm_srli_si128(sum, 4));
    sum = _mm_xor_si128(sum, _mm_srli_si128(sum, 2));
    sum = _mm_xor_si128(sum, _mm_srli_si128(sum, 1));
    checksum = static_cast<unsigned>(_mm_cvtsi128_si32(sum)) & 0xFFu;
#endif
    for (; i < size; ++i) {
        const char c = body[i];
        checksum ^= static_cast<unsigned char>(c);
        if (c == ',') {
            fields.emplace_back(body + begin, i - begin);
            begin = i + 1;
        } else if (c == '*') {
            fields.clear();
            return false;
        }
    }
    if (checksum != static_cast<unsigned>(high * 16 + low)) {
        fields.clear();
        return false;
    }
    fields.emplace_back(body + begin, size - begin);
    return true;
}

}  // namespace pole
