#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// Removes space, tab, CR and LF from both ends; nothing else counts as blank.
std::string trimWhitespace(std::string_view text);

// Cuts at every delimiter; n delimiters always give n + 1 fields, empty ones kept.
std::vector<std::string> splitFields(std::string_view text, char delimiter);

// Strict UTF-16 to UTF-8; an unpaired surrogate throws "Invalid Unicode in XML.".
std::string toUtf8(const char16_t* text, std::size_t count);
std::string toUtf8(std::u16string_view text);

// Strict UTF-8 to UTF-16; overlong forms, surrogates, stray bytes throw "Invalid UTF-8.".
std::u16string toUtf16(std::string_view text);

// True when the bytes are well-formed UTF-8 (the rule toUtf16 applies).
bool isValidUtf8(std::string_view text) noexcept;

// The length of UTF-8 text in UTF-16 code units: one per lead byte, two for a
// four-byte form (a stray continuation byte counts for nothing).
std::size_t utf16Length(std::string_view text) noexcept;

// Digits, an optional point and at most two decimals; the value in hundredths.
// The whole part is at most 100000. No sign, blank or locale.
std::optional<std::int32_t> parseDecimal(std::string_view text);

// Digits only, the whole text, fitting a signed 32-bit integer.
std::optional<std::int32_t> parseDigits(std::string_view text);

// Two lower-case hexadecimal characters per byte, high half first.
std::string toLowerHex(std::string_view bytes);

// Pairs of hexadecimal digits (either case) to bytes; odd length or another
// character throws "Invalid hex data.".
std::string decodeHex(std::string_view text);

// ASCII-only case folding, used where names are compared without regard to case.
std::string asciiLower(std::string_view text);

}  // namespace pole
