#pragma once

#include "Core/ImageData.h"
#include "Core/Inspection.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace pole {

class Database;

// A failure of the platform while a photograph file is opened, read or
// recognised; its text is the platform's own message.
class PhotoFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a photograph file the user picked. Above 104,857,600 bytes it throws
// "Image exceeds the 100 MB limit." before reading anything; then the type is
// taken from the content, whatever the name: "image/jpeg" or "image/png", and
// "Select a JPG or PNG image." for any other image type. A file that cannot be
// opened or read, or whose content no image decoder recognises, throws
// PhotoFileError.
ImageData readPhotoFile(const std::filesystem::path& path);

// Stores the photograph in slot 1 to 3 of a copy of the record, which keeps no
// path for that slot, and returns the copy; the database refuses what is not
// a JPEG or PNG of at most 100 MB. The record passed in is left as it was.
Inspection storePhoto(Database& database, const Inspection& record, int slot, const ImageData& image);

// The text with which a failed capture or import is reported under "Image
// unavailable": a platform failure after "Camera or file operation failed.
// Existing image retained. ", any other failure its own sentence.
std::string photoFailureText(const std::exception& error);

}  // namespace pole
