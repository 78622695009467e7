#include "Screens/ImagesScreen.h"

#include "Core/Files.h"
#include "Core/MediaFiles.h"
#include "Core/MediaFolders.h"
#include "Documentation/PhotoSlots.h"
#include "Platform/AppFolders.h"
#include "Screens/ScreenContext.h"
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

namespace pole::screens {

namespace {

constexpr int kPhotoHeight = 300;
// Pictures are kept at most this tall for showing, enough for scaled displays
// without holding a camera's full size for each frame.
constexpr int kShownPictureHeight = 3 * kPhotoHeight;

struct Preview {
    QImage picture;
    QSize pixelSize;
};

// Decodes a stored photograph, or else the file the stored path names in the
// media folder, off the UI thread. Throws the decoder's message when it cannot
// be read.
Preview decodePreview(const std::optional<ImageData>& stored, const fs::path& mediaFolder, const std::string& path) {
    // The path is the record's, and records can come from someone else's
    // backup: only a file inside the media folder is shown, as everywhere else
    // a record's media path is followed. The file is read like every media
    // file (a FIFO under its name would hold the reading thread for good),
    // then decoded from memory.
    std::vector<std::uint8_t> file;
    if (!stored.has_value()) {
        const std::optional<fs::path> inside = resolveMediaPath(mediaFolder, path);
        if (!inside.has_value()) throw std::runtime_error("A referenced image/drawing file is missing or unreadable.");
        file = readImageFile(*inside);
    }
    const std::vector<std::uint8_t>& source = stored.has_value() ? stored->bytes : file;
    QByteArray bytes(reinterpret_cast<const char*>(source.data()), static_cast<qsizetype>(source.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    if (picture.isNull()) throw std::runtime_error(reader.errorString().toStdString());
    const QSize pixelSize = picture.size();
    if (picture.height() > kShownPictureHeight) {
        picture = picture.scaledToHeight(kShownPictureHeight, Qt::SmoothTransformation);
    }
    return Preview{std::move(picture), pixelSize};
}

}  // namespace

ImagesScreen::ImagesScreen(ScreenContext& context) : context_(context) {}

bool ImagesScreen::hasPhoto(int slot) const {
    return context_.database() != nullptr && photoSlotFilled(*context_.database(), context_.inspection(), slot);
}

void ImagesScreen::show() {
    ScreenContext& context = context_;
    Inspection& inspection = context.inspection();
    QWidget* pagePanel = context.page();
    context.setScreen("images", "IMAGES");
    context.leavePage();

    auto* spacing = new QWidget();
    spacing->setFixedHeight(20);
    ui::appendToPanel(pagePanel, spacing);

    const fs::path assets = assetsDirectory();
    const fs::path icons = assets / "icons" / "handheld" / "optimized";
    ui::GraphicButton* back = ui::graphicButton(icons / "back_001.png", QStringLiteral("Back to Notes"), 80);
    ui::onClick(back, [this] {
        context_.start(QStringLiteral("Back to Notes"), [this] { context_.navigation().documentation(); });
    });
    ui::appendToPanel(pagePanel, ui::iconCaptionPanel(back, QStringLiteral("BACK"), false));

    try {
        if (context.database() == nullptr) throw std::runtime_error("The records database is not open.");
        // Filled slots first, in their order, and no path beside a stored image.
        Inspection compacted = context.database()->updatePhotos(inspection, std::nullopt);
        inspection = std::move(compacted);

        for (int slot = 1; slot <= 3; ++slot) {
            const std::string path = inspectionFieldValue(inspection, photoPathField(slot));
            if (!hasPhoto(slot)) {
                ui::GraphicButton* add =
                    ui::graphicButton(icons / "camera.png", QStringLiteral("Image %1").arg(slot), 88);
                ui::onClick(add, [this, slot] {
                    context_.start(QStringLiteral("Image %1").arg(slot), [this, slot] { return chooseImage(slot); });
                });
                ui::appendToPanel(pagePanel, ui::iconCaptionPanel(add, QStringLiteral("IMAGE %1").arg(slot), false));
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
            ui::onClick(remove, [this, slot] {
                context_.start(QStringLiteral("Delete image %1").arg(slot), [this, slot] { return deleteImage(slot); });
            });
            layout->addWidget(remove, 0, 0, Qt::AlignRight | Qt::AlignBottom);
            remove->raise();
            ui::appendToPanel(pagePanel, frame);
            ui::panelLayout(pagePanel)->setAlignment(frame, Qt::AlignHCenter);
            const QPointer<ui::PictureView> shown = image;
            const QPointer<QWidget> hugged = frame;
            const std::int64_t id = inspection.id;
            context.start(QStringLiteral("Photograph %1").arg(slot),
                          [this, shown, hugged, id, slot, path] { return loadPhoto(shown, hugged, id, slot, path); });
        }
    } catch (const std::exception& failure) {
        context.reportFailure(QStringLiteral("Cannot organize images"), QString::fromUtf8(failure.what()));
    }
}

QCoro::Task<void> ImagesScreen::loadPhoto(QPointer<ui::PictureView> image, QPointer<QWidget> frame, std::int64_t id,
                                          int slot, std::string path) {
    // Only guarded pointers are used after the wait: the screen, and the
    // application with it, may be gone by then.
    QPointer<QLabel> status = context_.frame() != nullptr ? context_.frame()->statusText : QPointer<QLabel>();
    try {
        if (context_.database() == nullptr) throw std::runtime_error("The records database is not open.");
        std::optional<ImageData> stored = context_.database()->photo(id, slot);
        auto decode = [stored = std::move(stored), media = context_.database()->mediaFolder(), path = std::move(path)] {
            return decodePreview(stored, media, path);
        };
        QCoro::Task<Preview> decoding = ui::runInBackground(std::move(decode));
        const Preview preview = co_await decoding;
        if (image != nullptr) image->setPicture(preview.picture, preview.pixelSize);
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

QCoro::Task<void> ImagesScreen::deleteImage(int slot) {
    ScreenContext& context = context_;
    Inspection& inspection = context.inspection();
    if (context.busy() || context.dialogOpen()) co_return;
    const std::int64_t id = inspection.id;
    QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(context.window());
    dialog->setTitle(QStringLiteral("Are you sure you want to delete this image?"));
    dialog->setPrimaryButtonText(QStringLiteral("Yes"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    QCoro::Task<ui::DialogResult> shown = context.showDialog(dialog);
    const ui::DialogResult answer = co_await shown;
    if (dialog != nullptr) dialog->deleteLater();
    if (answer != ui::DialogResult::Primary || inspection.id != id) co_return;

    try {
        if (context.database() == nullptr) throw std::runtime_error("The records database is not open.");
        const Inspection copy = inspection;
        const std::string path = inspectionFieldValue(copy, photoPathField(slot));
        // The slot's file goes with it, so a redirected media folder refuses
        // the deletion before the record changes.
        if (!path.empty()) checkMediaFolder(dataDirectory() / "media", std::to_string(copy.id));
        Inspection updated = context.database()->removePhoto(copy, slot);
        inspection = std::move(updated);
        show();
        removeDeletedPhotoFile(path, inspection, dataDirectory() / "media");
    } catch (const std::exception& failure) {
        context.reportFailure(QStringLiteral("Image deletion failed"), QString::fromUtf8(failure.what()));
    }
}

}  // namespace pole::screens
