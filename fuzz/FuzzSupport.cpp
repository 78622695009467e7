#include "FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace pole::fuzz {
namespace {

std::filesystem::path folder;

void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

const std::filesystem::path& scratchFolder() {
    if (folder.empty()) {
        std::string base = "/dev/shm";
        if (!std::filesystem::is_directory(base)) {
            const char* tmp = std::getenv("TMPDIR");
            base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        }
        std::string pattern = base + "/orlantic-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        folder = pattern;
        std::atexit(removeFolder);
    }
    return folder;
}

}  // namespace

std::filesystem::path writeInput(const std::uint8_t* data, std::size_t size, std::string_view fileName) {
    const std::filesystem::path path = scratchFolder() / fileName;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror("open");
        std::abort();
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            std::perror("write");
            std::abort();
        }
        done += static_cast<std::size_t>(written);
    }
    ::close(fd);
    return path;
}

std::filesystem::path scratchPath(std::string_view fileName) {
    const std::filesystem::path path = scratchFolder() / fileName;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return path;
}

void violated(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

}  // namespace pole::fuzz
