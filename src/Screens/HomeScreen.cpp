#include "Screens/HomeScreen.h"

#include "Configuration/CompanyBranding.h"
#include "Core/HeaderValidation.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Inspection/HomeScreenModel.h"
#include "Inspection/RecordCursor.h"
#include "Inspection/RecordDescription.h"
#include "Platform/AppFolders.h"
#include "Screens/RecordMaintenance.h"
#include "Screens/ScreenContext.h"
#include "Ui/Accessibility.h"
#include "Ui/Columns.h"
#include "Ui/Flyout.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/Icons.h"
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
    HomeTileButton(const fs::path& icon, bool prominent) : prominent_(prominent) {
        setMinimumSize(0, 0);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFlat(true);
        setAutoDefault(false);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(
            QStringLiteral("QPushButton, QPushButton:hover, QPushButton:pressed, QPushButton:disabled"
                           " { background-color: transparent; border: none; padding: 0px; margin: 0px; }"));
        const int largest = prominent ? 96 : 88;
        if (auto picture = ui::loadIconPixmap(icon, QSize(largest, largest), 3.0)) {
            setIcon(QIcon(*picture));
        }
        const int height = prominent ? 84 : 80;
        setIconSize(QSize(height, height));
        setFixedHeight(height);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QPushButton::resizeEvent(event);
        const int height = static_cast<int>(std::lround(homeTilePictureHeight(event->size().width(), prominent_)));
        if (iconSize().height() != height) {
            setIconSize(QSize(height, height));
            setFixedHeight(height);
        }
    }

private:
    bool prominent_;
};

QLabel* blackText(const QString& text, bool wrap) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setStyleSheet(QStringLiteral("color: black;"));
    label->setAccessibleName(text);
    return label;
}

// Three tiles in equal columns, 8 apart.
QWidget* tileRow(std::initializer_list<QWidget*> tiles) {
    auto* row = new QWidget();
    for (QWidget* tile : tiles) {
        ui::appendToPanel(row, tile);
    }
    ui::Grid* grid = ui::stack(row, {1, 1, 1}, 8);
    delete row;
    return grid;
}

struct Branding {
    fs::path logo;
    std::string name = "Haldrin";
};

