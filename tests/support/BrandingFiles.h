#pragma once

#include "support/TempDir.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace pole::test {

// Writes a CompanyBranding.xml with the given elements (name and text) into the folder.
inline std::filesystem::path writeBranding(const std::filesystem::path& folder,
                                           const std::vector<std::pair<std::string, std::string>>& elements) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CompanyBranding version=\"1\">\n";
    for (const auto& [name, text] : elements) xml += "  <" + name + ">" + text + "</" + name + ">\n";
    xml += "</CompanyBranding>\n";
    const std::filesystem::path path = folder / "CompanyBranding.xml";
    writeFile(path, xml);
    return path;
}

// A logo picture of one colour.
inline void writeLogo(const std::filesystem::path& path, int width, int height, QColor colour) {
    QImage logo(width, height, QImage::Format_RGB32);
    logo.fill(colour);
    logo.save(QString::fromStdString(path.string()));
}

// A CompanyBranding.xml switched on, with a company, its address, its phone
// and a logo picture of one colour (240 by 120) beside it.
inline void writeEnabledBranding(const std::filesystem::path& folder, QColor logoColour) {
    writeLogo(folder / "company-logo.png", 240, 120, logoColour);
    writeBranding(folder, {{"Enabled", "true"},
                           {"Name", "Haldrin Pole Services"},
                           {"Address1", "12 Depot St"},
                           {"City", "Elk City"},
                           {"State", "OK"},
                           {"PostalCode", "73644"},
                           {"Phone", "555-0100"},
                           {"Logo", "company-logo.png"}});
}

}  // namespace pole::test
