#include "Ui/OpenDocument.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <system_error>

namespace pole::ui {

bool openDocument(const std::filesystem::path& file) {
    // The desktop would start a viewer for a missing file and report success.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return false;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (error) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(absolute.string())));
}

}  // namespace pole::ui
