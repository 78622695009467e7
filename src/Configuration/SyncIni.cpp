/*
 * Reads sync.ini in two ways over one shared line splitter. parseSyncIni works on bytes in memory
 * and throws on the first line that does not fit, while readSyncIniFile reads from disk and skips
 * lines without "=". loadSyncSettings builds on the tolerant reader and therefore checks the two
 * fields itself before it fills the settings. Failures found here are std::runtime_error with a
 * message for the user.
 */
#include "Configuration/SyncIni.h"

#include "Configuration/SyncEndpoint.h"
#include "Core/Files.h"
#include "Core/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <stdexcept>

namespace pole {

namespace {

constexpr std::size_t kSyncIniLimit = 4096;
constexpr std::size_t kApiKeyLength = 64;

// Calls back with each line cut at LF, one trailing CR removed.
template <typename F>
void forEachLine(std::string_view text, F&& onLine) {
    std::size_t start = 0;
    // Text that ends in LF yields no extra empty line, as start then equals the size. A blank line
    // in the middle is still passed on as empty text.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        onLine(line);
        start = end + 1;
    }
}

bool isHexKey(std::string_view key) {
    if (key.size() != kApiKeyLength) return false;
    for (const char c : key) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

}  // namespace

SyncIniValues parseSyncIni(std::string_view bytes) {
    if (bytes.size() > kSyncIniLimit) throw std::runtime_error("Sync configuration is too large.");
    SyncIniValues values;
    forEachLine(bytes, [&](std::string_view line) {
        if (line.empty()) return;
        const std::size_t equals = line.find('=');
        // The first "=" splits the line, so a value may contain more of them. Nothing is trimmed:
        // "ApiKey =..." has the key "ApiKey " with a blank and is refused.
        const std::string_view key = line.substr(0, equals);
        // The order matters: emplace runs last, after the separator and the name have passed, and
        // reports false when the key is already there, which is how a repeated key is caught.
        if (equals == std::string_view::npos || (key != "Endpoint" && key != "ApiKey") ||
            !values.emplace(std::string(key), std::string(line.substr(equals + 1))).second) {
            throw std::runtime_error("Sync configuration must contain Endpoint and ApiKey exactly once.");
        }
    });
    const auto endpoint = values.find("Endpoint");
    const auto apiKey = values.find("ApiKey");
    // The endpoint is tested just for being non-empty here; its form as a URL is checked in
    // loadSyncSettings.
    if (endpoint == values.end() || apiKey == values.end() || endpoint->second.empty() || !isHexKey(apiKey->second)) {
        throw std::runtime_error("Invalid or missing VESK Server configuration.");
    }
    return values;
}

SyncIniValues readSyncIniFile(const std::filesystem::path& path) {
    const char* notConfigured = "Sync is not configured. Install the server-generated sync.ini on this device.";
    const FileDescriptor fd = openRegularFile(path);
    if (!fd.valid()) throw std::runtime_error(notConfigured);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        // A signal can interrupt read before any data arrives; that is no failure, so the call is
        // repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error(notConfigured);
        if (n == 0) break;
        // The buffer has no terminating zero, so the count from read decides how much is appended.
        // Its size sets the chunk, not a limit on the file.
        text.append(buffer, static_cast<std::size_t>(n));
    }
    SyncIniValues values;
    forEachLine(text, [&](std::string_view line) {
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return;
        // Assignment through the index operator lets a later line win, where parseSyncIni uses
        // emplace to refuse it.
        values[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
    });
    return values;
}

// The checks run in a fixed order, which decides the message shown when several things are wrong:
// a missing Endpoint is reported before a missing or malformed ApiKey, and the URL form comes
// last.
SyncSettings loadSyncSettings(const std::filesystem::path& path) {
    const SyncIniValues values = readSyncIniFile(path);
    const auto endpoint = values.find("Endpoint");
    if (endpoint == values.end()) throw std::runtime_error("Missing sync field: Endpoint");
    (void)toUtf16(endpoint->second);  // refuses text that is not UTF-8

    const auto apiKey = values.find("ApiKey");
    if (apiKey == values.end()) throw std::runtime_error("Missing sync field: ApiKey");
    if (apiKey->second.size() != kApiKeyLength) throw std::runtime_error("Invalid sync API key.");
    (void)decodeHex(apiKey->second);  // refuses a digit that is not hexadecimal

    const auto split = splitHttpsEndpoint(endpoint->second);
    if (!split) {
        throw std::runtime_error("Sync requires a plain HTTPS endpoint without credentials or query parameters.");
    }
    SyncSettings settings;
    settings.host = split->host;
    settings.basePath = split->path;
    settings.port = split->port;
    // The key is stored as its text; the decoded bytes above served just as a check. sessionToken
    // stays empty.
    settings.apiKey = apiKey->second;
    return settings;
}

}  // namespace pole
