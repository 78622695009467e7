/*
 * Gives a test a folder of its own and helpers for the files in it. The constructor makes the
 * folder and throws when it cannot, while the destructor removes it and ignores errors. The
 * helpers are free functions that share no state with the folder object.
 */
#include "support/TempDir.h"

#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole::test {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "orlantic-test-XXXXXX").string();
    // mkdtemp() replaces the X's in place, so the string then holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have taken the owner's rights away from the folder, and without them its entries
    // could not be removed.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void writeFile(const fs::path& path, std::string_view bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

unsigned permissionBits(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path.string());
    // The mask drops the file type but keeps the setuid, setgid and sticky bits.
    return info.st_mode & 07777;
}

fs::path testDataPath(std::string_view relative) {
    const char* root = std::getenv("ORLANTIC_TEST_DATA");
    return fs::path(root ? root : ".") / relative;
}

}  // namespace pole::test
