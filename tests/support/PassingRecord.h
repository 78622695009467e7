#pragma once

#include "Core/Inspection.h"

namespace pole::test {

// The record with a header and pole values that pass every check of the
// header, of the fields and of completion: job J-1, map M-7, pole P-100, a
// 1975 southern pine, creosote, class 3, 40 ft, original circumference 40 in,
// sounded. Its id, uuid and the rest stay as given.
Inspection passingRecord(Inspection record = {});

}  // namespace pole::test
