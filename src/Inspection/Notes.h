#pragma once

#include <string>

namespace pole {

// The stored form of a record's comments: line breaks become blanks, and a
// straight quote after a digit (blanks between allowed) that is not followed by
// a letter becomes a prime or double prime (5'6" -> 5′6″). Throws
// "Notes cannot exceed 255 characters" above 255 UTF-16 units and
// "Notes cannot contain control characters or backticks" for any other control
// character, a backtick or DEL.
std::u16string normalizeNotes(const std::u16string& text);

}  // namespace pole
