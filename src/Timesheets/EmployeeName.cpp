/*
 * Trims and lower-cases a name for comparison: " Bob  Lee " gives "bob  lee", and an empty or
 * all-space name gives an empty key.
 */
#include "Timesheets/EmployeeName.h"

#include "Core/Text.h"

namespace pole {

std::string employeeNameKey(std::string_view name) {
    const std::size_t begin = name.find_first_not_of(' ');
    if (begin == std::string_view::npos) return {};
    const std::size_t end = name.find_last_not_of(' ');
    return asciiLower(name.substr(begin, end - begin + 1));
}

}  // namespace pole
