// The media path a stored record names (drawing_path, photo1 to photo3;
// records can come from someone else's backup): it resolves to a regular file
// inside the media folder or to nothing, whatever ".." steps, absolute paths
// or links it holds. The folder holds a file, a subfolder with a file, a link
// to a file outside and a link to the folder above. A second data folder's
// "media" is itself a link (to "/" and to the first data folder): through it
// nothing resolves at all.
#include "Core/MediaFiles.h"
#include "FuzzSupport.h"

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool isInside(const fs::path& path, const fs::path& folder) {
    const auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && relative.is_relative();
}

struct Folders {
    fs::path media;
    std::vector<fs::path> linked;  // media folders that are links
};

const Folders& folders() {
    static const Folders made = [] {
        const fs::path root = pole::fuzz::scratchPath("media-root");
        const fs::path media = root / "media";
        fs::create_directories(media / "sub");
        std::ofstream(root / "secret.jpg") << "outside";
        std::ofstream(media / "a.jpg") << "inside";
        std::ofstream(media / "sub" / "b.png") << "inside";
        fs::create_symlink(root / "secret.jpg", media / "out.jpg");
        fs::create_symlink("..", media / "up");
        fs::create_symlink("sub", media / "down");
        Folders folders{fs::canonical(media), {}};
        for (const auto& [name, target] : {std::pair{"to-root", fs::path("/")}, std::pair{"to-data", root}}) {
            const fs::path data = root / name;
            fs::create_directories(data);
            fs::create_symlink(target, data / "media");
            folders.linked.push_back(data / "media");
        }
        return folders;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const fs::path& media = folders().media;
    const std::string stored = fuzz::inputText(data, size);
    try {
        if (const auto file = resolveMediaPath(media, stored)) {
            FUZZ_CHECK(isInside(*file, media));
            FUZZ_CHECK(fs::is_regular_file(*file));
            FUZZ_CHECK(file->filename() != "secret.jpg");
        }
    } catch (const fs::filesystem_error&) {
        // A file-system failure other than a missing path is the caller's to report.
    }
    for (const fs::path& linked : folders().linked) {
        try {
            FUZZ_CHECK(!resolveMediaPath(linked, stored));
        } catch (const fs::filesystem_error&) {
        }
    }
    return 0;
}
