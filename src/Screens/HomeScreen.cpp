/*
 * Builds the home page once and then changes it in place. show() creates the widget tree and keeps
 * the controls that vary in parts_, and present() fills them from a record cursor; stepping to
 * another record runs present() again on the same widgets. The click handlers read shown_ when
 * they fire, so they act on whatever present() last stored there. Leaving the page empties both,
 * which is why show() has to leave the old page before it builds the new one. Opening or editing a
 * record replaces the context's current inspection and moves on to the pole screen.
 */
#include "Screens/HomeScreen.h"

#include "Configuration/CompanyBranding.h"
#include "Core/HeaderValidation.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Inspection/HomeScreenModel.h"
#include "Inspection/RecordCursor.h"
#include "Inspection/RecordDescription.h"
#include "Platform/AppFolders.h"
#include "Screens/DeletionFlows.h"
#include "Screens/ScreenContext.h"
#include "Ui/Accessibility.h"
#include "Ui/Columns.h"
#include "Ui/Flyout.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/IconCache.h"
#include "Ui/Panel.h"
#include "Ui/ScaleToFit.h"
#include "Ui/SizeChanged.h"
#include "Ui/Style.h"
#include "Ui/TextBlock.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

namespace pole::screens {
namespace {

namespace fs = std::filesystem;

const QColor kSoundGreen{20, 150, 55};
const QColor kFaultRed{200, 30, 30};

// A home tile: the picture alone, with no plate or border in any state. The
// picture follows the tile's width (see homeTilePictureHeight).
class HomeTileButton : public QPushButton {
public:
    // The height is fixed by code rather than by the layout: the starting value of 84 or 80 holds
    // until the first resize event brings a real width, from which resizeEvent() works out the
    // final one.
    HomeTileButton(const std::string& icon, bool prominent) : prominent_(prominent) {
        setMinimumSize(0, 0);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFlat(true);
        setAutoDefault(false);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(
            QStringLiteral("QPushButton, QPushButton:hover, QPushButton:pressed, QPushButton:disabled"
                           " { background-color: transparent; border: none; padding: 0px; margin: 0px; }"));
        setPicture(icon);
        const int height = prominent ? 84 : 80;
        setIconSize(QSize(height, height));
        setFixedHeight(height);
    }

