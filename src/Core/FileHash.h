#pragma once

#include <filesystem>
#include <string>

namespace pole {

// SHA-256 of the whole file as 64 lower-case hexadecimal characters, read in
// 65,536-byte pieces. Throws "Cannot read synchronization file." when the file
// cannot be opened, "Cannot hash synchronization file." when reading stops
// before its end and "Cryptographic operation failed." when hashing fails.
std::string sha256FileHex(const std::filesystem::path& path);

}  // namespace pole
