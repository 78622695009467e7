#pragma once

#include <map>
#include <string>

namespace pole::sync {

// The one text format of sync: every request body that is not a backup file,
// every server reply and the sealed content of sync-auth.dat. Field names and
// values are arbitrary bytes; std::string compares them as unsigned bytes, so
// the map's order is the order of the lines.
using SyncMessage = std::map<std::string, std::string>;

// "VESK-SYNC-1" and a line feed, then one line per field: the name in
// lower-case hexadecimal, "=", the value likewise, a line feed.
std::string formatSyncMessage(const SyncMessage& fields);

// Reads that text (hexadecimal digits in either case, the last line feed
// optional) into a new map. Throws std::runtime_error "Invalid sync
// response." for a text over 8 MiB or without the header line, "Malformed
// sync message." for an empty line or one without "=", "Invalid hex data."
// and "Duplicate sync field.".
SyncMessage decodeSyncMessage(const std::string& text);

// The field's value; throws "Missing sync field: " followed by the name.
std::string requireSyncField(const SyncMessage& fields, const std::string& name);

// The largest message text read, inclusive.
inline constexpr std::size_t kSyncMessageLimit = 8'388'608;

}  // namespace pole::sync
