#include "Screens/ImagesScreen.h"

#include "Documentation/CameraWindow.h"
#include "Documentation/PhotoImport.h"
#include "Documentation/QtCameraSource.h"
#include "Platform/AppFolders.h"
#include "Screens/FilePickers.h"
#include "Screens/ScreenContext.h"
#include "Ui/Background.h"
#include "Ui/Columns.h"
#include "Ui/ContentDialog.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"

#include <QWidget>

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pole::screens {

namespace {

enum Choice { kDismiss = 0, kCapture = 1, kFile = 2 };

}  // namespace

QCoro::Task<void> ImagesScreen::chooseImage(int slot) {
    ScreenContext& context = context_;
    Inspection& inspection = context.inspection();
    HeldFlag::Hold busy;
    if (context.busy() || context.dialogOpen()) co_return;
    const std::int64_t id = inspection.id;

    busy = context.busy().hold();
    std::vector<camera::CameraDevice> cameras;
    try {
        cameras = listCameraDevices ? listCameraDevices() : camera::listCameras();
    } catch (const std::exception&) {
        // A failed listing offers no camera; the file stays possible.
    }
    busy.release();
    if (inspection.id != id || context.screenKey() != "images") co_return;

    // The three choices, one row of equal columns; a press keeps its choice
    // and closes the dialog. Closing it otherwise leaves the dismissal.
    const auto choice = std::make_shared<int>(kDismiss);
    QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(context.window());
    dialog->setTitle(QStringLiteral("IMAGE"));
    const fs::path assets = assetsDirectory();
    const fs::path icons = assets / "icons" / "handheld" / "optimized";
    auto* panel = new QWidget();
    const auto addChoice = [&](const fs::path& icon, const QString& text, const QString& caption, int value) {
        ui::GraphicButton* button = ui::graphicButton(icon, text, 80);
        ui::onClick(button, [choice, value, dialog] {
            *choice = value;
            if (dialog != nullptr) dialog->hide();
        });
        ui::appendToPanel(panel, ui::iconCaptionPanel(button, caption, false));
        return button;
    };
    addChoice(icons / "camera.png", QStringLiteral("Capture image"), QStringLiteral("CAPTURE"), kCapture)
        ->setEnabled(!cameras.empty());
    addChoice(icons / "from file.png", QStringLiteral("Image from file"), QStringLiteral("FILE"), kFile);
    addChoice(assets / "icons" / "handheld" / "settingsscreen" / "optimized" / "dismiss.png", QStringLiteral("Dismiss"),
              QStringLiteral("DISMISS"), kDismiss);
    dialog->setContent(ui::stack(panel, {1, 1, 1}, 8));
    delete panel;

    QCoro::Task<ui::DialogResult> shown = context.showDialog(dialog);
    co_await shown;
    if (dialog != nullptr) dialog->deleteLater();
    if (*choice == kDismiss || inspection.id != id) co_return;

    busy = context.busy().hold();
    try {
        std::optional<ImageData> image;
        std::string saved;
        if (*choice == kCapture) {
            QCoro::Task<std::optional<ImageData>> capturing =
                camera::captureCameraPhoto(context.window(), cameras, cameraSources);
            image = co_await capturing;
            saved = "Camera image saved in the local database.";
        } else {
            const std::optional<fs::path> file =
                pickPhoto ? pickPhoto(context.window()) : selectPhoto(context.window());
            if (file.has_value() && inspection.id == id) {
                // Up to 100 MB: read off the UI thread.
                auto read = [path = *file] { return readPhotoFile(path); };
                QCoro::Task<ImageData> reading = ui::runInBackground(std::move(read));
                image = co_await reading;
            }
            saved = "Image saved in the local database.";
        }
        // The record the user began with, or nothing is stored.
        if (image.has_value() && inspection.id == id) {
            if (context.database() == nullptr) throw std::runtime_error("The records database is not open.");
            Inspection stored = storePhoto(*context.database(), inspection, slot, *image);
            inspection = std::move(stored);
            show();
            context.setStatus(saved);
        }
    } catch (const std::exception& failure) {
        context.reportFailure(QStringLiteral("Image unavailable"), QString::fromStdString(photoFailureText(failure)));
    }
    busy.release();
}

}  // namespace pole::screens
