#include "Core/ImageFileWriter.h"

#include "Core/Files.h"

#include <fcntl.h>
#include <stdexcept>

namespace pole {

void writeImageFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    constexpr const char* kCannotWrite = "Cannot write restored image/drawing.";
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd.valid() || !writeAll(fd.get(), path, bytes.data(), bytes.size())) {
        throw std::runtime_error(kCannotWrite);
    }
    if (syncFile(fd.get(), path) != 0) throw std::runtime_error("Cannot flush output file.");
    if (!fd.close()) throw std::runtime_error(kCannotWrite);
}

}  // namespace pole
