#include "Configuration/ConfigurationInstall.h"

#include "Core/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace pole {

namespace {

constexpr const char* kTooLarge = "VESK.cfg exceeds the 24 MB limit.";

[[noreturn]] void copyFailed(const fs::path& from, const fs::path& to, int error) {
    throw fs::filesystem_error("copy_file", from, to, std::error_code(error, std::generic_category()));
}

}  // namespace

void checkConfigurationArchiveSize(const fs::path& archive) {
    if (fs::file_size(archive) > kConfigurationFileLimit) {
        throw std::runtime_error(kTooLarge);
    }
}

fs::path copyConfigurationArchive(const fs::path& archive, const fs::path& dataDirectory) {
    createPrivateDirectories(dataDirectory);
    const fs::path copy = makeTempSibling(dataDirectory / "VESK.cfg");

    OpenFailure failure = OpenFailure::none;
    const FileDescriptor source = openRegularFile(archive, &failure);
    if (!source.valid()) {
        copyFailed(archive, copy, failure == OpenFailure::notRegular ? EINVAL : errno);
    }
    FileDescriptor target(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!target.valid()) {
        copyFailed(archive, copy, errno);
    }

    try {
        std::array<char, 65536> buffer{};
        std::uint64_t total = 0;
        for (;;) {
            const ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
            if (got < 0) {
                if (errno == EINTR) continue;
                copyFailed(archive, copy, errno);
            }
            if (got == 0) break;
            total += static_cast<std::uint64_t>(got);
            if (total > kConfigurationFileLimit) {
                throw std::runtime_error(kTooLarge);
            }
            if (!writeAll(target.get(), copy, buffer.data(), static_cast<std::size_t>(got))) {
                copyFailed(archive, copy, errno);
            }
        }
        if (!target.close()) {
            copyFailed(archive, copy, errno);
        }
    } catch (...) {
        target.close();
        std::error_code ignored;
        fs::remove(copy, ignored);
        throw;
    }
    return copy;
}

}  // namespace pole
