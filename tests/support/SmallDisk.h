#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

namespace pole::test {

// A real file system of a chosen size, for the tests that must see a disk
// fill up as the system fills it (every write the program makes, by whatever
// road): a tmpfs mounted over a temporary folder inside a user and mount
// namespace of its own, which needs no root where the kernel lets users make
// namespaces. The test runs again in a child process (only that test) that
// sees the small disk; there smallDiskFolder() names the folder.
//
//   TEST(Backup, OnAFullDisk) {
//       if (const auto folder = test::smallDiskFolder()) {
//           ... the work on *folder, checked as usual ...
//           return;
//       }
//       test::runOnSmallDisk(8 << 20);
//   }
std::optional<std::filesystem::path> smallDiskFolder();

// Runs the current test again on a disk of that many bytes and fails it with
// the child's output when the child fails; skips the test where the kernel
// offers no user namespaces.
void runOnSmallDisk(std::size_t bytes);

// Free bytes of the file system that holds the path.
std::size_t freeBytes(const std::filesystem::path& path);

// Fills the file system that holds the file with that file, leaving about
// `left` bytes free (to the page); returns nothing, the caller removes it.
void fillDisk(const std::filesystem::path& file, std::size_t left);

// The points at which to let a write of `total` bytes run out of room: none,
// `spread` points spread evenly over it and all but the last byte; ascending,
// unique and below total.
std::vector<std::size_t> failurePoints(std::size_t total, std::size_t spread = 4);

}  // namespace pole::test
