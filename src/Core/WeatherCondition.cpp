#include "Core/WeatherCondition.h"

#include <array>
#include <string_view>
#include <vector>

// The tail is matched by hand rather than with a regular expression: the
// standard library's backtracking matcher recurses per character and can
// exhaust the stack on a long stored text.

namespace pole {

namespace {

constexpr std::array<std::string_view, 18> kDirections{"NNE", "ENE", "ESE", "SSE", "SSW", "WSW", "WNW", "NNW",  "NE",
                                                       "SE",  "SW",  "NW",  "N",   "E",   "S",   "W",   "CALM", "VRB"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && isDigit(text[at])) ++at;
    return at;
}

// The ends of every compass word that starts at the position.
void directionEnds(std::string_view text, std::size_t at, std::vector<std::size_t>& ends) {
    for (const auto direction : kDirections) {
        if (text.substr(at, direction.size()) == direction) ends.push_back(at + direction.size());
    }
}

// The ends of every wind part that starts at the position: a speed
// ("12", "0.01") with "mph" and an optional "-" and direction, or a direction.
std::vector<std::size_t> windEnds(std::string_view text, std::size_t at) {
    std::vector<std::size_t> ends;
    directionEnds(text, at, ends);
    std::size_t end = skipDigits(text, at);
    if (end == at) return ends;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fraction = skipDigits(text, end + 1);
        if (fraction == end + 1) return ends;
        end = fraction;
    }
    if (text.substr(end, 3) != "mph") return ends;
    end += 3;
    ends.push_back(end);
    if (end < text.size() && text[end] == '-') directionEnds(text, end + 1, ends);
    return ends;
}

// The whole text is a temperature: an optional "-", digits and "F".
bool isTemperature(std::string_view text) {
    std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t digits = skipDigits(text, at);
    return digits > at && digits + 1 == text.size() && text[digits] == 'F';
}

// The whole text is a blank and a wind with an optional blank and temperature,
// or a blank and a temperature.
bool isWeatherTail(std::string_view text) {
    if (text.empty() || text[0] != ' ') return false;
    const std::string_view rest = text.substr(1);
    if (isTemperature(rest)) return true;
    for (const std::size_t end : windEnds(rest, 0)) {
        const std::string_view after = rest.substr(end);
        if (after.empty() || (after[0] == ' ' && isTemperature(after.substr(1)))) return true;
    }
    return false;
}

}  // namespace

std::string weatherCondition(const std::string& text) {
    // The condition part matches any character but a line break.
    if (text.find_first_of("\r\n") != std::string::npos) return text;
    const std::string_view view = text;
    // The shortest condition part wins; when the whole text is already a tail
    // (" 12mph 41F"), that part is empty and the text stays as it is.
    for (std::size_t cut = 0; cut < view.size(); ++cut) {
        if (view[cut] == ' ' && isWeatherTail(view.substr(cut))) return cut == 0 ? text : text.substr(0, cut);
    }
    return text;
}

}  // namespace pole
