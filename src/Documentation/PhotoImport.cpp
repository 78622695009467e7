/*
 * Reads a picked image file into memory, stores it in a record's photo slot and words the
 * failures. Reading goes through one open descriptor for the size test, the type detection and the
 * bytes, so all three concern the same file even if the path is replaced meanwhile. The exception
 * type carries meaning: photoFailureText uses it to tell platform failures from refusals.
 */
#include "Documentation/PhotoImport.h"

#include "Core/Files.h"
#include "Records/Database.h"

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QString>

#include <fmt/format.h>

#include <cerrno>
#include <system_error>

namespace pole {

ImageData readPhotoFile(const std::filesystem::path& path) {
    // Only a plain file has a size to test before reading; a device or pipe
    // would be read without end, and a FIFO would hold the open up for good.
    OpenFailure failure = OpenFailure::none;
    const FileDescriptor descriptor = openRegularFile(path, &failure);
    if (failure == OpenFailure::notRegular) throw PhotoFileError("The file is not a regular file.");
    if (!descriptor.valid()) throw PhotoFileError(std::generic_category().message(errno));
    QFile file;
    // The descriptor object stays the owner of the handle; without this flag QFile would close it
    // as well.
    if (!file.open(descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || file.isSequential()) {
        throw PhotoFileError(file.errorString().toStdString());
    }
    const qint64 size = file.size();
    if (size > static_cast<qint64>(kImageByteLimit)) throw std::runtime_error("Image exceeds the 100 MB limit.");

    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format.isEmpty()) {
        const QString message = reader.errorString();
        throw PhotoFileError(message.isEmpty() ? "Unsupported image format" : message.toStdString());
    }
    std::string mimeType;
    if (format == "jpeg" || format == "jpg") {
        mimeType = "image/jpeg";
    } else if (format == "png") {
        mimeType = "image/png";
    } else {
        throw std::runtime_error("Select a JPG or PNG image.");
    }

    // Detecting the format has read from the file, so the position must go back to the start.
    if (!file.seek(0)) throw PhotoFileError(file.errorString().toStdString());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    qint64 done = 0;
    // A read may return fewer bytes than asked for, so it is repeated from where the last one
    // stopped. A count of 0 means the file shrank after its size was taken, and without the throw
    // the loop would never end.
    while (done < size) {
        const qint64 count = file.read(reinterpret_cast<char*>(bytes.data()) + done, size - done);
        if (count < 0) throw PhotoFileError(file.errorString().toStdString());
        if (count == 0) throw PhotoFileError("The file ended before all of it was read.");
        done += count;
    }
    return ImageData{std::move(mimeType), std::move(bytes)};
}

Inspection storePhoto(Database& database, const Inspection& record, int slot, const ImageData& image) {
    Inspection copy = record;
    // Erased before the database call, so that the record handed over no longer carries the slot's
    // path; slot 2 erases "photo2".
    copy.fields.erase(fmt::format("photo{}", slot));
    database.setPhoto(copy, static_cast<unsigned>(slot), image);
    return copy;
}

std::string photoFailureText(const std::exception& error) {
    // Matching std::system_error also covers std::filesystem::filesystem_error, which derives from
    // it. The size and type refusals are plain runtime errors and pass through unchanged.
    if (dynamic_cast<const PhotoFileError*>(&error) != nullptr ||
        dynamic_cast<const std::system_error*>(&error) != nullptr) {
        return std::string("Camera or file operation failed. Existing image retained. ") + error.what();
    }
    return error.what();
}

}  // namespace pole
