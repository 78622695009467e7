#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pole {

// "image_" + slot + "_" + suffix: slot 2 with "data" gives "image_2_data".
// The slot is not checked.
std::string imageColumnName(std::int64_t slot, std::string_view suffix);

}  // namespace pole
