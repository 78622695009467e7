/*
 * Builds ZIP archives for tests by passing jobs to a Python generator through the shell, and
 * patches single fields in archive bytes. makeArchive wraps one job for makeArchives, which writes
 * a job file and starts one process for the whole batch. The ZipBytes lookups walk the central
 * directory, and get and put then read or change fields at the offsets found.
 */
#include "ArchiveFixture.h"

#include "support/TempDir.h"

#include <sys/wait.h>
#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole::test {

namespace {
// Closes the quotes around an apostrophe, escapes it and reopens them: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}
}  // namespace

int runCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    // A command that did not exit normally gives -1, so callers can treat any nonzero value as
    // failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void makeArchives(const std::vector<ArchiveJob>& jobs) {
    TempDir scratch;
    std::string lines;
    for (const ArchiveJob& job : jobs) {
        lines += quoted(job.output.string()) + " " + quoted(job.folder.string());
        for (const std::string& option : job.options) lines += " " + quoted(option);
        lines += "\n";
    }
    writeFile(scratch / "jobs", lines);
    const std::string command = "python3 " + quoted(testDataPath("Configuration/fixtures/make_archive.py").string()) +
                                " --batch " + quoted((scratch / "jobs").string());
    if (runCommand(command) != 0) throw std::runtime_error("fixture generator failed: " + lines);
}

fs::path makeArchive(const fs::path& output, const fs::path& folder, const std::vector<std::string>& options) {
    makeArchives({{output, folder, options}});
    return output;
}

void copyValidSet(const fs::path& folder) {
    fs::create_directories(folder);
    fs::copy(testDataPath("Configuration/fixtures/set"), folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::size_t ZipBytes::centralRecord(std::string_view name) const {
    std::size_t record = directoryOffset();
    while (record + 46 <= endRecord()) {
        const std::size_t nameLength = get(record + 28, 2);
        if (std::string_view(bytes).substr(record + 46, nameLength) == name) return record;
        // Skips the 46 fixed bytes plus name, extra field and comment. With a 9-byte name and
        // nothing else, the next record is 55 bytes on.
        record += 46 + nameLength + get(record + 30, 2) + get(record + 32, 2);
    }
    throw std::runtime_error("no entry " + std::string(name));
}

std::uint32_t ZipBytes::get(std::size_t offset, unsigned width) const {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        // The unsigned char cast stops bytes from 0x80 up from sign-extending into higher bits.
        // Bytes 34 12 read as 0x1234.
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(offset + i))) << (8 * i);
    }
    return value;
}

void ZipBytes::put(std::size_t offset, unsigned width, std::uint32_t value) {
    for (unsigned i = 0; i < width; ++i) bytes.at(offset + i) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace pole::test
