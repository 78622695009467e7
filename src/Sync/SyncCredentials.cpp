#include "Sync/SyncCredentials.h"

#include "Configuration/ActiveConfiguration.h"
#include "Core/FileHash.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/ImageFileWriter.h"
#include "Core/MediaFiles.h"
#include "Platform/AppFolders.h"
#include "Sync/CredentialProtection.h"
#include "Sync/SyncMessage.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace pole::sync {

namespace {

constexpr std::uintmax_t kAuthFileLimit = 8192;

bool allOf(const std::string& text, char first, char last) {
    return text.size() >= 4 && text.size() <= 12 &&
           std::all_of(text.begin(), text.end(), [&](char c) { return c >= first && c <= last; });
}

void wipe(std::string& text) noexcept {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

// Wipes every value of a message that held credentials.
struct WipedMessage {
    SyncMessage fields;
    ~WipedMessage() {
        for (auto& field : fields) wipe(field.second);
    }
};

struct WipedText {
    std::string text;
    ~WipedText() { wipe(text); }
};

}  // namespace

SyncCredentials::~SyncCredentials() { wipe(pin); }

bool isValidSyncCredentials(const SyncCredentials& credentials) {
    return allOf(credentials.username, 'A', 'Z') && allOf(credentials.pin, '0', '9');
}

fs::path syncCredentialsPath() { return dataDirectory() / "sync-auth.dat"; }

void saveSyncCredentials(const fs::path& authFile, const fs::path& syncIni, const SyncCredentials& credentials) {
    if (!isValidSyncCredentials(credentials)) throw std::runtime_error("Invalid VESK sync credential format.");
    WipedMessage message;
    message.fields = {{"username", credentials.username}, {"pin", credentials.pin}, {"config", sha256FileHex(syncIni)}};
    WipedText plain{formatSyncMessage(message.fields)};
    const SecureBuffer sealed = protectCredentials(plain.text, false);
    wipe(plain.text);

    const fs::path temp = makeTempSibling(authFile);
    try {
        writeImageFile(temp, std::vector<std::uint8_t>(sealed.data(), sealed.data() + sealed.size()));
        replaceFile(temp, authFile);
    } catch (...) {
        removeWithSidecars(temp);
        throw;
    }
}

std::optional<SyncCredentials> loadSyncCredentials(const fs::path& authFile, const fs::path& syncIni) {
    std::error_code error;
    const fs::file_status status = fs::status(authFile, error);
    if (status.type() == fs::file_type::not_found) return std::nullopt;
    if (error) throw fs::filesystem_error("status", authFile, error);
    if (!fs::is_regular_file(status) || fs::file_size(authFile) > kAuthFileLimit) return std::nullopt;

    const std::vector<std::uint8_t> sealed = readImageFile(authFile);
    WipedMessage message;
    {
        const SecureBuffer plain =
            protectCredentials(std::string_view(reinterpret_cast<const char*>(sealed.data()), sealed.size()), true);
        const WipedText text{std::string(plain.view())};
        message.fields = decodeSyncMessage(text.text);
    }
    if (!constantTimeEquals(requireSyncField(message.fields, "config"), sha256FileHex(syncIni))) {
        return std::nullopt;
    }
    SyncCredentials credentials;
    credentials.username = requireSyncField(message.fields, "username");
    credentials.pin = requireSyncField(message.fields, "pin");
    if (!isValidSyncCredentials(credentials)) return std::nullopt;
    return credentials;
}

std::optional<SyncCredentials> readStoredSyncCredentials(const fs::path& dataFolder) noexcept {
    try {
        return loadSyncCredentials(dataFolder / "sync-auth.dat", resolveConfigurationFile(dataFolder / "sync.ini"));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace pole::sync
