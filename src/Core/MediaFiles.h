#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// The real path of a media folder (or of a record's folder inside it) that may
// be used as one: a folder, not a symbolic link, that lies directly inside the
// real path of its parent. nullopt for anything else or when it is missing;
// other file-system errors are thrown.
std::optional<std::filesystem::path> managedMediaFolder(const std::filesystem::path& folder);

// The file a record's stored media path (drawing_path, photo1 to photo3) names,
// when it may be used: a regular file inside the media folder. A relative path
// is taken relative to the media folder. Records can come from someone else's
// backup, so a path to anywhere else - an absolute path outside the folder,
// ".." steps out of it, a symbolic link that leads out of it, a folder or a
// device - gives no file and is treated as missing. The result has every link
// resolved. A media folder that managedMediaFolder refuses holds no file.
// An absolute path into a folder of the media folder's name elsewhere (the
// data folder was copied or moved, and its records still name the old place)
// is read from the same place below this media folder (settledMediaPath),
// never from the other folder. File-system errors other than a missing path
// are thrown.
std::optional<std::filesystem::path> resolveMediaPath(const std::filesystem::path& mediaFolder,
                                                      std::string_view storedPath);

// The stored media path as this data folder keeps it: an absolute path that
// lies in another folder named like the media folder (the last such component
// of the path, with something below it) becomes the same place below this
// media folder, in its spelling; any other path is returned unchanged. Only
// the text is looked at.
std::string settledMediaPath(const std::filesystem::path& mediaFolder, std::string_view storedPath);

// The whole file. Throws "A referenced image/drawing file is missing or
// unreadable." when it cannot be opened, "Referenced image/drawing exceeds
// 100 MB." above 104,857,600 bytes and "Cannot read image/drawing." when the
// read fails. An empty file gives no bytes.
std::vector<std::uint8_t> readImageFile(const std::filesystem::path& path);

}  // namespace pole
