/*
 * Redirects configuration files to the set named in the data folder's active.txt.
 * activeConfigurationDirectory reads and checks that pointer, and the other two functions build on
 * its answer. An empty path means no set is active and the usual files apply, while a malformed
 * pointer or a missing set throws rather than quietly falling back. The pointer is not remembered
 * between calls, so a change to it shows at the next one.
 */
#include "Configuration/ActiveConfiguration.h"

#include "Core/Files.h"
#include "Platform/AppFolders.h"

#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace pole {
namespace {

constexpr std::size_t kMaxPointerLength = 64;
constexpr const char* kInvalidPointer = "Invalid active configuration pointer.";

// Letters, digits, "-", "{" and "}": no separator, dot or blank, so the name
// can only ever be a folder directly inside the configuration folder.
bool isPointerName(std::string_view name) {
    if (name.empty() || name.size() > kMaxPointerLength) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '{' || c == '}';
        if (!ok) return false;
    }
    return true;
}

// The file's status; "not found" is an answer, any other failure an error.
fs::file_status statusOf(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // The error code can be set for a missing file too, so the type has to be tested before it.
    if (status.type() == fs::file_type::not_found) return status;
    if (ec) throw fs::filesystem_error("status", path, ec);
    return status;
}

}  // namespace

fs::path activeConfigurationDirectory() {
    const fs::path data = cachedDataDirectory();
    if (data.empty()) return {};
    const fs::path configuration = data / "configuration";
    OpenFailure failure = OpenFailure::none;
    const FileDescriptor in = openRegularFile(configuration / "active.txt", &failure);
    // A file that cannot be opened means no active set; any other failure to get a descriptor
    // throws.
    if (failure == OpenFailure::cannotOpen) return {};
    if (!in.valid()) throw std::runtime_error(kInvalidPointer);
    // Only the first line counts; a line longer than a name is refused without
    // reading further.
    std::string head(kMaxPointerLength + 3, '\0');
    std::size_t got = 0;
    // A read may be interrupted or return fewer bytes than asked for, so it repeats until 67 bytes
    // are held or the file ends. That fits 64 characters with CR LF, and a longer line still shows
    // as too long.
    while (got < head.size()) {
        const ssize_t n = ::read(in.get(), head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error(kInvalidPointer);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    head.resize(got);
    std::string_view line = head;
    if (const std::size_t feed = line.find('\n'); feed != std::string_view::npos) {
        line = line.substr(0, feed);
        // A CR is dropped only in front of a line feed; one at the end of a file without a line
        // feed fails the name test.
        if (line.ends_with('\r')) line.remove_suffix(1);
    }
    if (!isPointerName(line)) throw std::runtime_error(kInvalidPointer);

    const fs::path set = configuration / std::string(line);
    if (!fs::is_directory(statusOf(set)))
        throw std::runtime_error("Active configuration is missing. Restore the previous configuration.");
    return set;
}

fs::path settingsPath(const fs::path& defaultPath) {
    const fs::path set = activeConfigurationDirectory();
    return set.empty() ? defaultPath : set / "settings.xml";
}

fs::path resolveConfigurationFile(const fs::path& path) {
    const fs::path assets = cachedAssetsDirectory();
    if (assets.empty()) return path;
    const fs::path data = cachedDataDirectory();
    // The parent must equal the assets folder itself, so files in its subfolders are not
    // redirected.
    const bool eligible = path.parent_path() == assets || (!data.empty() && path == data / "sync.ini");
    if (!eligible) return path;
    const fs::path set = activeConfigurationDirectory();
    if (set.empty()) return path;
    const fs::path candidate = set / path.filename();
    // The fallback is per file: a set may hold only some documents, and the rest come from their
    // usual place.
    return fs::is_regular_file(statusOf(candidate)) ? candidate : path;
}

}  // namespace pole
