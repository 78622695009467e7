#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pole {

// One element of a configuration document: local name, all of its character
// data (untrimmed) and its attributes by local name.
struct ConfigXmlNode {
    std::string name;
    std::string text;
    std::map<std::string, std::string> attributes;
};

// A small configuration document: one root and one level of children.
struct ConfigXmlDocument {
    ConfigXmlNode root;
    std::vector<ConfigXmlNode> children;
};

inline constexpr int kConfigXmlNodeLimit = 30000;

// Reads a document of one root and one level of children. Failures are
// std::runtime_error with the sentence for the user.
ConfigXmlDocument readConfigXml(const std::filesystem::path& path);

}  // namespace pole
