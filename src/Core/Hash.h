#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pole {

// Incremental SHA-256, finished as 64 lower-case hexadecimal characters.
// Failures throw "Cryptographic operation failed.".
class Sha256Hasher {
public:
    Sha256Hasher();
    ~Sha256Hasher();
    Sha256Hasher(const Sha256Hasher&) = delete;
    Sha256Hasher& operator=(const Sha256Hasher&) = delete;
    Sha256Hasher(Sha256Hasher&&) noexcept;
    Sha256Hasher& operator=(Sha256Hasher&&) noexcept;

    void add(std::string_view bytes);
    // One length-prefixed item: the byte count in decimal, ":", then the bytes.
    void addField(std::string_view bytes);
    std::string finishHex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

std::string sha256Hex(std::string_view bytes);

// Compares two byte strings in time that depends only on their lengths.
bool constantTimeEquals(std::string_view a, std::string_view b) noexcept;

}  // namespace pole
