#pragma once

#include <filesystem>
#include <system_error>
#include <utility>

namespace pole::bench {

// A folder of the bench's work folder that holds one measurement's files: it
// starts empty and is removed on every way out of the measurement, a skipped
// half or an exception included, so that a run leaves no gigabytes behind.
class ScratchFolder {
public:
    explicit ScratchFolder(std::filesystem::path path) : path_(std::move(path)) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace pole::bench
