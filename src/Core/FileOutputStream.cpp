/*
 * Puts a 65536-byte buffer between an output stream and a file descriptor. Small pieces are
 * gathered in the buffer, larger ones go straight to writeAll() after the gathered bytes, and the
 * count of written bytes feeds tellp(). The first failure is remembered in the buffer and stops
 * later writes. Call close() at the end, as only then are the last bytes written and their failure
 * reported.
 */
#include "Core/FileOutputStream.h"

#include "Core/Files.h"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <streambuf>

namespace pole {

class FileOutputStream::Buffer final : public std::streambuf {
public:
    // path_ is declared before file_, so it is already filled when open() reads it.
    explicit Buffer(std::filesystem::path path)
        : path_(std::move(path)), file_(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
        if (!file_.valid()) error_ = errno;
        setp(gathered_.data(), gathered_.data() + gathered_.size());
    }

    bool isOpen() const noexcept { return file_.valid(); }
    int error() const noexcept { return error_; }

    bool close() {
        const bool written = writeGathered();
        const bool closed = !file_.valid() || file_.close();
        // An earlier error is kept, since it is the cause the caller needs.
        if (!closed && error_ == 0) error_ = errno;
        failed_ = failed_ || !written || !closed;
        return !failed_;
    }

protected:
    int_type overflow(int_type c) override {
        // Writing empties the buffer, so there is room for c below. An eof argument asks for the
        // write alone.
        if (!writeGathered()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }

    std::streamsize xsputn(const char* data, std::streamsize count) override {
        if (failed_) return 0;
        // What fits is gathered; a larger piece goes out as it stands.
        if (count <= epptr() - pptr()) {
            traits_type::copy(pptr(), data, static_cast<std::size_t>(count));
            pbump(static_cast<int>(count));
            return count;
        }
        // The gathered bytes go first to keep the order. A failure answers 0 even if part of the
        // piece reached the file.
        if (!writeGathered() || !put(data, static_cast<std::size_t>(count))) return 0;
        return count;
    }

    int sync() override { return writeGathered() ? 0 : -1; }

    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override {
        // Only tellp(): where the next byte goes.
        if (offset != 0 || direction != std::ios_base::cur || (which & std::ios_base::out) == 0 || failed_) {
            return pos_type(off_type(-1));
        }
        // With 65536 bytes written and 10 gathered, the position is 65546.
        return pos_type(static_cast<off_type>(written_ + static_cast<std::size_t>(pptr() - pbase())));
    }

private:
    bool put(const char* data, std::size_t size) {
        if (failed_ || !file_.valid()) {
            failed_ = true;
            return false;
        }
        if (!writeAll(file_.get(), path_, data, size)) {
            if (error_ == 0) error_ = errno;
            failed_ = true;
            return false;
        }
        written_ += size;
        return true;
    }

    bool writeGathered() {
        const auto size = static_cast<std::size_t>(pptr() - pbase());
        // Only the pointers are reset; the bytes stay in place for put(). Resetting before the
        // write means that a failed piece is dropped and not written twice.
        setp(gathered_.data(), gathered_.data() + gathered_.size());
        return size == 0 ? !failed_ : put(gathered_.data(), size);
    }

    std::filesystem::path path_;
    FileDescriptor file_;
    std::array<char, 65536> gathered_{};
    std::size_t written_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

FileOutputStream::FileOutputStream(const std::filesystem::path& path)
    : std::ostream(nullptr), buffer_(std::make_unique<Buffer>(path)) {
    // The base starts without a buffer because buffer_ is built after it. rdbuf() clears the
    // stream's state, so a failed open must be marked afterwards.
    rdbuf(buffer_.get());
    if (!buffer_->isOpen()) setstate(std::ios_base::badbit);
}

FileOutputStream::~FileOutputStream() = default;

bool FileOutputStream::is_open() const noexcept { return buffer_->isOpen(); }

int FileOutputStream::error() const noexcept { return buffer_->error(); }

bool FileOutputStream::close() {
    if (!buffer_->close()) {
        setstate(std::ios_base::badbit);
        return false;
    }
    // A failure set on the stream itself also counts, even when the file closed well.
    return !fail();
}

}  // namespace pole
