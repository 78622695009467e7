#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace pole::test {

// Lays a shown window out at the given width and the height its content needs
// there (as a window sized by its content is), grabs it and, when
// ORLANTIC_SCREENSHOT_DIR names a folder, keeps the picture there as name.png for
// a person to look at.
inline QImage screenshot(QWidget& widget, const QString& name, int width = 390) {
    QCoreApplication::processEvents();
    int height = widget.minimumSizeHint().height();
    if (widget.hasHeightForWidth()) {
        height = std::max(height, widget.heightForWidth(width));
    }
    widget.resize(width, height);
    QCoreApplication::processEvents();
    const QImage image = widget.grab().toImage();
    if (const char* folder = std::getenv("ORLANTIC_SCREENSHOT_DIR"); folder != nullptr && *folder != '\0') {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        image.save(QDir(QString::fromLocal8Bit(folder)).filePath(name + QStringLiteral(".png")));
    }
    return image;
}

}  // namespace pole::test
