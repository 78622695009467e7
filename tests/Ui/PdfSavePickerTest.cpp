/*
 * Exercises a call that blocks on a modal save dialog by answering the dialog from within its own
 * event loop. Each test first queues an answer with whenOpen, then calls choosePdfSaveFile, which
 * returns once that answer has accepted or rejected. What the answer reads is kept in locals and
 * compared after the return.
 */
#include "Ui/PdfSavePicker.h"

#include "UiTestApplication.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace pole::ui {
namespace {

namespace fs = std::filesystem;

class PdfSavePickerTest : public ::testing::Test {
protected:
    void SetUp() override { test::uiApplication(); }

    // Answers the save dialog, once it is open, as the user would.
    static void whenOpen(std::function<void(QFileDialog&)> answer) {
        // Has to be queued before the blocking call: the zero timer fires only once an event loop
        // runs, and here the dialog brings that loop.
        QTimer::singleShot(0, [answer] {
            QFileDialog* dialog = nullptr;
            ASSERT_TRUE(test::waitUntil(
                [&] { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) != nullptr; }));
            answer(*dialog);
        });
    }

    test::TempDir folder;
};

TEST_F(PdfSavePickerTest, SuggestsTheNameAndGivesTheChosenPathWithItsExtension) {
    QString title;
    QString suggested;
    whenOpen([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        suggested = dialog.selectedFiles().value(0);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.nameFilters(), QStringList{"PDF document (*.pdf)"});
        dialog.setDirectory(QString::fromStdString(folder.path().string()));
        // Given without an extension, so the ".pdf" of the expected path must be added by the
        // picker.
        dialog.selectFile(QStringLiteral("week 23"));
        // accept() is protected in QFileDialog, so it is invoked by name.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    const std::optional<fs::path> chosen = choosePdfSaveFile(nullptr, "Timesheet.pdf", "Save timesheet");
    EXPECT_EQ(title, "Save timesheet");
    EXPECT_TRUE(suggested.endsWith("/Timesheet.pdf")) << suggested.toStdString();
    EXPECT_EQ(chosen, folder.path() / "week 23.pdf");
}

TEST_F(PdfSavePickerTest, CancelGivesNothing) {
    whenOpen([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(choosePdfSaveFile(nullptr, "Timesheet.pdf", "Save timesheet"), std::nullopt);
}

}  // namespace
}  // namespace pole::ui
