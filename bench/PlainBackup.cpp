#include "PlainBackup.h"

#include "Process.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole::bench {

namespace {

void appendFiles(const std::vector<std::string>& files, const fs::path& out) {
    const int target = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (target < 0) throw std::runtime_error("Cannot create " + out.string());
    constexpr std::size_t kBuffer = 1 << 20;
    const auto buffer = std::make_unique<char[]>(kBuffer);
    bool ok = true;
    for (const std::string& file : files) {
        const int source = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (source < 0) {
            ok = false;
            break;
        }
        for (;;) {
            const ssize_t got = ::read(source, buffer.get(), kBuffer);
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            if (::write(target, buffer.get(), static_cast<std::size_t>(got)) != got) {
                ok = false;
                break;
            }
        }
        ::close(source);
        if (!ok) break;
    }
    ok = ok && ::fdatasync(target) == 0;
    ::close(target);
    if (!ok) throw std::runtime_error("Cannot append the media files to " + out.string());
}

}  // namespace

std::vector<std::string> mediaFiles(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root / "media")) {
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void plainBackup(const fs::path& database, const std::vector<std::string>& mediaFiles, const fs::path& out,
                 const std::function<void(const fs::path& copy, const fs::path& media)>& then) {
    const fs::path media = out.string() + ".media";
    runProgram({"sqlite3", database.string(), ".backup '" + out.string() + "'"});
    appendFiles(mediaFiles, media);
    const std::string check = runProgram({"sqlite3", out.string(), "PRAGMA integrity_check"});
    if (then && check == "ok\n") then(out, media);
    fs::remove(out);
    fs::remove(media);
    if (check != "ok\n") throw std::runtime_error("The plain backup failed its integrity check: " + check);
}

}  // namespace pole::bench
