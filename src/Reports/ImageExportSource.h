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
// the media folder. No value when the record has no picture there. Throws
// "Not an image export source." for any other source, "Invalid UTF-8 export
// text." for a path that is not UTF-8, and the file reader's sentences for a
// missing (or outside), oversized or unreadable file.
std::optional<ImageData> loadImageExportSource(const Database& database, const Inspection& record,
                                               std::string_view source);

}  // namespace pole
