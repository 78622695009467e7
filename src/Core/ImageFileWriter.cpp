#include "Core/ImageFileWriter.h"

#include "Core/Files.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>

namespace pole {

namespace {

constexpr const char* kCannotWrite = "Cannot write restored image/drawing.";
constexpr std::size_t kPiece = 1 << 20;

FileDescriptor createImageFile(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd.valid()) throw std::runtime_error(withReason(kCannotWrite, errno));
    return fd;
}

void finishImageFile(FileDescriptor& fd, const std::filesystem::path& path) {
    if (syncFile(fd.get(), path) != 0) throw std::runtime_error("Cannot flush output file.");
    if (!fd.close()) throw std::runtime_error(withReason(kCannotWrite, errno));
}

FileDescriptor writeImageBytes(const std::filesystem::path& path, std::size_t size,
                               CallRef<void(std::size_t offset, std::uint8_t* buffer, std::size_t count)> fill) {
    FileDescriptor fd = createImageFile(path);
    const auto buffer = std::make_unique<std::uint8_t[]>(std::min(size, kPiece) + 1);
    for (std::size_t offset = 0; offset < size;) {
        const std::size_t count = std::min(kPiece, size - offset);
        fill(offset, buffer.get(), count);
        if (!writeAll(fd.get(), path, buffer.get(), count)) throw std::runtime_error(withReason(kCannotWrite, errno));
        offset += count;
    }
    return fd;
}

}  // namespace

void writeImageFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    FileDescriptor fd = createImageFile(path);
    if (!writeAll(fd.get(), path, bytes.data(), bytes.size())) {
        throw std::runtime_error(withReason(kCannotWrite, errno));
    }
    finishImageFile(fd, path);
}

void writeImageFile(const std::filesystem::path& path, std::size_t size,
                    CallRef<void(std::size_t offset, std::uint8_t* buffer, std::size_t count)> fill) {
    FileDescriptor fd = writeImageBytes(path, size, fill);
    finishImageFile(fd, path);
}

void writeImageFileUnflushed(const std::filesystem::path& path, std::size_t size,
                             CallRef<void(std::size_t offset, std::uint8_t* buffer, std::size_t count)> fill) {
    FileDescriptor fd = writeImageBytes(path, size, fill);
    // Only a hint to start the disk now; the caller's flush is what counts.
    ::sync_file_range(fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    if (!fd.close()) throw std::runtime_error(withReason(kCannotWrite, errno));
}

}  // namespace pole
