#include "support/FailingWriter.h"

#include <algorithm>

namespace pole::test {

FailingWriter::FailingWriter(std::size_t capacity, int error)
    : capacity_(capacity), error_(error), previous_(setCurrentFileWriter(this)) {}

FailingWriter::~FailingWriter() { setCurrentFileWriter(previous_); }

ssize_t FailingWriter::write(const std::filesystem::path&, std::size_t size,
                             CallRef<ssize_t(std::size_t)> put) noexcept {
    std::size_t allowed;
    {
        std::lock_guard lock(mutex_);
        allowed = std::min(size, capacity_ - written_);
        if (allowed == 0 && size > 0) {
            ++refused_;
            errno = error_;
            return -1;
        }
    }
    const ssize_t n = put(allowed);
    if (n > 0) {
        std::lock_guard lock(mutex_);
        written_ += static_cast<std::size_t>(n);
    }
    return n;
}

int FailingWriter::flush(const std::filesystem::path& target, FlushTarget kind, CallRef<int()> sync) noexcept {
    const int rc = sync();
    if (rc == 0) {
        std::lock_guard lock(mutex_);
        try {
            flushes_.push_back({kind, target});
        } catch (...) {
        }
    }
    return rc;
}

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

}  // namespace pole::test
