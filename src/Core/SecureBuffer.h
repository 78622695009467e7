#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pole {

// Owns secret bytes (such as unsealed credentials) and overwrites them with
// zeros before the memory is released.
class SecureBuffer {
public:
    SecureBuffer() = default;
    explicit SecureBuffer(std::string_view bytes);
    ~SecureBuffer();
    SecureBuffer(const SecureBuffer&) = delete;
    SecureBuffer& operator=(const SecureBuffer&) = delete;
    SecureBuffer(SecureBuffer&& other) noexcept;
    SecureBuffer& operator=(SecureBuffer&& other) noexcept;

    const char* data() const noexcept { return data_; }
    char* data() noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    std::string_view view() const noexcept { return {data_, size_}; }
    void resize(std::size_t size);

private:
    void wipe() noexcept;
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace pole
