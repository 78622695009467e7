#pragma once

#include "Core/Inspection.h"

#include <filesystem>
#include <string>

namespace pole {

class Database;

// The record's field that may hold a file path for a photo slot: "photo1" to "photo3".
std::string photoPathField(int slot);

// Whether slot 1 to 3 of the record holds a photograph: an image stored in the
// database, or else a non-empty path in its photo field.
bool photoSlotFilled(const Database& database, const Inspection& record, int slot);

// The folder of the record's own media files: the media folder, then the
// record id in decimal.
std::filesystem::path recordMediaFolder(const std::filesystem::path& mediaFolder, std::int64_t recordId);

// After a photograph was deleted from a record, removes the file its slot
// named, but only when the path is not empty, no photo field of the updated
// record still names it (byte for byte), and the file lies directly in the
// record's own media folder; a relative path is taken from the media folder.
// Files anywhere else are never touched. A file already gone is no error.
// True when a file was removed; file-system failures are thrown, and a media
// folder or record folder that is a link refuses with kMediaFolderRedirected.
bool removeDeletedPhotoFile(const std::string& path, const Inspection& updated,
                            const std::filesystem::path& mediaFolder);

}  // namespace pole
