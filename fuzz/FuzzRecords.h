#pragma once

#include "Core/Inspection.h"

#include <string_view>
#include <vector>

// Records described as text, for the targets whose input is what the records
// of a database hold (records can come from someone else's backup).
namespace pole::fuzz {

// One line per value, "key=value"; a line "--" begins the next record. In a
// value, "\n" stands for a line break and "\\" for a backslash. The keys:
//   id, uuid, created, status (1 or "Completed": Completed, else Draft)
//   customer, inspector, weather, map, location, job, side, tdir, rdir,
//   township, range, section (a number; anything else leaves it empty)
//   pole, notes, method and code (each line adds one)
//   lat, lon (both make a fix), utc, hacc, hdop, fixq, sats, source, amethod
//   int1..int5, float1..float5, text1..text5, bool1..bool5 (the custom slots)
// and any other key is a stored field of that name. Records without an id get
// their position (from 1) as id; at most 60 records are read.
std::vector<Inspection> parseRecords(std::string_view text);

}  // namespace pole::fuzz
