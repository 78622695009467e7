#pragma once

#include <filesystem>
#include <memory>
#include <ostream>

namespace pole {

// A file written through the current FileWriter as an output stream, for the
// writers that stream what they make (the PDF pages). Bytes are gathered and
// written in pieces; the first write that fails fails the stream (badbit)
// and every write after it, so that the writer finds the failure at its end,
// and tellp() gives the bytes put so far. Writes only; the caller forces the
// finished file to disk.
class FileOutputStream final : public std::ostream {
public:
    // Creates or truncates the file (mode 0666 less the umask, as any
    // document the user saves); is_open() is false when it cannot.
    explicit FileOutputStream(const std::filesystem::path& path);
    ~FileOutputStream() override;
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;

    bool is_open() const noexcept;
    // The errno of the failed creation, or of the first failed write or
    // close; 0 while nothing has failed.
    int error() const noexcept;
    // Writes what is gathered and closes the file; false (and the stream
    // failed) when a write or the close failed now or before.
    bool close();

private:
    class Buffer;
    std::unique_ptr<Buffer> buffer_;
};

}  // namespace pole
