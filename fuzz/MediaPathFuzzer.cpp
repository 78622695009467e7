// The media path a stored record names (drawing_path, photo1 to photo3;
// records can come from someone else's backup): it resolves to a regular file
// inside the media folder or to nothing, whatever ".." steps, absolute paths
// or links it holds. The folder holds a file, a subfolder with a file, a link
// to a file outside and a link to the folder above.
#include "Core/MediaFiles.h"
#include "FuzzSupport.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

bool isInside(const fs::path& path, const fs::path& folder) {
    const auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && relative.is_relative();
}

const fs::path& mediaFolder() {
    static const fs::path folder = [] {
        const fs::path root = pole::fuzz::scratchPath("media-root");
        const fs::path media = root / "media";
        fs::create_directories(media / "sub");
        std::ofstream(root / "secret.jpg") << "outside";
        std::ofstream(media / "a.jpg") << "inside";
        std::ofstream(media / "sub" / "b.png") << "inside";
        fs::create_symlink(root / "secret.jpg", media / "out.jpg");
        fs::create_symlink("..", media / "up");
        fs::create_symlink("sub", media / "down");
        return fs::canonical(media);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const fs::path& media = mediaFolder();
    try {
        if (const auto file = resolveMediaPath(media, fuzz::inputText(data, size))) {
            FUZZ_CHECK(isInside(*file, media));
            FUZZ_CHECK(fs::is_regular_file(*file));
            FUZZ_CHECK(file->filename() != "secret.jpg");
        }
    } catch (const fs::filesystem_error&) {
        // A file-system failure other than a missing path is the caller's to report.
    }
    return 0;
}
