#include "ExportFixtures.h"

#include "Configuration/ExportDefinitions.h"

namespace pole::test {

ImageData pngImage() { return {"image/png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 'p', 'n', 'g'}}; }

ImageData jpegImage() { return {"image/jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 'j', 'p', 'e', 'g'}}; }

std::string bitmapBytes() { return "BM drawing bytes"; }

ExportDefinition accessDefinition(const std::vector<std::pair<std::string, std::string>>& fields, std::string name) {
    ExportDefinition definition;
    definition.format = kAccessExport;
    definition.name = std::move(name);
    for (const auto& [source, heading] : fields) definition.fields.push_back({source, heading, 22.0});
    return definition;
}

ExportFixture::ExportFixture() { std::filesystem::create_directories(out); }

std::set<std::string> ExportFixture::filesInOut() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out)) names.insert(entry.path().filename().string());
    return names;
}

GpsReading fixAt(double latitude, double longitude) {
    GpsReading reading;
    reading.latitude = latitude;
    reading.longitude = longitude;
    reading.utcTime = "2024-05-06T14:08:09Z";
    reading.positionSource = 1;
    return reading;
}

}  // namespace pole::test
