#include "Ui/IconCache.h"

#include "Ui/Icons.h"

#include <map>
#include <string>
#include <system_error>
#include <tuple>

namespace pole::ui {
namespace {

struct IconKey {
    std::string file;
    int width = 0;
    int height = 0;
    qreal ratio = 1.0;
    // The file as it was when decoded: its modification time and size, or -1
    // when it could not be read.
    std::filesystem::file_time_type::rep modified = -1;
    std::uintmax_t bytes = 0;

    bool operator<(const IconKey& other) const {
        return std::tie(file, width, height, ratio, modified, bytes) <
               std::tie(other.file, other.width, other.height, other.ratio, other.modified, other.bytes);
    }
};

}  // namespace

std::optional<QPixmap> cachedIconPixmap(const std::filesystem::path& file, QSize size, qreal devicePixelRatio) {
    static std::map<IconKey, std::optional<QPixmap>> cache;
    IconKey key{file.string(), size.width(), size.height(), devicePixelRatio};
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(file, error);
    if (!error) {
        key.bytes = std::filesystem::file_size(file, error);
        key.modified = error ? -1 : modified.time_since_epoch().count();
    }
    const auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    std::optional<QPixmap> picture = loadIconPixmap(file, size, devicePixelRatio);
    cache.emplace(std::move(key), picture);
    return picture;
}

}  // namespace pole::ui
