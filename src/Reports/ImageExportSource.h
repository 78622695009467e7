#pragma once

#include "Core/ImageData.h"
#include "Core/Inspection.h"

#include <optional>
#include <string_view>

namespace pole {

class Database;

// The picture an image export column ("decay_diagram", "image_1" to
// "image_3") takes from one record: a photo stored in the record's slot, or
// else the file its drawing or photo path names, read only when it lies in
// the media folder (or at the same place in it, for a path into a copied or
// moved data folder); a drawing whose file is gone comes from the bytes
// stored in its record. No value when the record has no picture there.
// Throws "Not an image export source." for any other source; for a path that
// is not UTF-8 ("Invalid UTF-8 export text.") and for a missing (or outside),
// oversized or unreadable file, the file reader's sentence followed by the
// record's id and the picture, as in "Record 17, photo 2.".
std::optional<ImageData> loadImageExportSource(const Database& database, const Inspection& record,
                                               std::string_view source);

}  // namespace pole
