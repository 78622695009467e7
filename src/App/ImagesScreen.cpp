/*
 * Builds the images screen, with up to three photographs and a button for adding the next one. The
 * database first closes gaps between the slots; then each filled slot gets a frame at once, and
 * its picture follows when a background thread has decoded it. Deleting asks first, updates the
 * record and builds the screen again. Since widgets and the current record can change during each
 * wait, the code after it works through guarded pointers or compares the record id.
 */
#include "App/App.h"

#include "App/MainWindow.h"
#include "Core/Files.h"
#include "Core/MediaFiles.h"
#include "Documentation/PhotoSlots.h"
#include "Platform/AppFolders.h"
#include "Ui/Background.h"
#include "Ui/ContentDialog.h"
#include "Ui/GraphicButton.h"
#include "Ui/Panel.h"
#include "Ui/PictureView.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QByteArray>
#include <QGridLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>

#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace pole {

namespace {

// Height at which a photograph is shown, in layout pixels. The limit for pictures kept in memory
// derives from it: 3 * 300 = 900 pixels.
constexpr int kPhotoHeight = 300;
// Pictures are kept at most this tall for showing, enough for scaled displays
// without holding a camera's full size for each frame.
constexpr int kShownPictureHeight = 3 * kPhotoHeight;

// The picture may be scaled down, while pixelSize keeps the size from before that. The frame's
// width is worked out from pixelSize.
struct Preview {
    QImage picture;
    QSize pixelSize;
};

// Decodes a stored photograph, or else the file at path, off the UI thread.
// Throws the decoder's message when it cannot be read.
Preview decodePreview(const std::optional<ImageData>& stored, const std::string& path) {
    // The file is read like every media file (a FIFO under its name would
    // hold the reading thread for good), then decoded from memory.
    std::vector<std::uint8_t> file;
    if (!stored.has_value()) file = readImageFile(pathFromUtf8(path));
    const std::vector<std::uint8_t>& source = stored.has_value() ? stored->bytes : file;
    // Makes a deep copy. The buffer only points at this array, so it has to live until the reader
    // has finished.
    QByteArray bytes(reinterpret_cast<const char*>(source.data()), static_cast<qsizetype>(source.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the photograph, so the size taken below is that of the
    // upright picture.
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    if (picture.isNull()) throw std::runtime_error(reader.errorString().toStdString());
    const QSize pixelSize = picture.size();
    // A picture of 4000 by 3000 is kept as 1200 by 900, with pixelSize still 4000 by 3000. Smaller
    // pictures are not enlarged.
    if (picture.height() > kShownPictureHeight) {
        picture = picture.scaledToHeight(kShownPictureHeight, Qt::SmoothTransformation);
    }
    return Preview{std::move(picture), pixelSize};
}

}  // namespace

// Without a database each slot counts as empty.
bool App::hasPhoto(int slot) const {
    return database != nullptr && photoSlotFilled(*database, inspection, slot);
}

void App::showImages() {
    screenKey = "images";
    setSectionTitle("IMAGES");
    leavePage();

    auto* spacing = new QWidget();
    spacing->setFixedHeight(20);
    ui::appendToPanel(pagePanel, spacing);

    const fs::path assets = assetsDirectory();
    const fs::path icons = assets / "icons" / "handheld" / "optimized";
    ui::GraphicButton* back = ui::graphicButton(icons / "back_001.png", QStringLiteral("Back to Notes"), 80);
    ui::onClick(back, [this] { showDocumentation(); });
    ui::appendToPanel(pagePanel, ui::iconCaptionPanel(back, QStringLiteral("BACK"), false));

    try {
        if (database == nullptr) throw std::runtime_error("The records database is not open.");
        // Filled slots first, in their order, and no path beside a stored image.
        Inspection compacted = database->updatePhotos(inspection, std::nullopt);
        // Replaced before the loop, which reads paths and filled slots from the compacted record.
        inspection = std::move(compacted);

        for (int slot = 1; slot <= 3; ++slot) {
            const std::string path = inspectionFieldValue(inspection, photoPathField(slot));
            if (!hasPhoto(slot)) {
                ui::GraphicButton* add =
                    ui::graphicButton(icons / "camera.png", QStringLiteral("Image %1").arg(slot), 88);
                ui::onClick(add, [this, slot] { chooseImage(slot); });
                ui::appendToPanel(pagePanel, ui::iconCaptionPanel(add, QStringLiteral("IMAGE %1").arg(slot), false));
                // After compaction no filled slot follows an empty one, so the first empty slot
                // ends the row with a single add button. With three photographs there is none.
                break;
            }

            // The delete button lies over the photograph's lower-right corner;
            // the frame hugs the photograph once it is known.
            auto* frame = new QWidget();
            auto* layout = new QGridLayout(frame);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            auto* image = new ui::PictureView(kPhotoHeight);
            image->setAccessibleName(QStringLiteral("Photograph %1").arg(slot));
            layout->addWidget(image, 0, 0);
            ui::GraphicButton* remove =
                ui::graphicButton(assets / "trash_icon.svg", QStringLiteral("Delete image %1").arg(slot), 40);
            remove->setFixedSize(48, 48);
            ui::onClick(remove, [this, slot] { deleteImage(slot); });
            layout->addWidget(remove, 0, 0, Qt::AlignRight | Qt::AlignBottom);
            // The picture and the button share cell 0,0; the button has to be on top to be seen
            // and clicked.
            remove->raise();
            ui::appendToPanel(pagePanel, frame);
            ui::panelLayout(pagePanel)->setAlignment(frame, Qt::AlignHCenter);
            // Not awaited: the loop goes on to the next slot while this one is decoded. loadPhoto
            // reports its own failures, as no caller is there to catch them.
            loadPhoto(image, frame, inspection.id, slot, path);
        }
    } catch (const std::exception& failure) {
        reportFailure(QStringLiteral("Cannot organize images"), QString::fromUtf8(failure.what()));
    }
}

QCoro::Task<void> App::loadPhoto(QPointer<ui::PictureView> image, QPointer<QWidget> frame, std::int64_t id,
                                 int slot, std::string path) {
    // Only guarded pointers are used after the wait: the screen, and the App
    // with it, may be gone by then.
    QPointer<QLabel> status = statusText;
    try {
        std::optional<ImageData> stored;
        // Fetched before the work moves to the other thread, so the worker never touches the
        // database. An empty result makes decodePreview read the file at path instead.
        if (database != nullptr) stored = database->photo(id, slot);
        auto decode = [stored = std::move(stored), path = std::move(path)] { return decodePreview(stored, path); };
        QCoro::Task<Preview> decoding = ui::runInBackground(std::move(decode));
        const Preview preview = co_await decoding;
        if (image != nullptr) image->setPicture(preview.picture, preview.pixelSize);
        // The height check also keeps the division below from dividing by zero. For 4000 by 3000
        // the width is 4000 * 300 / 3000 = 400.
        if (frame != nullptr && preview.pixelSize.height() > 0) {
            // The photograph's width at its full height.
            const double width =
                static_cast<double>(preview.pixelSize.width()) * kPhotoHeight / preview.pixelSize.height();
            frame->setMaximumWidth(static_cast<int>(std::lround(width)));
        }
    } catch (const std::exception& failure) {
        if (status != nullptr) {
            status->setText(QStringLiteral("Image preview unavailable: ") + QString::fromUtf8(failure.what()));
        }
    }
}

QCoro::Task<void> App::deleteImage(int slot) {
    if (busy || dialogOpen) co_return;
    const std::int64_t id = inspection.id;
    QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(window.get());
    dialog->setTitle(QStringLiteral("Are you sure you want to delete this image?"));
    dialog->setPrimaryButtonText(QStringLiteral("Yes"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    const ui::DialogResult answer = co_await showDialog(dialog);
    if (dialog != nullptr) dialog->deleteLater();
    // The question was about a slot of the record shown at the time; the same slot number in
    // another record would be a different photograph.
    if (answer != ui::DialogResult::Primary || inspection.id != id) co_return;

    try {
        if (database == nullptr) throw std::runtime_error("The records database is not open.");
        const Inspection copy = inspection;
        // Read before the removal, because the record that comes back no longer describes the
        // deleted photograph.
        const std::string path = inspectionFieldValue(copy, photoPathField(slot));
        Inspection updated = database->removePhoto(copy, slot);
        inspection = std::move(updated);
        showImages();
        // The file goes last, once the database has let go of the photograph. If the removal
        // fails, the handler is reached with the file still in place.
        removeDeletedPhotoFile(path, inspection, dataDirectory() / "media");
    } catch (const std::exception& failure) {
        reportFailure(QStringLiteral("Image deletion failed"), QString::fromUtf8(failure.what()));
    }
}

}  // namespace pole
