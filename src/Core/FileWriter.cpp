#include "Core/FileWriter.h"

#include <atomic>

namespace pole {

namespace {

FileWriter systemWriter;

// Read on every write, from whichever thread writes.
std::atomic<FileWriter*> current{&systemWriter};

}  // namespace

FileWriter& currentFileWriter() noexcept { return *current.load(std::memory_order_acquire); }

FileWriter* setCurrentFileWriter(FileWriter* writer) noexcept {
    return current.exchange(writer != nullptr ? writer : &systemWriter, std::memory_order_acq_rel);
}

}  // namespace pole
