#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pole::reports {

// What one report export did, for the user's summary.
struct Result {
    std::uint64_t records = 0;          // rows printed
    std::uint64_t pages = 0;            // PDF pages
    std::uint64_t truncatedFields = 0;  // texts shortened to fit their box
    std::vector<std::string> notes;     // remarks for the user, in the order met
};

}  // namespace pole::reports
