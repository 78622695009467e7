#pragma once

#include <filesystem>

namespace pole {

// Creates the folder and any missing ancestors, each readable by its user
// only (0700) and its name flushed to disk in its parent. Existing folders are
// left as they are. Failures throw std::filesystem::filesystem_error naming
// "create_directories", or "Cannot flush output file.".
void createPrivateFolders(const std::filesystem::path& folder);

// Creates an empty file readable by its user only (0600) when nothing stands
// at the path yet; an existing file is left untouched. SQLite gives a
// database's side files the mode of the database file, so creating the file
// first keeps the whole database private. Answers 0, or the errno of the
// failed creation (createNewFile).
int createPrivateFile(const std::filesystem::path& path);

}  // namespace pole
