#pragma once

#include "Core/FileWriter.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace pole {

// Creates or truncates the file (readable by its user only when new), writes
// all bytes and forces them to disk. Throws "Cannot write restored
// image/drawing." when the file cannot be opened or written and "Cannot flush
// output file." when it cannot be flushed. A partly written file is left for
// the caller, who writes into a place of its own and removes it on failure.
void writeImageFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The same for a file of `size` bytes handed over in pieces: `fill` puts
// `count` bytes, those from `offset` on, into the buffer it is given. Only
// one small buffer is held however large the file.
void writeImageFile(const std::filesystem::path& path, std::size_t size,
                    CallRef<void(std::size_t offset, std::uint8_t* buffer, std::size_t count)> fill);

// The same, but the file is only handed to the disk (its writeback started),
// not waited for: a caller writing many files flushes each one later
// (`flushFile`), so that the disk writes them while the caller goes on. Until
// then a power loss may leave the file short or empty.
void writeImageFileUnflushed(const std::filesystem::path& path, std::size_t size,
                             CallRef<void(std::size_t offset, std::uint8_t* buffer, std::size_t count)> fill);

}  // namespace pole
