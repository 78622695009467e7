#pragma once
// Temporary: the header screen's rules land with their own work.

#include "Core/Inspection.h"

#include <string>
#include <vector>

namespace pole {

std::vector<std::string> headerLocationLines(const Inspection& record);

}  // namespace pole
