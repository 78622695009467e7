#include "Screens/FileScreen.h"

#include "Platform/AppFolders.h"
#include "Records/Database.h"
#include "Reports/AccessEngine.h"
#include "Screens/DeletionFlows.h"
#include "Screens/ScreenContext.h"
#include "Screens/SyncFlow.h"
#include "Screens/SyncState.h"
#include "Ui/Accessibility.h"
#include "Ui/Columns.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <filesystem>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace pole::screens {
namespace {

constexpr double kTileSize = 96;

// Tiles in three equal columns, 8 apart, filled from the left: every row
// keeps the same tile width, however many tiles it holds (an empty column
// holds an empty element, so that the spacing before it counts too).
ui::Grid* tileRow(std::vector<QWidget*> tiles) {
    while (tiles.size() < 3) tiles.push_back(new QWidget());
    auto* row = new QWidget();
    for (QWidget* tile : tiles) {
        // The columns share the width by their weights alone, not by what
        // their captions would like.
        tile->setSizePolicy(QSizePolicy::Ignored, tile->sizePolicy().verticalPolicy());
        ui::appendToPanel(row, tile);
    }
    ui::Grid* grid = ui::stack(row, {1, 1, 1}, 8);
    delete row;
    return grid;
}

fs::path tileIconFolder() { return assetsDirectory() / "icons" / "handheld" / "filescreen" / "optimized"; }

}  // namespace

FileScreen::FileScreen(ScreenContext& context, SyncSession& sync)
    : pickTransferFile(showTransferDialog),
      pickPdfFile(showPdfSaveDialog),
      accessEngine(&systemAccessEngine()),
      context_(context),
      sync_(sync),
      progressRelay_(std::make_unique<QObject>()) {
    context_.onClosingNotice([this](const QString& text) { return showClosingNotice(text); });
}

FileScreen::~FileScreen() = default;

void FileScreen::show() {
    if (context_.settings().Mode == "Tablet") {
        context_.navigation().home(std::nullopt);
        return;
    }
    context_.setScreen("file", "FILE");
    context_.leavePage();
    QWidget* page = context_.page();

    ui::Grid* exports = tileRow({
        tile("pdf.png", QStringLiteral("PDF reports"), QStringLiteral("EXPORT PDF"),
             [this] { context_.start(QStringLiteral("Export report"), [this] { return exportReportPdf(); }); }),
        tile("geopackage.png", QStringLiteral("Export GeoPackage"), QStringLiteral("EXPORT GPKG"),
             [this] {
                 context_.start(QStringLiteral("Export GeoPackage"),
                                [this] { return runFileOperation(FileOperation::GeoPackageExport); });
             }),
        tile("excel.png", QStringLiteral("Export Excel"), QStringLiteral("EXPORT EXCEL"),
             [this] {
                 context_.start(QStringLiteral("Export Excel"),
                                [this] { return runFileOperation(FileOperation::ExcelExport); });
             }),
    });
    exports->setContentsMargins(0, 10, 0, 0);
    ui::appendToPanel(page, exports);

    ui::appendToPanel(
        page, tileRow({
                  tile("access.png", QStringLiteral("Export Access"), QStringLiteral("EXPORT ACCESS"),
                       [this] {
                           context_.start(QStringLiteral("Export Access"),
                                          [this] { return runFileOperation(FileOperation::AccessExport); });
                       }),
                  tile("time.png", QStringLiteral("Time Sheet"), QStringLiteral("TIME SHEET"),
                       [this] {
                           context_.start(QStringLiteral("Time Sheet"), [this] { context_.navigation().timesheet(); });
                       }),
              }));

    QWidget* backup = tile("backup.png", QStringLiteral("Backup"), QStringLiteral("BACKUP"), [this] {
        context_.start(QStringLiteral("Backup"), [this] { return runFileOperation(FileOperation::Backup); });
    });
    QWidget* restore = tile("restore.png", QStringLiteral("Restore"), QStringLiteral("RESTORE"), [this] {
        context_.start(QStringLiteral("Restore"), [this] { return runFileOperation(FileOperation::Restore); });
    });
    QWidget* sync = syncTile();
    ui::appendToPanel(page, sync != nullptr ? tileRow({backup, restore, sync}) : tileRow({backup, restore}));

    ui::GraphicButton* back = ui::graphicButton(assetsDirectory() / "icons" / "handheld" / "optimized" / "back_001.png",
                                                QStringLiteral("Back to Home"), kTileSize);
    ui::onClick(back, [this] {
        context_.start(QStringLiteral("Back to Home"), [this] { context_.navigation().home(std::nullopt); });
    });
    ui::appendToPanel(
        page, tileRow({ui::iconCaptionPanel(back, QStringLiteral("BACK"), false), new QWidget(),
                       tile("clear.png", QStringLiteral("Clear all records"), QStringLiteral("CLEAR ALL"), [this] {
                           context_.start(QStringLiteral("Clear"), [this] { return clearAllRecords(context_); });
                       })}));

    // Shown only while an operation runs.
    auto* progress = new QWidget();
    progress->setObjectName(QStringLiteral("fileProgress"));
    auto* progressLayout = new QVBoxLayout(progress);
    progressLayout->setContentsMargins(0, 8, 0, 0);
    progressLayout->setSpacing(6);
    auto* text = new QLabel();
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: black;"));
    auto* bar = new QProgressBar();
    bar->setAccessibleName(QStringLiteral("Operation progress"));
    bar->setTextVisible(false);
    bar->setFixedHeight(10);
    auto* closing = new QLabel();
    closing->setObjectName(QStringLiteral("closingNotice"));
    closing->setTextFormat(Qt::PlainText);
    closing->setWordWrap(true);
    closing->setStyleSheet(QStringLiteral("color: black; font-weight: bold;"));
    // An alert: a screen reader speaks it as it appears, wherever the focus is.
    ui::setAccessibleRole(closing, QAccessible::AlertMessage);
    closing->hide();
    progressLayout->addWidget(text);
    progressLayout->addWidget(bar);
    progressLayout->addWidget(closing);
    progress->hide();
    ui::appendToPanel(page, progress);
    progressRow_ = progress;
    progressText_ = text;
    progressBar_ = bar;
    closingText_ = closing;
}

