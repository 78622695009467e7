#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace pole {

// Adds received bytes to the log of raw lines (oldest first, at most 150
// lines of at most 1024 characters). partialLine holds the line not yet ended
// by CR or LF; it never shows. A line that begins with bytes other than
// printable ASCII begins with "[Non-ASCII input]"; other such bytes are left out.
void appendRawLog(std::deque<std::string>& lines, std::string& partialLine, std::string_view bytes);

}  // namespace pole
