#pragma once

#include <QPixmap>
#include <QSize>

#include <filesystem>
#include <optional>

namespace pole::ui {

// loadIconPixmap, decoded once per file, size and pixel ratio: screens that
// are built again and again (the home screen's tiles) take their pictures from
// here instead of decoding and scaling the file each time. A file that
// changes on disk is decoded again; one that cannot be read stays empty until
// it changes. The pixmaps share their data with the cache. UI thread only.
std::optional<QPixmap> cachedIconPixmap(const std::filesystem::path& file, QSize size, qreal devicePixelRatio = 1.0);

}  // namespace pole::ui
