/*
 * Answers whether a photo slot is filled and removes the file of a deleted photograph. A slot can
 * be filled by database data or by a path field, and the database is asked first. Removal passes a
 * chain of refusals, each returning false, before the single remove call at the end.
 */
#include "Documentation/PhotoSlots.h"

#include "Core/Files.h"
#include "Core/MediaFolders.h"
#include "Records/Database.h"

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace pole {

std::string photoPathField(int slot) { return fmt::format("photo{}", slot); }

bool photoSlotFilled(const Database& database, const Inspection& record, int slot) {
    if (slot < 1 || slot > 3) return false;
    if (database.hasPhotoData(record.id, slot)) return true;
    return !inspectionFieldValue(record, photoPathField(slot)).empty();
}

fs::path recordMediaFolder(const fs::path& mediaFolder, std::int64_t recordId) {
    return mediaFolder / std::to_string(recordId);
}

bool removeDeletedPhotoFile(const std::string& path, const Inspection& updated, const fs::path& mediaFolder) {
    if (path.empty()) return false;
    for (int slot = 1; slot <= 3; ++slot) {
        if (inspectionFieldValue(updated, photoPathField(slot)) == path) return false;
    }
    fs::path file = pathFromUtf8(path);
    if (file.is_relative()) file = mediaFolder / file;
    if (!file.has_filename()) return false;
    // Through a media folder or record folder that is a link, the record's
    // "own" folder would lie anywhere.
    checkMediaFolder(mediaFolder, std::to_string(updated.id));
    // The parent is resolved, not the file itself, so a link as the last component is removed as a
    // link and its target stays. With media folder "/m" and record 7, "7/a.jpg" has the parent
    // "/m/7" and matches, while "7/../8/a.jpg" resolves to "/m/8" and is refused.
    const fs::path parent = fs::weakly_canonical(file.parent_path());
    const fs::path own = fs::weakly_canonical(recordMediaFolder(mediaFolder, updated.id));
    if (parent != own) return false;
    const fs::path target = parent / file.filename();
    // Needed because fs::remove would also delete an empty directory.
    if (fs::is_directory(fs::symlink_status(target))) return false;
    return fs::remove(target);
}

}  // namespace pole
