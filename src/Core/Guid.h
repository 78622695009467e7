#pragma once

#include <string>

namespace pole {

// A new random GUID in its 38-character braced form with upper-case digits,
// such as {3F2504E0-4F89-41D3-9A0C-0305E82C3301}.
// Throws "Cannot create temporary filename." when no randomness is available.
std::string newGuidText();

// True for text of exactly that form.
bool isGuidText(const std::string& text) noexcept;

}  // namespace pole