    // The picture of that file in the home icons folder, decoded once for all
    // the tiles that show it; none when the file cannot be loaded.
    void setPicture(const std::string& icon) {
        const QString name = QString::fromStdString(icon);
        // present() sets each tile again on every step, so an unchanged file name stops here and
        // the icon is left alone.
        if (property("iconFile").toString() == name) return;
        const int largest = prominent_ ? 96 : 88;
        const std::optional<QPixmap> picture = ui::cachedIconPixmap(
            assetsDirectory() / "icons" / "handheld" / "homescreen" / "optimized" / icon, QSize(largest, largest), 3.0);
        setIcon(picture ? QIcon(*picture) : QIcon());
        // The name is stored even when the picture could not be loaded, so a file that failed is
        // not tried again on this button until another name is asked for.
        setProperty("iconFile", name);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QPushButton::resizeEvent(event);
        const int height = static_cast<int>(std::lround(homeTilePictureHeight(event->size().width(), prominent_)));
        // Setting the height causes another resize event. The height depends on the width alone,
        // so the second pass computes the same value, finds nothing to change and the exchange
        // ends.
        if (iconSize().height() != height) {
            setIconSize(QSize(height, height));
            setFixedHeight(height);
        }
    }

private:
    bool prominent_;
};

// Texts that change later go through here too, so that what a screen reader announces stays equal
// to what the label shows.
void setBlackText(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleName(text);
}

QLabel* blackText(const QString& text, bool wrap) {
    auto* label = new QLabel();
    // Record texts end up in these labels. As plain text, a location containing something like <b>
    // is shown letter for letter instead of being taken as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setStyleSheet(QStringLiteral("color: black;"));
    setBlackText(label, text);
    return label;
}

// A tile's picture and whether it can be used.
void setTile(QAbstractButton* button, const std::string& icon, bool enabled) {
    // The cast is unchecked, so the button has to be one that homeGraphic() made. The pointers in
    // parts_ are of the base type because this class is local to the source file.
    static_cast<HomeTileButton*>(button)->setPicture(icon);
    button->setEnabled(enabled);
}

// homeGraphic() puts a single button in each tile, so the first match is the tile's own.
QAbstractButton* tileButton(QWidget* tile) { return tile->findChild<HomeTileButton*>(); }

// Three tiles in equal columns, 8 apart.
QWidget* tileRow(std::initializer_list<QWidget*> tiles) {
    // A temporary carrier for the tiles. It may be deleted only after stack() has built the grid
    // from it, since deleting a widget deletes the children it still has.
    auto* row = new QWidget();
    for (QWidget* tile : tiles) {
        ui::appendToPanel(row, tile);
    }
    ui::Grid* grid = ui::stack(row, {1, 1, 1}, 8);
    delete row;
    return grid;
}

// The detail block of the card shows as many lines as the pole line and the
// methods take at its width (see summaryLineLimit).
void fitSummaryLines(ui::TextBlock* detail, ui::TextBlock* measure, int width) {
    // A block that has not been laid out has no width to wrap at, so the limit stays as it is
    // until a size arrives.
    if (width <= 0) return;
    // Both blocks also use the same line height. With a different font the measured text would
    // wrap elsewhere and the limit would not fit the visible block.
    measure->setFont(detail->font());
    detail->setMaxLines(summaryLineLimit(measure->heightForWidth(width)));
}

struct Branding {
    fs::path logo;
    std::string name = "Haldrin";
};

// Starts from the built-in logo and name, so the page has a usable result whether the branding
// file is absent, incomplete or unreadable. A failure is logged and does not stop the page from
// being built.
Branding homeBranding(const fs::path& assets) {
    Branding branding;
    branding.logo = assets / "haldrinLogo_Color.png";
    try {
        const fs::path file = loadReportBranding();
        if (!file.empty() && fs::exists(file)) {
            const CompanyInfo info = readCompanyBranding(file);
            // The logo is looked up beside the branding file. Name and logo change together: if
            // the named picture does not exist, the custom name is dropped as well and both
            // defaults stay.
            if (!info.logo.empty() && fs::exists(file.parent_path() / info.logo)) {
                branding.logo = file.parent_path() / info.logo;
                branding.name = info.name;
            }
        }
    } catch (const std::exception& failure) {
        logDiagnostic(std::string("Home branding unavailable: ") + failure.what());
    }
    return branding;
}

}  // namespace

HomeScreen::HomeScreen(ScreenContext& context) : context_(context) {
    // Registered once for the object, not for each show(). The callback captures this, so the
    // screen has to exist for as long as the context may call it.
    context_.onLeavePage([this](const std::string&) { pageLeft(); });
}

void HomeScreen::pageLeft() {
    // The pointers are guarded and turn null when their widgets are deleted, so leaving is
    // harmless before the first build and after the widgets have gone.
    if (integrityTimer != nullptr) {
        integrityTimer->stop();
    }
    if (integrityFlyout != nullptr) {
        integrityFlyout->hideFlyout();
    }
    integrityTimer = nullptr;
    integrityFlyout = nullptr;
    // The page's widgets go later; from now on nothing is shown in them.
    parts_ = Parts{};
    // The old buttons can exist a little longer than the page. With no ids left, PREV, NEXT, EDIT
    // and the delete button do nothing when clicked.
    shown_ = ShownRecord{};
}

RecordCursor HomeScreen::recordCursor(std::int64_t wantedId) const {
    // Without an open database (the frame alone) there are no records. The
    // cursor holds the shown record and the ids beside it, never every record
    // with its photographs.
    return context_.database() != nullptr ? RecordCursor(context_.database()->recordPlace(wantedId))
                                          : RecordCursor({}, 0);
}

void HomeScreen::show(std::optional<std::int64_t> recordId) {
    const DeviceSettings& settings = context_.settings();
    if (settings.Mode != "Tablet") {
        context_.setScreen("home", "HOME");
    }
    // Has to come before the first widget is built: pageLeft() clears parts_, shown_, the flyout
    // and the timer, and run later it would clear those of the new page.
    context_.leavePage();
    ScreenFrame& frame = *context_.frame();

    const fs::path assets = assetsDirectory();

    // Everything but the logo keeps 14 from the left edge; the logo reaches it.
    auto* content = new QWidget();
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(14, 0, 0, 0);
    contentLayout->setSpacing(12);

    // Header row: the logo with the integrity dot over its corner.
    const Branding branding = homeBranding(assets);
    auto* header = new QWidget();
    auto* headerLayout = new QGridLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto* logo = new QLabel();
    logo->setAccessibleName(QString::fromStdString(branding.name));
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    logo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QPixmap logoPicture(QString::fromStdString(branding.logo.string()));
    // Scales from the original picture on each call, so repeated resizing does not blur it. The
    // result fits a box of homeLogoWidth() by 90: a 600 x 200 logo becomes 240 x 80 when the width
    // is 240, and 270 x 90 when it is 400, because then the height is the limit.
    const auto fitLogo = [logo, logoPicture](int rowWidth) {
        const int width = static_cast<int>(homeLogoWidth(rowWidth));
        if (logoPicture.isNull() || width <= 0) {
            logo->clear();
            // Without a picture the label takes no height, which leaves the header row's height to
            // the integrity button.
            logo->setFixedSize(std::max(width, 0), 0);
            return;
        }
        const QSize size = logoPicture.size().scaled(width, 90, Qt::KeepAspectRatio);
        const qreal ratio = logo->devicePixelRatioF();
        // Scaled to device pixels and then marked with the ratio. At a ratio of 2, a 270 x 90 logo
        // is drawn from 540 x 180 pixels and stays sharp, while the label keeps its logical size.
        QPixmap shown = logoPicture.scaled(size * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        shown.setDevicePixelRatio(ratio);
        logo->setPixmap(shown);
        logo->setFixedSize(size);
    };
    // A first fit from the page's width, so the logo need not wait for a resize. If there is no
    // page host yet, the header's first size change puts it right.
    fitLogo(frame.pageHost != nullptr ? frame.pageHost->width() : 0);
    headerLayout->addWidget(logo, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    // Shares the grid cell with the logo. Being added later, it lies above the logo and receives
    // the clicks.
    headerLayout->addWidget(homeIntegrityIndicator(), 0, 0, Qt::AlignLeft | Qt::AlignTop);
    ui::onSizeChanged(header, [fitLogo](QSize size) { fitLogo(size.width()); });

    // Subtitle, scaled down to fit and never up.
    auto* subtitle = blackText(QStringLiteral("STRUCTURAL TESTING\nASSESSMENT AND REPORTING"), false);
    QFont subtitleFont = subtitle->font();
    subtitleFont.setPixelSize(20);
    subtitleFont.setBold(true);
    subtitle->setFont(subtitleFont);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->adjustSize();
    // Fixes the label at its natural size, which gives the scaling box a full size to shrink from
    // and, through the maximum width below, an upper limit.
    subtitle->setFixedSize(subtitle->sizeHint());
    auto* subtitleBox = new ui::ScaleToFit(subtitle);
    subtitleBox->setMaximumWidth(subtitle->width());
    auto* subtitleRow = new QWidget();
    auto* subtitleLayout = new QHBoxLayout(subtitleRow);
    subtitleLayout->setContentsMargins(0, 0, 0, 0);
    subtitleLayout->addStretch(1);
    // The large stretch factor gives the subtitle nearly the whole row until it reaches its
    // maximum width; what is left over is then split between the two equal stretches, which
    // centres it.
    subtitleLayout->addWidget(subtitleBox, 1000);
    subtitleLayout->addStretch(1);

    // The controls that follow the records are built with their pictures;
    // present() below fills in the rest, as it does for every PREV and NEXT.
    parts_ = Parts{};
    // Without a requested id the current inspection's is used. The same cursor goes to present()
    // at the end, so the pictures chosen here and the texts filled in there come from one reading
    // of the records.
    const RecordCursor cursor = recordCursor(recordId.value_or(context_.inspection().id));
    const HomeScreenModel model = homeScreenModel(context_.inspection(), cursor, settings);
    QWidget* inspectionTile = homeGraphic(
        "new.png", model.inspectionCaption, [this] { openInspection(); }, "", true, true);
    parts_.inspectionTile = inspectionTile;
    parts_.inspection = tileButton(inspectionTile);

    auto* count = blackText(QString(), false);
    count->setObjectName(QStringLiteral("recordCount"));
    parts_.count = count;

    auto* cardSpace = new QWidget();  // the card keeps 16 above it
    auto* cardLayout = new QVBoxLayout(cardSpace);
    cardLayout->setContentsMargins(0, 16, 0, 0);
    // recordSummary() stores the card and its text controls in parts_, so it has to follow the
    // reset of parts_ above. The surrounding widget stays for the life of the page and lets
    // presentRecord() swap the card without touching the rest of the column.
    cardLayout->addWidget(recordSummary(cursor.current() != nullptr));
    parts_.cardSpace = cardSpace;

    QWidget* previous = homeGraphic(
        model.previousIcon, "Previous record",
        [this] {
            // The id is read at the click and not captured at build time, because this button
            // stays while the records change under it. It is passed by value, so present() may
            // overwrite shown_ meanwhile.
            if (shown_.previous) showRecord(*shown_.previous);
        },
        "PREV", model.previousEnabled, false);
    QWidget* edit = homeGraphic(
        model.editIcon, "Edit record", [this] { editRecord(shown_.id); }, "EDIT", model.editEnabled, false);
    QWidget* next = homeGraphic(
        model.nextIcon, "Next record",
        [this] {
            if (shown_.next) showRecord(*shown_.next);
        },
        "NEXT", model.nextEnabled, false);
    parts_.previous = tileButton(previous);
    parts_.editTile = edit;
    parts_.edit = tileButton(edit);
    parts_.next = tileButton(next);
    QWidget* navigation = tileRow({previous, edit, next});
    navigation->setObjectName(QStringLiteral("recordNavigation"));

    QWidget* headerTile = homeGraphic(
        model.headerIcon, "Header information", [this] { context_.navigation().header(); }, "HEADER", true, false);
    QWidget* settingsTile = homeGraphic(
        model.settingsIcon, "Settings", [this] { context_.navigation().settings(); }, "SETTINGS", true, false);
    parts_.header = tileButton(headerTile);
    parts_.settings = tileButton(settingsTile);
    QWidget* screens = tileRow({
        headerTile,
        homeGraphic(
            "file.png", "File", [this] { context_.navigation().files(); }, "FILE", true, false),
        settingsTile,
    });

    QWidget* exit = homeGraphic(
        "exit.png", "Exit",
        [this] {
            if (QWidget* window = context_.window()) window->close();
        },
        "", true, true);

    // The list gives the order from top to bottom. The label needs its cast because a braced list
    // in a range-based loop must have one element type.
    for (QWidget* element : {static_cast<QWidget*>(subtitleRow), inspectionTile, static_cast<QWidget*>(count),
                             cardSpace, navigation, screens, exit}) {
        contentLayout->addWidget(element);
    }

    auto* column = new QWidget();
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(12);
    columnLayout->setAlignment(Qt::AlignTop);
    columnLayout->addWidget(header);
    columnLayout->addWidget(content);
    // Takes up the spare height when the page is taller than its contents, so the header and the
    // tiles stay together at the top.
    columnLayout->addStretch(1);

    auto* layout = new QWidget();
    layout->setObjectName(QStringLiteral("homeLayout"));
    auto* homeGrid = new QGridLayout(layout);
    homeGrid->setContentsMargins(0, 0, 0, 0);
    homeGrid->addWidget(column, 0, 0);
    parts_.layout = layout;
    // Needs every control in parts_ to be set. The page is not on screen yet, so the detail
    // block's line limit is left to its first size change.
    present(cursor);

    // At least as tall as the visible area, so a short page still fills it; longer content can
    // grow past that and scroll.
    const int visible = frame.pageScroller != nullptr ? frame.pageScroller->viewport()->height() : 0;
    layout->setMinimumHeight(std::max(visible, 0));
    frame.fullHeightElement = layout;
    ui::appendToPanel(frame.pagePanel, layout);
}

void HomeScreen::showRecord(std::int64_t recordId) {
    // Null before the first build, after the page was left and once its widget has been deleted.
    // The request then goes through the navigation, which leads to a full build.
    if (parts_.layout == nullptr) {
        context_.navigation().home(recordId);
        return;
    }
    present(recordCursor(recordId));
    // The card's height follows its text, and each layout on the way up would
    // hear of it in an event of its own, one trip through the event loop
    // after the other. Laid out now, bottom up, the next frame already shows
    // the page as a build would.
    for (QWidget* widget = parts_.card; widget != nullptr; widget = widget->parentWidget()) {
        // The walk starts from parts_.card as present() left it, which may be a new card, and
        // passes over parents that have no layout.
        if (QLayout* layout = widget->layout()) layout->activate();
    }
}

// Uses the controls in parts_ without testing them, so it may run only on a built page: show()
// calls it after filling parts_, and showRecord() after checking the layout.
void HomeScreen::present(const RecordCursor& cursor) {
    const HomeScreenModel model = homeScreenModel(context_.inspection(), cursor, context_.settings());
    const Inspection* record = cursor.current();
    // Cleared first so that a cursor without a record leaves no id of the previous one for the
    // click handlers. The values are copied because the record belongs to the cursor, which
    // showRecord() creates just for this call.
    shown_ = ShownRecord{};
    if (record != nullptr) {
        shown_.id = record->id;
        shown_.uuid = record->uuid;
        shown_.poleNumber = record->poleNumber;
    }
    shown_.neighbour = model.neighbour;
    shown_.previous = cursor.previous();
    shown_.next = cursor.next();

    ui::setAccessibleText(parts_.inspection, QString::fromStdString(model.inspectionCaption));
    parts_.inspectionTile->setVisible(model.inspectionShown);
    setBlackText(parts_.count, QString::fromStdString(model.countText));
    presentRecord(record);
    setTile(parts_.previous, model.previousIcon, model.previousEnabled);
    setTile(parts_.edit, model.editIcon, model.editEnabled);
    // A record that cannot be edited loses the whole tile with its caption, while PREV and NEXT
    // stay visible and are merely disabled.
    parts_.editTile->setVisible(model.editEnabled);
    setTile(parts_.next, model.nextIcon, model.nextEnabled);
    setTile(parts_.header, model.headerIcon, true);
    setTile(parts_.settings, model.settingsIcon, true);
}

void HomeScreen::presentRecord(const Inspection* record) {
    // The card of a record and the card without one are built apart; the
    // records can come or go between two steps.
    if ((record != nullptr) != (parts_.detail != nullptr)) {
        // Has to be kept before recordSummary() runs, because that call points parts_.card at the
        // new card. The detail block exists on a record's card alone, so the test above tells the
        // two kinds apart: a record with no detail block, or a detail block with no record, means
        // a swap.
        QWidget* old = parts_.card;
        QWidget* card = recordSummary(record != nullptr);
        delete parts_.cardSpace->layout()->replaceWidget(old, card);  // the old card's layout item
        card->show();                                                 // now, not from the event loop
        // deleteLater() waits for the event loop. Until then the old card is still a child of the
        // same parent and would be drawn together with the new one if it were not hidden.
        old->hide();
        old->deleteLater();
    }
    // The card without a record already carries its fixed text, and its text pointers are null, so
    // nothing below may run for it.
    if (record == nullptr) return;
    const RecordDescription description = recordDescription(*record);
    setBlackText(parts_.map, QString::fromStdString(description.mapLine));
    setBlackText(parts_.locationText, QString::fromStdString(description.locationLine));

    const QColor black(0, 0, 0);
    // The first two runs are the pole line and the methods, in that order, which the measuring
    // block relies on; only the methods take the error colour on an alert. The notes come last, so
    // they are what a cut-off text loses first.
    std::vector<ui::TextRun> runs{
        {QString::fromStdString(description.poleLine + "| "), black},
        {QString::fromStdString(description.methodsLine), description.alert ? ui::colour::errorRed : black}};
    if (!description.notesLine.empty()) {
        runs.push_back({QString::fromStdString(" " + description.notesLine), black});
    }
    // The notes are left out of the measurement, so long notes cannot raise the line limit; they
    // get the room left on the allowed lines and end in an ellipsis. The copy has to be made
    // before the runs are moved into the detail block.
    parts_.measure->setRuns({runs[0], runs[1]});
    parts_.detail->setRuns(std::move(runs));
    // The width stays when only the text changes: no resize brings the line
    // limit up to the new text. A card not yet on screen is fitted when it
    // is laid out.
    if (parts_.detail->isVisible()) fitSummaryLines(parts_.detail, parts_.measure, parts_.detail->width());
}

QWidget* HomeScreen::homeGraphic(const std::string& icon, const std::string& caption, std::function<void()> action,
                                 const std::string& label, bool enabled, bool prominent) {
    auto* tile = new QWidget();
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* button = new HomeTileButton(icon, prominent);
    button->setEnabled(enabled);
    ui::setAccessibleText(button, QString::fromStdString(caption));
    // The caption as the tile shows it when clicked: the inspection tile's follows the current record.
    QObject::connect(button, &QPushButton::clicked, button, [this, button, action = std::move(action)] {
        // An empty action makes the tile do nothing, where calling an empty std::function would
        // throw.
        if (action) context_.start(button->accessibleName(), action);
    });
    layout->addWidget(button);
    if (!label.empty()) {
        auto* text = blackText(QString::fromStdString(label), false);
        text->setAlignment(Qt::AlignHCenter);
        layout->addWidget(text);
    }
    return tile;
}

QWidget* HomeScreen::homeIntegrityIndicator() {
    auto* button = new QPushButton();
    button->setMinimumSize(ui::kTouchMinimum, ui::kTouchMinimum);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setStyleSheet(
        QStringLiteral("QPushButton, QPushButton:hover, QPushButton:pressed, QPushButton:disabled"
                       " { background-color: transparent; border: none;"
                       " padding: 0px 0px 0px 8px; }"));
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(8, 0, 0, 0);
    auto* dot = new QFrame();
    dot->setFixedSize(10, 10);
    // The dot covers part of the button; letting the mouse through means a press on it still
    // counts as a press on the larger touch area.
    dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    dot->setObjectName(QStringLiteral("integrityDot"));
    layout->addWidget(dot, 0, Qt::AlignLeft | Qt::AlignVCenter);

    auto* message = new ui::TextBlock(QString());
    message->setWrapping(true);
    message->setMaximumWidth(260);
    auto* flyout = new ui::Flyout(button);  // a popup window of its own, gone with the button
    flyout->setContent(message);
    integrityFlyout = flyout;
    integrityIndicator_ = button;
    integrityDot_ = dot;
    integrityMessage_ = message;
    // Works only once the three pointers above are set. The check's result may arrive before or
    // after this build: an earlier one is already in integrityText and is shown here, a later one
    // is shown by the next call.
    showIntegrityText();

    auto* timer = new QTimer(button);
    timer->setInterval(7000);
    integrityTimer = timer;
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
        // The timer repeats by default; stopping it here makes each click close the flyout once.
        timer->stop();
        if (integrityFlyout != nullptr) integrityFlyout->hideFlyout();
    });
    QObject::connect(button, &QPushButton::clicked, button, [this, button] {
        // Stopping before showing and starting afterwards gives each click the full 7 seconds:
        // clicked at 0 and again at 5, the flyout closes at 12, not at 7.
        if (integrityTimer != nullptr) integrityTimer->stop();
        if (integrityFlyout != nullptr) integrityFlyout->showAt(button);
        if (integrityTimer != nullptr) integrityTimer->start();
    });
    return button;
}

void HomeScreen::showIntegrityText() {
    // May be called at any time, since the result does not depend on which screen is open. The
    // text is kept in integrityText and appears with the next build.
    if (integrityIndicator_ == nullptr || integrityDot_ == nullptr || integrityMessage_ == nullptr) return;
    integrityDot_->setStyleSheet(QStringLiteral("#integrityDot { background-color: %1; border-top-left-radius: 5px; }")
                                     .arg(ui::cssColour(integrityIsSound(integrityText) ? kSoundGreen : kFaultRed)));
    const QString text = QString::fromStdString("Database integrity: " + integrityText);
    ui::setAccessibleText(integrityIndicator_, text);
    integrityMessage_->setText(text);
}

QWidget* HomeScreen::recordSummary(bool withRecord) {
    auto* card = new QFrame();
    card->setObjectName(QStringLiteral("recordSummary"));
    card->setAccessibleName(QStringLiteral("Record summary"));
    card->setStyleSheet(QStringLiteral("#recordSummary { background-color: white; border: 1px solid black; }"));
    auto* outer = new QVBoxLayout(card);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(6);
    parts_.card = card;
    // The text pointers are cleared first, so a card without a record leaves them null.
    // presentRecord() reads the null detail pointer as the sign of that card.
    parts_.map = nullptr;
    parts_.locationText = nullptr;
    parts_.detail = nullptr;
    parts_.measure = nullptr;

    if (!withRecord) {
        outer->addWidget(blackText(QStringLiteral("No inspection records."), true));
        return card;
    }

    auto* top = new QWidget();
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* map = blackText(QString(), true);
    topLayout->addWidget(map, 1, Qt::AlignVCenter);
    ui::GraphicButton* remove =
        ui::graphicButton(assetsDirectory() / "trash_icon.svg", QStringLiteral("Delete record"), 32);
    remove->setFixedSize(ui::kTouchMinimum, ui::kTouchMinimum);
    ui::onClick(remove, [this] {
        if (!shown_.id) return;
        // Copies shown_ at the click, so the id, uuid, pole number and neighbour handed over all
        // belong to the record that was on the card then, even if another one is shown meanwhile.
        // The test above makes reading the id valid.
        context_.start(QStringLiteral("Delete record"), [this, shown = shown_] {
            return deleteRecord(context_, *shown.id, shown.uuid, shown.poleNumber, shown.neighbour);
        });
    });
    topLayout->addWidget(remove, 0);
    outer->addWidget(top);
    parts_.map = map;

    auto* location = new QFrame();
    location->setObjectName(QStringLiteral("recordLocation"));
    location->setStyleSheet(QStringLiteral("#recordLocation { border: none; border-top: 1px solid black; }"));
    auto* locationLayout = new QVBoxLayout(location);
    locationLayout->setContentsMargins(0, 6, 0, 0);
    QLabel* locationText = blackText(QString(), true);
    locationLayout->addWidget(locationText);
    outer->addWidget(location);
    parts_.locationText = locationText;

    auto* detail = new ui::TextBlock();
    detail->setObjectName(QStringLiteral("recordDetail"));
    detail->setColour(QColor(0, 0, 0));
    detail->setWrapping(true);
    detail->setLineHeight(kSummaryLineHeight);
    detail->setEllipsis(true);
    // A provisional limit of one line until the block has a width and fitSummaryLines() can set
    // the real one.
    detail->setMaxLines(1);
    outer->addWidget(detail);
    parts_.detail = detail;

    // Never shown: measures how many lines the pole line and the methods need.
    auto* measure = new ui::TextBlock(card);
    // It is a child of the card but in none of its layouts, so if visible it would be drawn over
    // the card's contents.
    measure->hide();
    measure->setWrapping(true);
    measure->setLineHeight(kSummaryLineHeight);
    parts_.measure = measure;
    // The raw pointers hold because both blocks belong to the same card and go with it. This
    // covers changes of width; presentRecord() covers changes of text at an unchanged width.
    ui::onSizeChanged(detail, [detail, measure](QSize size) { fitSummaryLines(detail, measure, size.width()); });
    return card;
}

void HomeScreen::openInspection() {
    Inspection& current = context_.inspection();
    // A header with errors ends here, before anything is created or saved, so sending the user to
    // the header screen leaves no new record behind.
    if (!validateHeader(current, false).empty()) {
        context_.navigation().header();
        return;
    }
    try {
        if (current.id == 0 || current.status == kStatusCompleted) {
            // A completed record serves as the template for its successor, while id 0 means there
            // is none to copy from. With id 12 and a completed status, createInspection() receives
            // 12; with id 0 it receives nothing; with id 12 in another status no record is created
            // and 12 is simply saved.
            const std::optional<std::int64_t> templateId =
                current.id != 0 ? std::optional<std::int64_t>(current.id) : std::nullopt;
            Inspection created = context_.database()->createInspection(templateId);
            // The weather hook is optional. It fills the new header in memory, and the save below
            // is what stores it.
            if (context_.navigation().newRecordWeather) {
                created.header.weather = context_.navigation().newRecordWeather(created.header);
            }
            // current refers to the context's own inspection, so this replaces it for the other
            // screens too. It comes after the calls that can throw.
            current = std::move(created);
        }
        // If saving does not succeed, the user stays on the home screen with the inspection still
        // current.
        if (context_.saveInspection()) {
            context_.navigation().pole();
        }
    } catch (const std::exception& failure) {
        // A failed creation leaves the current record as it was.
        context_.reportFailure("Cannot create inspection", failure.what());
    }
}

void HomeScreen::editRecord(std::optional<std::int64_t> id) {
    // There is no id when the card has no record or the page has been left.
    if (!id) return;
    if (context_.busy()) {
        context_.reportFailure("Please wait", "Wait for the current GPS or camera operation to finish.");
        return;
    }
    try {
        context_.inspection() = context_.database()->loadInspection(*id);
        // Done after the load, so a record that cannot be loaded leaves both the current
        // inspection and its drawing in place.
        context_.setDrawing(nullptr);
        context_.navigation().pole();
    } catch (const std::exception& failure) {
        context_.reportFailure("Cannot open record", failure.what());
    }
}

}  // namespace pole::screens
