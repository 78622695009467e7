#pragma once

#include <filesystem>
#include <string_view>

namespace pole {

// The refusal of a media write through a link: the media folder, or a folder
// in it, leads somewhere else than the data folder.
inline constexpr std::string_view kMediaFolderRedirected =
    "The media folder is redirected: it, or a record's folder in it, is a link to another place than the data "
    "folder. Replace the link with an ordinary folder.";

// Every file written into the media folder (drawings, calculator bitmaps,
// restored media) goes into a folder this gives, and every file removed from
// it is looked for only after this check: a link in the media folder's place
// could lead anywhere, "/" included, and a write would then make folders and
// files there.
//
// The folder `below` (plain names, such as a record's id; empty for the media
// folder itself) inside the media folder, made when missing. Each level from
// the media folder down must be a folder, not a link, lying directly in the
// real path of the level above (managedMediaFolder); a missing level is made
// (0700, its name flushed in its parent) only after the level above passed,
// so nothing is ever made through a link. Throws kMediaFolderRedirected before
// anything is made when a level is a link or leads elsewhere, and a sentence
// that names the level when a file stands in its place ("The media folder
// cannot be used. Reason: a file stands where the folder /data/media/6 must
// be. Move the file elsewhere or rename it."), or when it cannot be reached
// or made ("... Reason: the folder /data/media/6 cannot be made (Permission
// denied)."); "Cannot flush output file." when a new level's name cannot be
// flushed. Returns the folder as spelled.
std::filesystem::path makeMediaFolder(const std::filesystem::path& mediaFolder,
                                      const std::filesystem::path& below = {});

// The same check without making anything: a missing level ends it, as
// nothing can stand below it. Throws kMediaFolderRedirected, and the
// sentences above for a file in a level's place or a level that cannot be
// reached.
void checkMediaFolder(const std::filesystem::path& mediaFolder, const std::filesystem::path& below = {});

}  // namespace pole