Branding homeBranding(const fs::path& assets) {
    Branding branding;
    branding.logo = assets / "haldrinLogo_Color.png";
    try {
        const fs::path file = loadReportBranding();
        if (!file.empty() && fs::exists(file)) {
            const CompanyInfo info = readCompanyBranding(file);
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
    context_.onLeavePage([this](const std::string&) { pageLeft(); });
}

void HomeScreen::pageLeft() {
    if (integrityTimer != nullptr) {
        integrityTimer->stop();
    }
    if (integrityFlyout != nullptr) {
        integrityFlyout->hideFlyout();
    }
    integrityTimer = nullptr;
    integrityFlyout = nullptr;
}

void HomeScreen::show(std::optional<std::int64_t> recordId) {
    const DeviceSettings& settings = context_.settings;
    if (settings.Mode != "Tablet") {
        context_.setScreen("home", "HOME");
    }
    context_.leavePage();
    ScreenFrame& frame = *context_.frame;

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
    const auto fitLogo = [logo, logoPicture](int rowWidth) {
        const int width = static_cast<int>(homeLogoWidth(rowWidth));
        if (logoPicture.isNull() || width <= 0) {
            logo->clear();
            logo->setFixedSize(std::max(width, 0), 0);
            return;
        }
        const QSize size = logoPicture.size().scaled(width, 90, Qt::KeepAspectRatio);
        const qreal ratio = logo->devicePixelRatioF();
        QPixmap shown = logoPicture.scaled(size * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        shown.setDevicePixelRatio(ratio);
        logo->setPixmap(shown);
        logo->setFixedSize(size);
    };
    fitLogo(frame.pageHost != nullptr ? frame.pageHost->width() : 0);
    headerLayout->addWidget(logo, 0, 0, Qt::AlignLeft | Qt::AlignTop);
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
    subtitle->setFixedSize(subtitle->sizeHint());
    auto* subtitleBox = new ui::ScaleToFit(subtitle);
    subtitleBox->setMaximumWidth(subtitle->width());
    auto* subtitleRow = new QWidget();
    auto* subtitleLayout = new QHBoxLayout(subtitleRow);
    subtitleLayout->setContentsMargins(0, 0, 0, 0);
    subtitleLayout->addStretch(1);
    subtitleLayout->addWidget(subtitleBox, 1000);
    subtitleLayout->addStretch(1);

    // Without an open database (the frame alone) there are no records. The
    // cursor holds the shown record and the ids beside it, never every record
    // with its photographs.
    const Inspection& current = context_.inspection;
    const RecordCursor cursor = context_.database != nullptr
                                    ? RecordCursor(context_.database->recordPlace(recordId.value_or(current.id)))
                                    : RecordCursor({}, 0);
    const HomeScreenModel model = homeScreenModel(current, cursor, settings);

    QWidget* inspectionTile = homeGraphic(
        "new.png", model.inspectionCaption, [this] { openInspection(); }, "", true, true);
    inspectionTile->setVisible(model.inspectionShown);

    auto* count = blackText(QString::fromStdString(model.countText), false);
    count->setObjectName(QStringLiteral("recordCount"));

    QWidget* card = recordSummary(cursor.current(), model.neighbour);
    auto* cardSpace = new QWidget();  // the card keeps 16 above it
    auto* cardLayout = new QVBoxLayout(cardSpace);
    cardLayout->setContentsMargins(0, 16, 0, 0);
    cardLayout->addWidget(card);

    const std::optional<std::int64_t> previousId = cursor.previous();
    const std::optional<std::int64_t> nextId = cursor.next();
    const std::optional<std::int64_t> shownId =
        cursor.current() != nullptr ? std::optional<std::int64_t>(cursor.current()->id) : std::nullopt;
    QWidget* previous = homeGraphic(
        model.previousIcon, "Previous record",
        [this, previousId] {
            if (previousId) context_.navigation.home(previousId);
        },
        "PREV", model.previousEnabled, false);
    QWidget* edit = homeGraphic(
        model.editIcon, "Edit record", [this, shownId] { editRecord(shownId); }, "EDIT", model.editEnabled, false);
    edit->setVisible(model.editEnabled);
    QWidget* next = homeGraphic(
        model.nextIcon, "Next record",
        [this, nextId] {
            if (nextId) context_.navigation.home(nextId);
        },
        "NEXT", model.nextEnabled, false);
    QWidget* navigation = tileRow({previous, edit, next});
    navigation->setObjectName(QStringLiteral("recordNavigation"));

    QWidget* screens = tileRow({
        homeGraphic(
            model.headerIcon, "Header information", [this] { context_.navigation.header(); }, "HEADER", true, false),
        homeGraphic(
            "file.png", "File", [this] { context_.navigation.files(); }, "FILE", true, false),
        homeGraphic(
            model.settingsIcon, "Settings", [this] { context_.navigation.settings(); }, "SETTINGS", true, false),
    });

    QWidget* exit = homeGraphic(
        "exit.png", "Exit",
        [this] {
            if (QWidget* window = context_.window()) window->close();
        },
        "", true, true);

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
    columnLayout->addStretch(1);

    auto* layout = new QWidget();
    layout->setObjectName(QStringLiteral("homeLayout"));
    auto* homeGrid = new QGridLayout(layout);
    homeGrid->setContentsMargins(0, 0, 0, 0);
    homeGrid->addWidget(column, 0, 0);
    const int visible = frame.pageScroller != nullptr ? frame.pageScroller->viewport()->height() : 0;
    layout->setMinimumHeight(std::max(visible, 0));
    frame.fullHeightElement = layout;
    ui::appendToPanel(frame.pagePanel, layout);
}

QWidget* HomeScreen::homeGraphic(const std::string& icon, const std::string& caption, std::function<void()> action,
                                 const std::string& label, bool enabled, bool prominent) {
    auto* tile = new QWidget();
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* button =
        new HomeTileButton(assetsDirectory() / "icons" / "handheld" / "homescreen" / "optimized" / icon, prominent);
    button->setProperty("iconFile", QString::fromStdString(icon));
    button->setEnabled(enabled);
    const QString title = QString::fromStdString(caption);
    ui::setAccessibleText(button, title);
    QObject::connect(button, &QPushButton::clicked, button, [this, title, action = std::move(action)] {
        if (action) context_.start(title, action);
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
    showIntegrityText();

    auto* timer = new QTimer(button);
    timer->setInterval(7000);
    integrityTimer = timer;
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
        timer->stop();
        if (integrityFlyout != nullptr) integrityFlyout->hideFlyout();
    });
    QObject::connect(button, &QPushButton::clicked, button, [this, button] {
        if (integrityTimer != nullptr) integrityTimer->stop();
        if (integrityFlyout != nullptr) integrityFlyout->showAt(button);
        if (integrityTimer != nullptr) integrityTimer->start();
    });
    return button;
}

void HomeScreen::showIntegrityText() {
    if (integrityIndicator_ == nullptr || integrityDot_ == nullptr || integrityMessage_ == nullptr) return;
    integrityDot_->setStyleSheet(QStringLiteral("#integrityDot { background-color: %1; border-top-left-radius: 5px; }")
                                     .arg(ui::cssColour(integrityIsSound(integrityText) ? kSoundGreen : kFaultRed)));
    const QString text = QString::fromStdString("Database integrity: " + integrityText);
    ui::setAccessibleText(integrityIndicator_, text);
    integrityMessage_->setText(text);
}

QWidget* HomeScreen::recordSummary(const Inspection* record, std::optional<std::int64_t> neighbour) {
    auto* card = new QFrame();
    card->setObjectName(QStringLiteral("recordSummary"));
    card->setAccessibleName(QStringLiteral("Record summary"));
    card->setStyleSheet(QStringLiteral("#recordSummary { background-color: white; border: 1px solid black; }"));
    auto* outer = new QVBoxLayout(card);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(6);

    if (record == nullptr) {
        outer->addWidget(blackText(QStringLiteral("No inspection records."), true));
        return card;
    }
    const RecordDescription description = recordDescription(*record);

    auto* top = new QWidget();
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* map = blackText(QString::fromStdString(description.mapLine), true);
    topLayout->addWidget(map, 1, Qt::AlignVCenter);
    ui::GraphicButton* remove =
        ui::graphicButton(assetsDirectory() / "trash_icon.svg", QStringLiteral("Delete record"), 32);
    remove->setFixedSize(ui::kTouchMinimum, ui::kTouchMinimum);
    const std::int64_t id = record->id;
    const std::string uuid = record->uuid;
    const std::string poleNumber = record->poleNumber;
    ui::onClick(remove, [this, id, uuid, poleNumber, neighbour] {
        context_.start(QStringLiteral("Delete record"), [this, id, uuid, poleNumber, neighbour] {
            return deleteRecord(context_, id, uuid, poleNumber, neighbour);
        });
    });
    topLayout->addWidget(remove, 0);
    outer->addWidget(top);

    auto* location = new QFrame();
    location->setObjectName(QStringLiteral("recordLocation"));
    location->setStyleSheet(QStringLiteral("#recordLocation { border: none; border-top: 1px solid black; }"));
    auto* locationLayout = new QVBoxLayout(location);
    locationLayout->setContentsMargins(0, 6, 0, 0);
    locationLayout->addWidget(blackText(QString::fromStdString(description.locationLine), true));
    outer->addWidget(location);

    const QColor black(0, 0, 0);
    std::vector<ui::TextRun> runs{
        {QString::fromStdString(description.poleLine + "| "), black},
        {QString::fromStdString(description.methodsLine), description.alert ? ui::colour::errorRed : black}};
    if (!description.notesLine.empty()) {
        runs.push_back({QString::fromStdString(" " + description.notesLine), black});
    }
    auto* detail = new ui::TextBlock();
    detail->setObjectName(QStringLiteral("recordDetail"));
    detail->setColour(black);
    detail->setWrapping(true);
    detail->setLineHeight(kSummaryLineHeight);
    detail->setEllipsis(true);
    detail->setMaxLines(1);
    detail->setRuns(runs);
    outer->addWidget(detail);

    // Never shown: measures how many lines the pole line and the methods need.
    auto* measure = new ui::TextBlock(card);
    measure->hide();
    measure->setWrapping(true);
    measure->setLineHeight(kSummaryLineHeight);
    measure->setRuns({runs[0], runs[1]});
    ui::onSizeChanged(detail, [detail, measure](QSize size) {
        if (size.width() <= 0) return;
        measure->setFont(detail->font());
        detail->setMaxLines(summaryLineLimit(measure->heightForWidth(size.width())));
    });
    return card;
}

void HomeScreen::openInspection() {
    Inspection& current = context_.inspection;
    if (!validateHeader(current, false).empty()) {
        context_.navigation.header();
        return;
    }
    try {
        if (current.id == 0 || current.status == kStatusCompleted) {
            const std::optional<std::int64_t> templateId =
                current.id != 0 ? std::optional<std::int64_t>(current.id) : std::nullopt;
            current = context_.database->createInspection(templateId);
        }
        if (context_.saveInspection()) {
            context_.navigation.pole();
        }
    } catch (const std::exception& failure) {
        // A failed creation leaves the current record as it was.
        context_.reportFailure("Cannot create inspection", failure.what());
    }
}

void HomeScreen::editRecord(std::optional<std::int64_t> id) {
    if (!id) return;
    if (context_.busy) {
        context_.reportFailure("Please wait", "Wait for the current GPS or camera operation to finish.");
        return;
    }
    try {
        context_.inspection = context_.database->loadInspection(*id);
        context_.drawing.reset();
        context_.navigation.pole();
    } catch (const std::exception& failure) {
        context_.reportFailure("Cannot open record", failure.what());
    }
}

}  // namespace pole::screens
