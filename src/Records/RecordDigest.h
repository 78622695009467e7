#pragma once

#include <string>

namespace pole {

class Database;

// SHA-256, as lower-case hexadecimal, of a length-prefixed serialization of
// every record (newest first) with the content of every photo and drawing it
// refers to. Equal records give equal digests; any change to a record, its
// stored images or its media files changes it. Reads only. A media file that
// is missing, unreadable or outside the media folder fails with "Cannot read
// synchronization file.".
std::string databaseDigest(const Database& database);

}  // namespace pole
