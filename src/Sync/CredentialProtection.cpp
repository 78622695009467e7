#include "Sync/CredentialProtection.h"

#include "Core/Files.h"
#include "Platform/AppFolders.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole::sync {

namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// Bound into every sealed text, so that bytes sealed for another purpose
// under the same key never open as credentials.
constexpr std::string_view kPurpose = "ZUNO VESK sync credentials";

[[noreturn]] void fail() { throw std::runtime_error("Cannot protect VESK sync credentials for this user."); }

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};

bool readExactly(int fd, char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The key in the file, or nothing when no file stands there.
std::optional<SecureBuffer> readKey(const fs::path& path) {
    // O_NONBLOCK: a FIFO under the key's name is refused below, not waited on.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT) return std::nullopt;
        fail();
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) != kKeySize) {
        fail();
    }
    SecureBuffer key;
    key.resize(kKeySize);
    if (!readExactly(fd.get(), key.data(), kKeySize)) fail();
    return key;
}

// A new random key, written whole into a private sibling and linked to the
// key's name, which fails when another process made the key meanwhile; that
// key then wins.
void createKey(const fs::path& path) {
    SecureBuffer key;
    key.resize(kKeySize);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(kKeySize)) != 1) fail();
    const fs::path temp = makeTempSibling(path);
    FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) fail();
    const bool written = writeAll(fd.get(), temp, key.data(), kKeySize) && syncFile(fd.get(), temp) == 0 && fd.close();
    const bool linked = written && (::link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST);
    ::unlink(temp.c_str());
    if (!linked) fail();
    flushFolder(path.parent_path());
}

SecureBuffer userKey(bool create) {
    fs::path path;
    try {
        path = credentialKeyPath();
    } catch (const std::exception&) {
        fail();
    }
    if (auto key = readKey(path)) return std::move(*key);
    if (!create) fail();
    try {
        createPrivateDirectories(path.parent_path());
    } catch (const std::exception&) {
        fail();
    }
    createKey(path);
    if (auto key = readKey(path)) return std::move(*key);
    fail();
}

const unsigned char* bytesOf(const char* data) { return reinterpret_cast<const unsigned char*>(data); }
unsigned char* bytesOf(char* data) { return reinterpret_cast<unsigned char*>(data); }

// nonce, ciphertext, tag
SecureBuffer seal(const SecureBuffer& key, std::string_view plain) {
    SecureBuffer sealed;
    sealed.resize(kNonceSize + plain.size() + kTagSize);
    char* nonce = sealed.data();
    char* text = nonce + kNonceSize;
    char* tag = text + plain.size();
    if (RAND_bytes(bytesOf(nonce), static_cast<int>(kNonceSize)) != 1) fail();
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> context(EVP_CIPHER_CTX_new());
    int length = 0;
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key.data()), bytesOf(nonce)) != 1 ||
        EVP_EncryptUpdate(context.get(), nullptr, &length, bytesOf(kPurpose.data()),
                          static_cast<int>(kPurpose.size())) != 1 ||
        EVP_EncryptUpdate(context.get(), bytesOf(text), &length, bytesOf(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), bytesOf(text) + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) != 1) {
        fail();
    }
    return sealed;
}

SecureBuffer unseal(const SecureBuffer& key, std::string_view sealed) {
    if (sealed.size() < kNonceSize + kTagSize) fail();
    const std::size_t size = sealed.size() - kNonceSize - kTagSize;
    const char* nonce = sealed.data();
    const char* text = nonce + kNonceSize;
    std::string tag(text + size, kTagSize);
    SecureBuffer plain;
    plain.resize(size);
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> context(EVP_CIPHER_CTX_new());
    int length = 0;
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key.data()), bytesOf(nonce)) != 1 ||
        EVP_DecryptUpdate(context.get(), nullptr, &length, bytesOf(kPurpose.data()),
                          static_cast<int>(kPurpose.size())) != 1 ||
        EVP_DecryptUpdate(context.get(), bytesOf(plain.data()), &length, bytesOf(text), static_cast<int>(size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), bytesOf(plain.data()) + length, &length) != 1) {
        fail();  // the plain bytes are wiped with the buffer
    }
    return plain;
}

}  // namespace

fs::path credentialKeyPath() { return userConfigDirectory() / "sync-credentials.key"; }

SecureBuffer protectCredentials(std::string_view bytes, bool unprotect) {
    // Sealed credentials are small; the limit keeps the lengths within int.
    if (bytes.size() > (1u << 20)) fail();
    const SecureBuffer key = userKey(!unprotect);
    return unprotect ? unseal(key, bytes) : seal(key, bytes);
}

}  // namespace pole::sync
