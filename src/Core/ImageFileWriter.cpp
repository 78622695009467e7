#include "Core/ImageFileWriter.h"

#include "Core/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace pole {

void writeImageFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    constexpr const char* kCannotWrite = "Cannot write restored image/drawing.";
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd.valid()) throw std::runtime_error(kCannotWrite);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error(kCannotWrite);
        written += static_cast<std::size_t>(n);
    }
    if (!fd.close()) throw std::runtime_error(kCannotWrite);
    flushFile(path);
}

}  // namespace pole
