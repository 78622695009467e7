/*
 * Computes SHA-256 through OpenSSL's EVP interface and compares byte strings. A hasher is started
 * by its constructor, fed by add or addField and ended by finishHex, which comes last and once.
 */
#include "Core/Hash.h"

#include "Core/Text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace pole {

namespace {
[[noreturn]] void cryptoFailed() { throw std::runtime_error("Cryptographic operation failed."); }
}  // namespace

struct Sha256Hasher::Context {
    EVP_MD_CTX* ctx = nullptr;
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256Hasher::Sha256Hasher() : context_(std::make_unique<Context>()) {
    context_->ctx = EVP_MD_CTX_new();
    // If this throws, context_ is already built, so its destructor still frees ctx;
    // EVP_MD_CTX_free accepts null.
    if (context_->ctx == nullptr || EVP_DigestInit_ex(context_->ctx, EVP_sha256(), nullptr) != 1) {
        cryptoFailed();
    }
}

// Defaulted here because unique_ptr needs the complete Context to delete it.
Sha256Hasher::~Sha256Hasher() = default;
Sha256Hasher::Sha256Hasher(Sha256Hasher&&) noexcept = default;
Sha256Hasher& Sha256Hasher::operator=(Sha256Hasher&&) noexcept = default;

void Sha256Hasher::add(std::string_view bytes) {
    // A moved-from hasher has no context and throws instead of dereferencing null.
    if (!context_ || EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size()) != 1) cryptoFailed();
}

void Sha256Hasher::addField(std::string_view bytes) {
    // The length keeps item borders distinct: "ab", "c" hashes 2:ab1:c, but "a", "bc" hashes
    // 1:a2:bc.
    add(std::to_string(bytes.size()) + ":");
    add(bytes);
}

std::string Sha256Hasher::finishHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!context_ || EVP_DigestFinal_ex(context_->ctx, digest, &length) != 1 || length != 32) {
        cryptoFailed();
    }
    return toLowerHex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string sha256Hex(std::string_view bytes) {
    Sha256Hasher hasher;
    hasher.add(bytes);
    return hasher.finishHex();
}

bool constantTimeEquals(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace pole
