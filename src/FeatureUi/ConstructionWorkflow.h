#pragma once

#include "Calculators/ConstructionEntry.h"
#include "Ui/DialogGate.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QPushButton;
class QWidget;

namespace pole::ui {

class ContentDialog;

// The construction of a record, chosen in a chain of modal dialogs over one
// working selection: the Construction Codes dialog (the hub), a family's
// numbers, the manual entry and the drawings viewer. The selection reaches the
// record only through the commit callback (Accept, the manual entry's Commit,
// or a drawing chosen in the viewer); Cancel discards everything else. The
// workflow must be owned by a std::shared_ptr: its handlers hold it weakly.
// Everything runs on the UI thread.
class ConstructionWorkflow : public std::enable_shared_from_this<ConstructionWorkflow> {
public:
    // Stores a selection in the record; true when it was stored.
    using Commit = std::function<bool(const ConstructionEntry&)>;
    // Opens a document in its viewer; false when no viewer took it.
    using DocumentOpener = std::function<bool(const std::filesystem::path&)>;
    // Reads a drawing's picture on the thread pool; throws std::runtime_error
    // with the reason when it cannot.
    using PictureReader = std::function<QImage(const std::filesystem::path&)>;

    // What the Construction Codes dialog answers.
    enum Choice : int { Cancel = 0, Accept = 1, ManualEntry = 2, Help = 3, FamilyA = 4, FamilyB = 5, FamilyC = 6 };

    // Button kinds: their colours, and for kind 5 a transparent, borderless face.
    enum Kind : int { Plain = 0, Blue = 1, Green = 2, Red = 3, Yellow = 4, Transparent = 5 };

    // The viewer's state, shared by its dialog, the handlers and every picture
    // load: a load changes the dialog only while `request` still holds the
    // number it was started with and the dialog is open.
    struct Viewer {
        std::vector<std::filesystem::path> drawings;
        std::size_t index = 0;
        std::int32_t request = 0;
        bool open = true;
        bool loaded = false;
    };

    // A dialog's result cell and the way its handlers close it: the result is
    // kept whether or not the dialog is still there to hide.
    struct Finisher {
        QPointer<ContentDialog> dialog;
        std::shared_ptr<int> result;
        void finish(int value) const;
    };
    struct TextFinisher {
        QPointer<ContentDialog> dialog;
        std::shared_ptr<std::string> result;
        void finishWithText(std::string value) const;
    };

    // root is the window every dialog is placed on; the drawings lie in the
    // "constructions" folder of assets and the help icon in assets itself.
    ConstructionWorkflow(QWidget* root, std::filesystem::path assets, ConstructionEntry entry, ShowDialog showDialog,
                         Commit commit);

    // Shows the Construction Codes dialog and whatever it leads to until the
    // user cancels (false) or a selection was stored (true). Refusals are shown
    // in the dialogs; errors of showing a dialog reach the caller.
    QCoro::Task<bool> run();

    // The builders every dialog of the workflow shares.
    ContentDialog* dialog(const QString& title) const;
    static QPushButton* action(const QString& text, int kind);
    // The elements side by side in equal columns, 8 apart.
    static QWidget* row(const QList<QWidget*>& elements);
    // The 28 x 28 help icon "Construction additional information".
    QAbstractButton* helpButton() const;

    QPointer<QWidget> root;
    std::filesystem::path assets;
    // The working selection; changed by the dialogs, stored only through commit.
    ConstructionEntry entry;
    ShowDialog showDialog;
    Commit commit;
    // A notice the Construction Codes dialog shows while it is not empty.
    std::string message;
    // How the reference document is opened (default: the desktop's viewer) and
    // how a drawing's picture is read (default: decoded from its file); tests
    // put their own in.
    DocumentOpener openDocument;
    PictureReader readPicture;

private:
    QCoro::Task<int> mainDialog();
    // 1 to 9, or 0 for Cancel.
    QCoro::Task<int> familyDialog(char letter);
    // True when its Commit stored a manual selection.
    QCoro::Task<bool> manualDialog();
    // The name of the drawing chosen, "#advanced", or "" for Cancel.
    QCoro::Task<std::string> helpDialog();
    // Shows the dialog through showDialog and deletes it once it has closed.
    QCoro::Task<void> present(ContentDialog* shown);
    // Opens the reference document; a failure is left in message.
    void openConstructionReference();
    std::filesystem::path drawingsFolder() const;
};

// What the viewer's Advanced button yields.
inline constexpr const char* kAdvancedChoice = "#advanced";

// The reference document beside the drawings.
inline constexpr const char* kConstructionReferenceFile =
    "50-4-specifications-and-drawings-for-distribution-line-construction-Nov.-20-1986.pdf";

}  // namespace pole::ui