QWidget* FileScreen::tile(const char* icon, const QString& tooltip, const QString& caption,
                          std::function<void()> action) {
    ui::GraphicButton* button = ui::graphicButton(tileIconFolder() / icon, tooltip, kTileSize);
    ui::onClick(button, std::move(action));
    return ui::iconCaptionPanel(button, caption, false);
}

// The sync tile stands while the active configuration does not switch sync
// off; its picture and enabled state follow the stored sign-in at the time the
// screen is built.
QWidget* FileScreen::syncTile() {
    if (isSyncDisabled(context_)) return nullptr;
    const bool signedIn = hasSyncCredentials(context_, sync_);
    ui::GraphicButton* button = ui::graphicButton(tileIconFolder() / (signedIn ? "sync.png" : "sync inactive.png"),
                                                  QStringLiteral("Sync data"), kTileSize);
    button->setEnabled(signedIn);
    ui::onClick(button,
                [this] { context_.start(QStringLiteral("Sync data"), [this] { return syncData(context_, sync_); }); });
    return ui::iconCaptionPanel(button, QStringLiteral("SYNC"), false);
}

void FileScreen::showProgress(const QString& text) {
    if (progressRow_ == nullptr) return;
    progressText_->setText(text);
    progressText_->setAccessibleName(text);
    progressBar_->setRange(0, 0);  // moving until the work tells how far it is
    progressRow_->show();
}

bool FileScreen::showClosingNotice(const QString& text) {
    // A row of a page that has left the screen, not yet deleted, shows nothing.
    if (progressRow_ == nullptr || progressRow_->isHidden() || closingText_ == nullptr) return false;
    if (context_.page() == nullptr || !context_.page()->isAncestorOf(progressRow_)) return false;
    closingText_->setText(text);
    closingText_->setAccessibleName(text);
    closingText_->show();
    ui::announce(closingText_);
    // Into view once the layout has placed it, wherever the page was scrolled.
    QPointer<QLabel> shown = closingText_;
    QPointer<QScrollArea> scroller = context_.frame() != nullptr ? context_.frame()->pageScroller : nullptr;
    QMetaObject::invokeMethod(
        shown.data(),
        [shown, scroller] {
            if (shown != nullptr && scroller != nullptr) scroller->ensureWidgetVisible(shown, 0, 8);
        },
        Qt::QueuedConnection);
    return true;
}

void FileScreen::showProgressStep(std::uint64_t done, std::uint64_t total) {
    if (progressBar_ == nullptr || total == 0 || total > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
        return;
    }
    progressBar_->setRange(0, static_cast<int>(total));
    progressBar_->setValue(static_cast<int>(std::min(done, total)));
}

void FileScreen::endProgress() {
    if (progressRow_ != nullptr) progressRow_->hide();
}

std::function<void(std::uint64_t, std::uint64_t)> FileScreen::progressFromPool() {
    QObject* relay = progressRelay_.get();
    return [this, relay](std::uint64_t done, std::uint64_t total) {
        QMetaObject::invokeMethod(
            relay, [this, done, total] { showProgressStep(done, total); }, Qt::QueuedConnection);
    };
}

}  // namespace pole::screens
