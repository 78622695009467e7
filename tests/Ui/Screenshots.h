#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace pole::test {

// Grabs a shown widget and, when ORLANTIC_SCREENSHOT_DIR names a folder, keeps
// the picture there as name.png for a person to look at.
inline QImage screenshot(QWidget& widget, const QString& name) {
    widget.resize(widget.size().expandedTo(widget.minimumSizeHint()));
    const QImage image = widget.grab().toImage();
    if (const char* folder = std::getenv("ORLANTIC_SCREENSHOT_DIR"); folder != nullptr && *folder != '\0') {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        image.save(QDir(QString::fromLocal8Bit(folder)).filePath(name + QStringLiteral(".png")));
    }
    return image;
}

}  // namespace pole::test
