#include "Configuration/LogoCheck.h"

#include "Configuration/ConfigurationFiles.h"

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace pole {

namespace {
constexpr int kMaxLogoPixels = 8000;
constexpr const char* kUnreadable = "Use a readable PNG or JPEG logo no larger than 8000 x 8000 pixels.";
}  // namespace

void checkCompanyLogo(const fs::path& file) {
    std::error_code ec;
    const bool present = fs::exists(file, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("exists", file, ec);
    if (!present) throw std::runtime_error("Missing or oversized company logo.");
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) throw fs::filesystem_error("file_size", file, ec);
    if (size > kConfigurationEntryLimit) throw std::runtime_error("Missing or oversized company logo.");

    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    if (!formats.contains("png") || !formats.contains("jpeg")) throw std::runtime_error("Cannot validate logo.");

    QImageReader reader(QString::fromStdString(file.string()));
    reader.setDecideFormatFromContent(true);
    // The header gives the size; nothing larger than the limit is decoded.
    const QSize dimensions = reader.size();
    const QByteArray format = reader.format();
    if ((format != "png" && format != "jpeg") || !dimensions.isValid() || dimensions.width() < 1 ||
        dimensions.height() < 1 || dimensions.width() > kMaxLogoPixels || dimensions.height() > kMaxLogoPixels) {
        throw std::runtime_error(kUnreadable);
    }
    if (reader.read().isNull()) throw std::runtime_error(kUnreadable);
}

}  // namespace pole
