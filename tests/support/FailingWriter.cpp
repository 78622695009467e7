/*
 * Stands in for the current file writer while it lives and makes writes, flushes and removals fail
 * on demand, passing the others to the real operation it is handed. The counters and settings are
 * shared under one mutex, which is released before any handed-in operation or callback runs. To
 * test an operation against a failing disk, countWrites measures it once, diskFailures turns the
 * totals into cases, and each case builds its own writer.
 */
#include "support/FailingWriter.h"

#include "support/SmallDisk.h"

#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace pole::test {

// The writer replaced here is put back by the destructor, so nested writers must end in reverse
// order of creation.
FailingWriter::FailingWriter(std::size_t capacity, int error)
    : capacity_(capacity), error_(error), previous_(setCurrentFileWriter(this)) {}

FailingWriter::~FailingWriter() { setCurrentFileWriter(previous_); }

ssize_t FailingWriter::write(const std::filesystem::path&, std::size_t size,
                             CallRef<ssize_t(std::size_t)> put) noexcept {
    std::size_t allowed;
    {
        std::lock_guard lock(mutex_);
        // A write that only partly fits is cut short, as on a disk filling up: with capacity 10
        // and 8 written, a write of 5 puts 2, and the next one is refused with the chosen error.
        allowed = std::min(size, capacity_ - written_);
        if (allowed == 0 && size > 0) {
            ++refused_;
            errno = error_;
            return -1;
        }
    }
    const ssize_t n = put(allowed);
    // Only bytes that were really put use up capacity; a failed put costs nothing.
    if (n > 0) {
        std::lock_guard lock(mutex_);
        written_ += static_cast<std::size_t>(n);
    }
    return n;
}

void FailingWriter::failFlushesAfter(std::size_t count, int error) {
    std::lock_guard lock(mutex_);
    // The count starts from now: after 3 flushes, a count of 2 lets the 4th and 5th through and
    // fails the 6th and all later ones.
    flushesAllowed_ = flushesAsked_ + count;
    flushError_ = error;
}

void FailingWriter::interceptFlushes(Pick picks, int error, std::function<void()> event) {
    std::lock_guard lock(mutex_);
    intercepted_ = std::move(picks);
    interceptError_ = error;
    interceptEvent_ = std::move(event);
}

int FailingWriter::flush(const std::filesystem::path& target, FlushTarget kind, CallRef<int()> sync) noexcept {
    Pick picks;
    int interceptError = 0;
    std::function<void()> event;
    {
        std::lock_guard lock(mutex_);
        if (flushesAsked_++ >= flushesAllowed_) {
            errno = flushError_;
            return -1;
        }
        // Copies are taken so that the callbacks run without the lock and may call back into this
        // writer.
        picks = intercepted_;
        interceptError = interceptError_;
        event = interceptEvent_;
    }
    try {
        if (picks && picks(Flush{kind, target})) {
            if (event) event();
            // With an error of 0 the event still runs, and the flush then goes on as usual.
            if (interceptError != 0) {
                errno = interceptError;
                return -1;
            }
        }
    } catch (...) {
        // An exception must not leave a noexcept method, which would end the program, so it
        // becomes a failed flush.
        errno = EIO;
        return -1;
    }
    const int rc = sync();
    // Only flushes that succeeded are recorded, and failing to record one does not change its
    // result.
    if (rc == 0) {
        std::lock_guard lock(mutex_);
        try {
            flushes_.push_back({kind, target});
        } catch (...) {
        }
    }
    return rc;
}

// An error of 0 lets removals through again.
void FailingWriter::refuseRemovals(int error) {
    std::lock_guard lock(mutex_);
    removalError_ = error;
}

int FailingWriter::remove(const std::filesystem::path&, CallRef<int()> erase) noexcept {
    {
        std::lock_guard lock(mutex_);
        if (removalError_ != 0) {
            errno = removalError_;
            return -1;
        }
    }
    return erase();
}

std::size_t FailingWriter::written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

std::size_t FailingWriter::refused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

std::vector<FailingWriter::Flush> FailingWriter::flushes() const {
    std::lock_guard lock(mutex_);
    return flushes_;
}

std::vector<std::filesystem::path> FailingWriter::flushed(FlushTarget kind) const {
    std::vector<std::filesystem::path> targets;
    for (const Flush& flush : flushes()) {
        if (flush.kind == kind) targets.push_back(flush.target);
    }
    return targets;
}

void PrintTo(const FailingWriter::Flush& flush, std::ostream* out) {
    *out << (flush.kind == FlushTarget::File ? "file " : "folder ") << flush.target;
}

// The totals fit later runs only if the operation writes and flushes the same each time.
WriteCount countWrites(const std::function<void()>& operation) {
    FailingWriter counter;
    operation();
    return {counter.written(), counter.flushes().size()};
}

std::unique_ptr<FailingWriter> DiskFailure::writer() const {
    auto disk = std::make_unique<FailingWriter>(capacity, error);
    if (flush) disk->failFlushesAfter(*flush);
    return disk;
}

void PrintTo(const DiskFailure& failure, std::ostream* out) {
    // The value is the number of flushes let through, so 0 prints as "flush 1 fails".
    if (failure.flush) {
        *out << "flush " << *failure.flush + 1 << (failure.lastFlush ? " (the last)" : "") << " fails";
    } else {
        *out << (failure.error == ENOSPC ? "disk full" : "disk failing") << " after " << failure.capacity << " bytes";
    }
}

// For 100 bytes and 2 flushes this gives full disks at the chosen failure points, one EIO after 50
// bytes, and one case for each flush, the second marked as the last.
std::vector<DiskFailure> diskFailures(const WriteCount& count, std::size_t spread) {
    std::vector<DiskFailure> failures;
    for (const std::size_t capacity : failurePoints(count.bytes, spread)) failures.push_back({capacity, ENOSPC});
    failures.push_back({count.bytes / 2, EIO});
    for (std::size_t k = 0; k < count.flushes; ++k) {
        failures.push_back({FailingWriter::kUnlimited, EIO, k, k + 1 == count.flushes});
    }
    return failures;
}

// Call this before the replacement, because the file's identity is taken now. The pick turns true
// once another file stands under the name, as after a rename; rewriting the same file in place
// keeps its inode and does not count.
FailingWriter::Pick folderFlushesAfterReplacing(const std::filesystem::path& file) {
    struct stat before {};
    if (::stat(file.c_str(), &before) != 0) throw std::runtime_error("no file to replace: " + file.string());
    return [file, before](const FailingWriter::Flush& flush) {
        std::error_code error;
        // Folders are compared by identity, so different spellings of one path match.
        if (flush.kind != FlushTarget::Folder || !std::filesystem::equivalent(flush.target, file.parent_path(), error))
            return false;
        struct stat now {};
        return ::stat(file.c_str(), &now) == 0 && (now.st_ino != before.st_ino || now.st_dev != before.st_dev);
    };
}

}  // namespace pole::test
