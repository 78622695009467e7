#include "Core/SecureBuffer.h"

#include <openssl/crypto.h>

#include <cstring>
#include <utility>

namespace pole {

SecureBuffer::SecureBuffer(std::string_view bytes) {
    resize(bytes.size());
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
}

SecureBuffer::~SecureBuffer() { wipe(); }

SecureBuffer::SecureBuffer(SecureBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SecureBuffer& SecureBuffer::operator=(SecureBuffer&& other) noexcept {
    if (this != &other) {
        wipe();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void SecureBuffer::resize(std::size_t size) {
    wipe();
    if (size > 0) {
        data_ = new char[size]();
        size_ = size;
    }
}

void SecureBuffer::wipe() noexcept {
    if (data_ != nullptr) {
        OPENSSL_cleanse(data_, size_);
        delete[] data_;
        data_ = nullptr;
    }
    size_ = 0;
}

}  // namespace pole
