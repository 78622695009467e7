/*
 * Loads the weather choices from an XML file and accepts the file as a whole or not at all: the
 * first entry that breaks a rule throws, and no partial list is returned.
 */
#include "Configuration/WeatherChoices.h"

#include "Configuration/ConfigXml.h"

#include <set>
#include <stdexcept>

namespace pole {

std::vector<std::string> readWeatherChoices(const std::filesystem::path& path) {
    const ConfigXmlDocument document = readConfigXml(path);
    const auto version = document.root.attributes.find("version");
    if (document.root.name != "Weather" || version == document.root.attributes.end() || version->second != "1") {
        throw std::runtime_error("Unsupported Weather.xml.");
    }
    std::vector<std::string> choices;
    // Serves to detect repeats; the set sorts its names, so the vector beside it keeps the
    // document order.
    std::set<std::string> seen;
    for (const ConfigXmlNode& child : document.children) {
        const auto name = child.attributes.find("name");
        // The tests rely on their order: name is compared with end() before it is used, and insert
        // comes last, returning false for a repeated name. Names are compared untrimmed, so "Rain"
        // and "Rain " are two choices, while a name of blanks alone is refused.
        const bool valid = child.name == "Condition" && child.attributes.size() == 1 &&
                           name != child.attributes.end() && !name->second.empty() && name->second.size() <= 64 &&
                           name->second.find_first_not_of(' ') != std::string::npos &&
                           name->second.find_first_of("\r\n\t") == std::string::npos &&
                           seen.insert(name->second).second;
        if (!valid) throw std::runtime_error("Weather choices must be unique nonempty names (up to 64 characters).");
        choices.push_back(name->second);
    }
    if (choices.empty()) throw std::runtime_error("At least one weather choice is required.");
    return choices;
}

}  // namespace pole
