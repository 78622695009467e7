#pragma once

#include <filesystem>

namespace pole {

// Creates one new folder, 0700; fails when it exists already. Throws the
// file-system error "create_directories".
void createPrivateFolder(const std::filesystem::path& folder);

// A new private folder in the user's temporary folder (mkdtemp), named
// after the prefix followed by random characters.
std::filesystem::path createPrivateTemporaryFolder(const char* prefix);

// Removes a folder with everything in it when it leaves scope, ignoring errors.
class FolderRemover {
public:
    explicit FolderRemover(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~FolderRemover();
    FolderRemover(const FolderRemover&) = delete;
    FolderRemover& operator=(const FolderRemover&) = delete;

private:
    std::filesystem::path folder_;
};

}  // namespace pole
