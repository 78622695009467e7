#pragma once

#include "Core/FileWriter.h"

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <mutex>
#include <ostream>
#include <vector>

namespace pole::test {

// The disk as a test wants it, for the writer's scope: the program's writes
// get `capacity` bytes through, then one short write and a failure with
// `error` (ENOSPC: the disk is full; EIO: the disk fails), as the system
// reports them. Every flush is kept in order, so that a test can say which
// files and folders were forced to disk and when.
class FailingWriter final : public FileWriter {
public:
    static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

    struct Flush {
        FlushTarget kind;
        std::filesystem::path target;
        bool operator==(const Flush&) const = default;
    };

    explicit FailingWriter(std::size_t capacity = kUnlimited, int error = ENOSPC);
    ~FailingWriter() override;
    FailingWriter(const FailingWriter&) = delete;
    FailingWriter& operator=(const FailingWriter&) = delete;

    ssize_t write(const std::filesystem::path& file, std::size_t size,
                  CallRef<ssize_t(std::size_t)> put) noexcept override;
    int flush(const std::filesystem::path& target, FlushTarget kind, CallRef<int()> sync) noexcept override;
    // Removals fail with the error, leaving everything in place (0: they are done).
    void refuseRemovals(int error);
    int remove(const std::filesystem::path& target, CallRef<int()> erase) noexcept override;

    // Bytes that reached files, writes refused, and the flushes in order.
    std::size_t written() const;
    std::size_t refused() const;
    std::vector<Flush> flushes() const;
    // The flushes of one kind, in order.
    std::vector<std::filesystem::path> flushed(FlushTarget kind) const;

private:
    mutable std::mutex mutex_;
    std::size_t capacity_;
    int error_;
    std::size_t written_ = 0;
    std::size_t refused_ = 0;
    int removalError_ = 0;
    std::vector<Flush> flushes_;
    FileWriter* previous_;
};

void PrintTo(const FailingWriter::Flush& flush, std::ostream* out);

}  // namespace pole::test
