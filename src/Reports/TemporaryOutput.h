#pragma once

#include "Core/Files.h"

#include <filesystem>
#include <utility>

namespace pole {

// A temporary file an export writes before it replaces its target: deleted
// with its "-wal" and "-shm" side files when the export leaves, whatever
// happened. After a successful move there is nothing left to delete.
class TemporaryOutputFile {
public:
    explicit TemporaryOutputFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~TemporaryOutputFile() { removeWithSidecars(path_); }
    TemporaryOutputFile(const TemporaryOutputFile&) = delete;
    TemporaryOutputFile& operator=(const TemporaryOutputFile&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace pole
