#pragma once

#include <string>
#include <string_view>

namespace pole {

// The key under which two employee names are the same person: leading and
// trailing spaces (U+0020 only) removed and A-Z lower-cased; other bytes stay.
std::string employeeNameKey(std::string_view name);

}  // namespace pole
