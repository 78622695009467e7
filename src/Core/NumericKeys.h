#pragma once

#include "Core/Inspection.h"
#include "Core/NumericEntry.h"

#include <string>

namespace pole {

// The entry the keypad starts from: the field's stored text and the record's
// original circumference (whole inches, absent unless the "original" field is
// digits only). An empty vintage starts as "19", so that only the last two
// digits of the year are typed.
NumericEntry makeNumericEntry(const Inspection& record, const std::string& key);

// The "." key: on a key that takes decimals and a text without a point, appends
// one ("0." on an empty text); otherwise nothing changes.
void appendDecimalPoint(NumericEntry& entry);

// A digit key: appends the digit only while the text stays within the key's
// length (four characters for a vintage; three before the point and two after
// it for the decimal keys, seven before the point for a price; three for every
// other key). Returns whether the digit was taken.
bool appendDigit(NumericEntry& entry, char digit);

}  // namespace pole
