#pragma once

#include "Core/FileWriter.h"

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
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
    // From then on the flushes after the first `count` fail with `error`
    // (EIO: the disk could not keep what it was given) without reaching the
    // system; the failed ones are not kept among the flushes.
    void failFlushesAfter(std::size_t count, int error = EIO);
    // From then on each flush that `picks` chooses (asked before the flush)
    // first runs `event`, when given: what befalls the files at that moment.
    // Then it fails with `error` without reaching the system, or goes ahead
    // when `error` is 0.
    using Pick = std::function<bool(const Flush&)>;
    void interceptFlushes(Pick picks, int error, std::function<void()> event = {});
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
    std::size_t flushesAllowed_ = kUnlimited;
    std::size_t flushesAsked_ = 0;
    int flushError_ = EIO;
    Pick intercepted_;
    int interceptError_ = 0;
    std::function<void()> interceptEvent_;
    FileWriter* previous_;
};

void PrintTo(const FailingWriter::Flush& flush, std::ostream* out);

// Picks the flushes of the folder holding `file` once another file has taken
// its name: the flush that makes a rename over it last.
FailingWriter::Pick folderFlushesAfterReplacing(const std::filesystem::path& file);

// What one run of an operation sends through the program's writer.
struct WriteCount {
    std::size_t bytes = 0;
    std::size_t flushes = 0;
};
WriteCount countWrites(const std::function<void()>& operation);

// One way for the disk to let an operation down: full (ENOSPC) or failing
// (EIO) after `capacity` bytes, or failing at flush number `flush` (from 0).
struct DiskFailure {
    std::size_t capacity = FailingWriter::kUnlimited;
    int error = ENOSPC;
    std::optional<std::size_t> flush;
    bool lastFlush = false;  // the operation's last flush: its folder's, after the move

    // The writer that fails so, in place for its scope.
    std::unique_ptr<FailingWriter> writer() const;
};
void PrintTo(const DiskFailure& failure, std::ostream* out);

// The failures worth trying for an operation that writes as counted: the
// disk full at the points failurePoints gives (with `spread`), failing
// halfway, and each flush failing in turn.
std::vector<DiskFailure> diskFailures(const WriteCount& count, std::size_t spread = 3);

}  // namespace pole::test
