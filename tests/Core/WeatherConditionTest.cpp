/*
 * Checks that weatherCondition cuts the wind and temperature tail off a weather text and returns
 * the words before it. A fixed table covers the edges, a regular expression serves as a second
 * opinion on thousands of generated texts, and very long inputs test the matcher's use of the
 * stack.
 */
#include "Core/WeatherCondition.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using namespace pole;

namespace {

// At most one tail is cut, and within it the wind comes before the temperature. So "Rain 12mph-NW
// 41F" loses both parts, but "Rain 41F 12mph" loses only the wind. Text that almost fits, such as
// "12.mph" or "12mph-NX", is left whole.
TEST(WeatherCondition, Table) {
    const struct {
        std::string text;
        std::string condition;
    } cases[] = {
        {"Rain 12mph-NW 41F", "Rain"},
        {"Rain 0.01mph", "Rain"},
        {"Rain VRB 38F", "Rain"},
        {"Rain -3F", "Rain"},
        {"Partly Cloudy CALM", "Partly Cloudy"},
        {"Light Snow 7mph", "Light Snow"},
        {"Light Rain 12mph-NNW", "Light Rain"},
        {"Fog N", "Fog"},
        {"Fog NNE -12F", "Fog"},
        {"Rain", "Rain"},
        {"12mph", "12mph"},
        {" 12mph", " 12mph"},
        // A text that is a tail from its first character has no condition part.
        {" 12mph 41F", " 12mph 41F"},
        {" VRB 38F", " VRB 38F"},
        {" CALM", " CALM"},
        {" -3F", " -3F"},
        {"  12mph", " "},
        {" Rain 5mph", " Rain"},
        {"Rain 12 mph", "Rain 12 mph"},
        {"Rain 41 F", "Rain 41 F"},
        {"Rain 12.mph", "Rain 12.mph"},
        {"Rain 12mph-", "Rain 12mph-"},
        {"Rain 12mph-NX", "Rain 12mph-NX"},
        {"Rain 41F 12mph", "Rain 41F"},
        {"Rain  12mph", "Rain "},
        {"Snow 5mph 41F 41F", "Snow 5mph 41F"},
        {"A W E", "A W"},
        {"Rain\n12mph", "Rain\n12mph"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(weatherCondition(c.text), c.condition) << '"' << c.text << '"';
}

// The tail rule written as a regular expression, checked against the matcher on
// texts made of the pieces a tail is built from, with and without condition
// words in front (so also texts that begin with a blank).
TEST(WeatherCondition, AgreesWithTheRegularExpression) {
    const std::string d = "(?:NNE|ENE|ESE|SSE|SSW|WSW|WNW|NNW|NE|SE|SW|NW|N|E|S|W|CALM|VRB)";
    // The front group is lazy, so it stops at the earliest blank from which the rest is a complete
    // tail; a greedy one would leave the wind behind and cut only the temperature.
    const std::regex pattern("^(.*?)(?: (?:[0-9]+(?:\\.[0-9]+)?mph(?:-" + d + ")?|" + d +
                             ")(?: -?[0-9]+F)?| -?[0-9]+F)$");
    // Four pieces in every order after two possible starts make 2 * 12^4 = 41472 texts.
    const char* pieces[] = {" ", "12", "mph", "-", "NW", "N", "41F", "-3", "F", ".5", "CALM", "x"};
    const std::size_t count = std::size(pieces);
    std::size_t checked = 0;
    for (const char* start : {"Rain", ""}) {
        for (std::size_t a = 0; a < count; ++a)
            for (std::size_t b = 0; b < count; ++b)
                for (std::size_t c = 0; c < count; ++c)
                    for (std::size_t e = 0; e < count; ++e) {
                        const std::string text = start + std::string(pieces[a]) + pieces[b] + pieces[c] + pieces[e];
                        std::smatch match;
                        std::string expected = text;
                        // An empty front means the tail starts at the first character; the whole
                        // text is then expected back, as it is when nothing matches.
                        if (std::regex_match(text, match, pattern) && match[1].length() > 0) expected = match[1];
                        ASSERT_EQ(weatherCondition(text), expected) << '"' << text << '"';
                        ++checked;
                    }
    }
    // Fails if the loops ever run over nothing, which would otherwise pass unnoticed.
    EXPECT_GT(checked, 0u);
}

// The second text consists of blanks alone, each of which could begin a tail though none does, so
// it must come back whole.
TEST(WeatherCondition, LongTextsDoNotExhaustTheStack) {
    const std::string longText(200000, 'a');
    EXPECT_EQ(weatherCondition(longText + " 12mph"), longText);
    const std::string spaces(200000, ' ');
    EXPECT_EQ(weatherCondition(spaces), spaces);
}

}  // namespace
