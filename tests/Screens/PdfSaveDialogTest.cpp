/*
 * Plays the user of a modal save dialog. A test first calls whenOpen with an answer and then the
 * blocking picker; the queued answer runs inside the dialog's own event loop, fills in or rejects
 * the dialog, and so lets the picker return. The order matters, since nothing after the picker
 * call runs while the dialog is open.
 */
#include "Screens/FilePickers.h"

#include "support/Messages.h"
#include "support/ScreenTesting.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

namespace pole::screens {
namespace {

namespace fs = std::filesystem;

// The save dialog of the report and the timesheet PDFs, answered as a user
// would once it is open.
class PdfSaveDialogTest : public ::testing::Test, public test::ApplicationFirst {
protected:
    static void whenOpen(std::function<void(QFileDialog&)> answer) {
        QTimer::singleShot(0, [answer] {
            QFileDialog* dialog = nullptr;
            ASSERT_TRUE(test::waitUntil(
                [&] { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) != nullptr; }));
            answer(*dialog);
        });
    }

    test::TempDir folder;
};

TEST_F(PdfSaveDialogTest, SuggestsTheNameAndGivesTheChosenPathWithThePdfExtension) {
    QString title;
    QString suggested;
    whenOpen([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        // value(0) gives an empty string for an empty selection, where an index would be out of
        // range.
        suggested = dialog.selectedFiles().value(0);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.nameFilters(), QStringList{"PDF document (*.pdf)"});
        dialog.setDirectory(QString::fromStdString(folder.path().string()));
        dialog.selectFile(QStringLiteral("week 23"));
        // accept() is a protected slot of QFileDialog, so it is invoked by name through the
        // meta-object.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    const std::optional<fs::path> chosen = showPdfSaveDialog(nullptr, "Timesheet.pdf", "Save timesheet");
    EXPECT_EQ(title, "Save timesheet");
    EXPECT_TRUE(suggested.endsWith("/Timesheet.pdf")) << suggested.toStdString();
    // "week 23" was entered without an extension and comes back as "week 23.pdf".
    EXPECT_EQ(chosen, folder.path() / "week 23.pdf");
}

TEST_F(PdfSaveDialogTest, CancelGivesNothingAndAFailingPickerOneSentence) {
    whenOpen([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(choosePdfSaveFile(nullptr, "Timesheet.pdf", "Save timesheet", showPdfSaveDialog), std::nullopt);

    // The picker is a parameter, so a failure can be staged without a dialog; its own text,
    // "portal gone", must not be the one that reaches the caller.
    const PdfPicker failing = [](QWidget*, const QString&, const QString&) -> std::optional<fs::path> {
        throw std::runtime_error("portal gone");
    };
    EXPECT_THAT([&] { choosePdfSaveFile(nullptr, "Timesheet.pdf", "Save timesheet", failing); },
                test::ThrowsWithText("Cannot open the PDF Save As dialog."));
}

}  // namespace
}  // namespace pole::screens
