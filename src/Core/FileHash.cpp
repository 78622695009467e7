/*
 * Feeds a regular file piece by piece into a SHA-256 hasher, so that memory use does not grow with
 * the file's size.
 */
#include "Core/FileHash.h"

#include "Core/Files.h"
#include "Core/Hash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <stdexcept>

namespace pole {

std::string sha256FileHex(const std::filesystem::path& path) {
    const FileDescriptor fd = openRegularFile(path);
    if (!fd.valid()) throw std::runtime_error("Cannot read synchronization file.");
    Sha256Hasher hasher;
    std::array<char, 65'536> piece{};
    for (;;) {
        const ssize_t n = ::read(fd.get(), piece.data(), piece.size());
        // A signal interrupted the read before it delivered a byte; nothing was hashed, so the
        // read is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("Cannot hash synchronization file.");
        if (n == 0) break;
        hasher.add(std::string_view(piece.data(), static_cast<std::size_t>(n)));
    }
    return hasher.finishHex();
}

}  // namespace pole
