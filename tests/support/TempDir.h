#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pole::test {

// A private temporary folder removed with everything in it at scope exit.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes bytes to a file, creating its folders.
void writeFile(const std::filesystem::path& path, std::string_view bytes);
// Reads a whole file (test side, unbounded).
std::string readFile(const std::filesystem::path& path);
// Names of the files directly inside a folder, sorted.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);
// Permission bits of a file or folder.
unsigned permissionBits(const std::filesystem::path& path);
// Path of a file under tests/ in the source tree.
std::filesystem::path testDataPath(std::string_view relative);

}  // namespace pole::test
