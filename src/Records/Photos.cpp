// The three photograph slots of a record, stored as MIME type and bytes in its row.

#include "Records/Database.h"

#include "Core/MediaFiles.h"

#include "Records/CompletedCount.h"
#include "Records/PhotoColumns.h"
#include "Records/Sql.h"

#include <fmt/format.h>
#include <array>
#include <stdexcept>

namespace pole {

namespace {

// Keeps up to three photographs in a record's inspections row and closes the gap when one is
// removed. Slot numbers become part of column names in the SQL text, so the public methods that
// take a slot test the range 1 to 3 here first: the writers throw on a bad slot, the readers
// answer as for an absent photograph. Writers work inside a savepoint and commit the completed
// count after it. A photograph may instead be a file path in photo1 to photo3, and updatePhotos
// moves both kinds together.
bool isPhotoSlot(std::int64_t slot) { return slot >= 1 && slot <= 3; }

std::string photoField(std::int64_t slot) { return fmt::format("photo{}", slot); }

void writeImageColumns(sqlite3* connection, std::int64_t id, std::int64_t slot, const std::optional<ImageData>& image) {
    Statement statement(connection, fmt::format("UPDATE inspections SET {}=?,{}=? WHERE id=?",
                                                imageColumnName(slot, "mime"), imageColumnName(slot, "data")));
    // Without an image, parameters 1 and 2 stay unbound, which SQLite takes as NULL, so the same
    // statement also empties a slot.
    if (image) {
        statement.bindText(1, image->mimeType);
        statement.bindBlob(2, image->bytes.data(), image->bytes.size());
    }
    statement.bindInt64(3, id);
    statement.stepDone();
}

}  // namespace

std::string imageColumnName(std::int64_t slot, std::string_view suffix) {
    return fmt::format("image_{}_{}", slot, suffix);
}

void Database::setPhoto(const Inspection& record, unsigned slot, const ImageData& image) {
    requireOpen();
    if (!isPhotoSlot(slot) || image.bytes.size() > kImageByteLimit || !imageMatchesMime(image)) {
        throw std::runtime_error("Select a valid JPG or PNG image no larger than 100 MB.");
    }
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    CompletedCount::Write counted(*completed_);
    // The record is saved first because the image goes in by an UPDATE, which changes nothing when
    // no row has the id.
    savePole(record);
    writeImageColumns(connection_, record.id, slot, image);
    savepoint.commit();
    counted.commit(0);  // beyond what savePole changed
}

std::optional<ImageData> Database::photo(std::int64_t id, std::int32_t slot) const {
    requireOpen();
    if (!isPhotoSlot(slot)) return std::nullopt;
    Statement statement(connection_, fmt::format("SELECT {},{} FROM inspections WHERE id=?",
                                                 imageColumnName(slot, "mime"), imageColumnName(slot, "data")));
    statement.bindInt64(1, id);
    // A missing row and a NULL data column both mean no photograph; a MIME type alone does not
    // count.
    if (!statement.step() || statement.columnIsNull(1)) return std::nullopt;
    return ImageData{statement.columnText(0), statement.columnBytes(1)};
}

bool Database::hasPhotoData(std::int64_t id, std::int32_t slot) const {
    requireOpen();
    if (!isPhotoSlot(slot)) return false;
    // SQLite evaluates the test itself, so the image bytes are not fetched as photo would fetch
    // them.
    Statement statement(
        connection_, fmt::format("SELECT {} IS NOT NULL FROM inspections WHERE id=?", imageColumnName(slot, "data")));
    statement.bindInt64(1, id);
    return statement.step() && statement.columnInt64(0) != 0;
}

std::optional<std::vector<std::uint8_t>> Database::drawing(const Inspection& record) const {
    requireOpen();
    const std::string& path = inspectionFieldValue(record, "drawing_path");
    if (path.empty()) return std::nullopt;
    // A file that resolves takes precedence over drawing_data. With neither, a named drawing is an
    // error, unlike the empty path above.
    if (const auto file = resolveMediaPath(mediaFolder(), path)) return readImageFile(*file);
    Statement statement(connection_, "SELECT drawing_data FROM inspections WHERE id=? AND drawing_data IS NOT NULL");
    statement.bindInt64(1, record.id);
    if (!statement.step()) throw std::runtime_error("A referenced image/drawing file is missing or unreadable.");
    return statement.columnBytes(0);
}

bool Database::namesMediaIn(const std::string& folderName) const {
    requireOpen();
    // Stored paths are absolute, so the folder is matched by its name between
    // separators: the data folder may have been moved since they were written.
    Statement statement(connection_,
                        "SELECT EXISTS(SELECT 1 FROM inspections WHERE instr(drawing_path,?1)>0 OR "
                        "instr(photo1,?1)>0 OR instr(photo2,?1)>0 OR instr(photo3,?1)>0)");
    // The closing slash keeps similar names apart: "/media/a/" does not occur in
    // "/media/ab/x.jpg".
    statement.bindText(1, "/media/" + folderName + "/");
    return statement.step() && statement.columnInt64(0) != 0;
}

Inspection Database::updatePhotos(const Inspection& record, std::optional<std::int32_t> dropSlot) {
    requireOpen();
    if (dropSlot && !isPhotoSlot(*dropSlot)) throw std::runtime_error("Invalid photo slot.");
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    CompletedCount::Write counted(*completed_);

    Inspection result = record;
    for (int slot = 1; slot <= 3; ++slot) result.fields.erase(photoField(slot));
    std::array<std::optional<ImageData>, 3> images;
    // The next free slot. With slot 1 dropped, bytes in slot 2 and a path in slot 3, the bytes go
    // to images[0] and the path to photo2, leaving slot 3 empty. Without a dropSlot the loop only
    // closes gaps.
    int next = 1;
    for (int slot = 1; slot <= 3; ++slot) {
        if (dropSlot && *dropSlot == slot) continue;
        auto stored = photo(record.id, slot);
        const std::string& path = inspectionFieldValue(record, photoField(slot));
        // Stored bytes win over a path in the same slot; that path was erased from result above
        // and is not put back.
        if (stored) {
            images[static_cast<std::size_t>(next - 1)] = std::move(stored);
            ++next;
        } else if (!path.empty()) {
            result.fields[photoField(next)] = path;
            ++next;
        }
    }
    // All three slots are written, so one whose image moved down is set to NULL and keeps no
    // second copy.
    for (int slot = 1; slot <= 3; ++slot) {
        writeImageColumns(connection_, record.id, slot, images[static_cast<std::size_t>(slot - 1)]);
    }
    Statement paths(connection_, "UPDATE inspections SET photo1=?,photo2=?,photo3=? WHERE id=?");
    for (int slot = 1; slot <= 3; ++slot) {
        const std::string& path = inspectionFieldValue(result, photoField(slot));
        // An empty path stays unbound and is stored as NULL.
        if (!path.empty()) paths.bindText(slot, path);
    }
    paths.bindInt64(4, record.id);
    paths.stepDone();
    savepoint.commit();
    counted.commit(0);
    // Only the photo columns were written; other unsaved changes in record come back in result but
    // are not in the database.
    return result;
}

Inspection Database::removePhoto(const Inspection& record, std::int32_t slot) { return updatePhotos(record, slot); }

}  // namespace pole
