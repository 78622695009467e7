#include "Screens/ScreenFrame.h"

#include "Platform/AppFolders.h"
#include "Ui/Accessibility.h"
#include "Ui/SizeChanged.h"
#include "Ui/Style.h"
#include "Ui/TabletRibbon.h"
#include "Ui/TouchStyle.h"
#include "Ui/VirtualKeyboard.h"
#include "Ui/WindowGeometry.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <string_view>

namespace pole::screens {
namespace {

// Paints the widget itself (not its children) in the colour. A style sheet rule
// by object name, since the application's style sheet overrides palettes.
void fillBackground(QWidget* widget, const QColor& colour) {
    if (widget == nullptr) {
        return;
    }
    if (widget->objectName().isEmpty()) {
        widget->setObjectName(QStringLiteral("area%1").arg(reinterpret_cast<quintptr>(widget), 0, 16));
    }
    widget->setAttribute(Qt::WA_StyledBackground);
    // Setting a style sheet polishes every widget below again, even when the
    // sheet is the one it has: the page changes often and keeps its colour.
    const QString sheet =
        QStringLiteral("#%1 { background-color: %2; }").arg(widget->objectName(), ui::cssColour(colour));
    if (widget->styleSheet() != sheet) {
        widget->setStyleSheet(sheet);
    }
}

QVBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Sections whose screens report in their own way: the status line stays hidden.
constexpr std::array<std::string_view, 7> kSectionsWithoutStatus{"HOME",  "FILE",      "SETTINGS",          "RECORDS",
                                                                 "NOTES", "TIMESHEET", "TIMESHEET - ADJUST"};

}  // namespace

ScreenFrame::ScreenFrame(QWidget* owner, const std::string& shownKey) : window(owner), screenKey(shownKey) {
    ui::useTouchStyle();
    ui::useAccessibleInterfaces();
    qApp->setStyleSheet(ui::applicationStyleSheet());

    auto* newPageHost = new QWidget();
    newPageHost->setObjectName(QStringLiteral("pageHost"));
    column(newPageHost, 16);
    pageHost = newPageHost;

    auto* newPagePanel = new QWidget(pageHost);
    newPagePanel->setObjectName(QStringLiteral("pagePanel"));
    column(newPagePanel, 12);
    pageHost->layout()->addWidget(newPagePanel);
    pagePanel = newPagePanel;

    auto* scroller = new QScrollArea();
    scroller->setObjectName(QStringLiteral("pageScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    auto* scrolled = new QWidget();
    scrolled->setObjectName(QStringLiteral("pageArea"));
    auto* scrolledLayout = new QHBoxLayout(scrolled);
    scrolledLayout->setContentsMargins(0, 0, 0, 0);
    scrolledLayout->addWidget(pageHost, 0, Qt::AlignLeft | Qt::AlignTop);
    scrolledLayout->addStretch(1);
    scroller->setWidget(scrolled);
    fillBackground(scrolled, ui::colour::page);
    pageScroller = scroller;
    ui::onSizeChanged(scroller, [this](QSize size) { onScrollerResized(size.width(), size.height()); });

    auto* newColumn = new QWidget();
    newColumn->setObjectName(QStringLiteral("contentColumn"));
    auto* columnLayout = column(newColumn, 0);
    columnLayout->setContentsMargins(24, 0, 0, 0);
    columnLayout->addWidget(scroller, 1);
    // The status line stays under the scrolled page rather than at its end, so
    // that a result or a failure is seen whatever the page's scroll position.
    auto* status = new QLabel(newColumn);
    status->setObjectName(QStringLiteral("statusText"));
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);
    status->setAccessibleName(QStringLiteral("Status"));
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status->setContentsMargins(0, 4, 24, 4);
    columnLayout->addWidget(status);
    statusText = status;
    // Not the status line: that one is hidden on the screens that report in
    // their own way, and this sentence must be seen on all of them.
    auto* closing = new QLabel(newColumn);
    closing->setObjectName(QStringLiteral("closingNotice"));
    closing->setTextFormat(Qt::PlainText);
    closing->setWordWrap(true);
    closing->setStyleSheet(QStringLiteral("color: black; font-weight: bold;"));
    closing->setContentsMargins(0, 4, 24, 4);
    // An alert: a screen reader speaks it as it appears, wherever the focus is.
    ui::setAccessibleRole(closing, QAccessible::AlertMessage);
    closing->hide();
    columnLayout->addWidget(closing);
    closingNotice = closing;
    contentColumn = newColumn;

    auto* grid = new QWidget();
    grid->setObjectName(QStringLiteral("layoutGrid"));
    auto* rows = column(grid, 0);

    auto* ribbonHost = new QWidget(grid);
    ribbonHost->setObjectName(QStringLiteral("ribbonHost"));
    fillBackground(ribbonHost, Qt::white);
    auto* ribbonLayout = column(ribbonHost, 0);
    // The menu bar stays hidden on handheld devices; its commands do nothing.
    ribbon = ui::tabletRibbon([](const std::string&) {});
    ribbon->setVisible(false);
    ribbonLayout->addWidget(ribbon);
    rows->addWidget(ribbonHost);

    auto* middle = new QWidget(grid);
    auto* centred = new QHBoxLayout(middle);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->setSpacing(0);
    centred->addStretch(1);
    centred->addWidget(contentColumn);
    centred->addStretch(1);
    rows->addWidget(middle, 1);
    fillBackground(grid, ui::colour::page);
    ui::onSizeChanged(grid, [this](QSize size) { onLayoutResized(size.width(), size.height()); });
    layoutGrid = grid;

    keyboard = std::make_unique<ui::VirtualKeyboard>(assetsDirectory() / "keyboard-dismiss.svg");
    rows->addWidget(keyboard->root());
    keyboard->watch(grid);

    applyScreenBackground();

    delete window->layout();
    auto* windowLayout = column(window, 0);
    windowLayout->addWidget(grid);
}

ScreenFrame::~ScreenFrame() = default;

void ScreenFrame::onLayoutResized(int width, int height) {
    if (contentColumn != nullptr) {
        contentColumn->setFixedWidth(static_cast<int>(ui::contentColumnWidth(width, height)));
    }
}

void ScreenFrame::onScrollerResized(int width, int height) {
    if (pageHost != nullptr) {
        pageHost->setFixedWidth(static_cast<int>(ui::pageHostWidth(width, screenKey)));
    }
    if (screenKey == "home" && fullHeightElement != nullptr) {
        fullHeightElement->setMinimumHeight(std::max(height, 0));
    }
}

void ScreenFrame::applyScreenBackground() {
    if (pageHost == nullptr || contentColumn == nullptr || pageScroller == nullptr) {
        return;
    }
    fillBackground(contentColumn, ui::colour::page);
    fillBackground(pageHost, ui::colour::page);
    fillBackground(pageScroller, ui::colour::page);
    fillBackground(pageScroller->viewport(), ui::colour::page);
    static_cast<QVBoxLayout*>(pageHost->layout())->setSpacing(16);
    if (ribbon != nullptr) {
        ribbon->setVisible(false);
    }
    pageScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (screenKey == "home") {
        contentColumn->layout()->setContentsMargins(10, 15, 24, 24);
    } else {
        contentColumn->layout()->setContentsMargins(24, 0, 0, 0);
    }
    pageHost->setFixedWidth(static_cast<int>(ui::pageHostWidth(pageScroller->width(), screenKey)));
}

void ScreenFrame::setSectionTitle(const std::string& section) {
    std::string shown = section;
    if (section == "Header Info") {
        shown = "HEADER";
    } else if (section == "ENTER POLE RECORD") {
        shown = "POLE INFO";
    }
    if (window != nullptr) {
        window->setWindowTitle(QString::fromStdString("Orlantic - " + shown));
    }
    refreshRibbon();
    if (statusText != nullptr) {
        const bool hidden = std::find(kSectionsWithoutStatus.begin(), kSectionsWithoutStatus.end(), section) !=
                            kSectionsWithoutStatus.end();
        statusText->setVisible(!hidden);
    }
}

void ScreenFrame::clearPage() {
    applyScreenBackground();
    if (keyboard != nullptr) {
        keyboard->hide();
    }
    fullHeightElement = nullptr;
    if (pagePanel != nullptr) {
        pagePanel->setContentsMargins(0, 0, 0, 0);
        auto* layout = static_cast<QVBoxLayout*>(pagePanel->layout());
        layout->setSpacing(12);
        // A handler of the page may be running: its widgets go when control
        // returns to the event loop, and are off the page already.
        const QList<QWidget*> children = pagePanel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            layout->removeWidget(child);
            child->hide();
            child->setParent(nullptr);
            child->deleteLater();
        }
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item;
        }
    }
    if (pageScroller != nullptr) {
        pageScroller->verticalScrollBar()->setValue(0);
    }
}

void ScreenFrame::refreshRibbon() {
    const auto [signedIn, syncDisabled] = syncState ? syncState() : std::pair{false, false};
    ui::updateRibbonItems(ribbon, screenKey, signedIn, syncDisabled);
}

void ScreenFrame::showClosingNotice(const std::string& text) {
    if (closingNotice == nullptr) return;
    const QString sentence = QString::fromStdString(text);
    closingNotice->setText(sentence);
    closingNotice->setAccessibleName(sentence);
    closingNotice->show();
    ui::announce(closingNotice);
}

void ScreenFrame::setStatus(const std::string& text) {
    if (statusText != nullptr) {
        statusText->setText(QString::fromStdString(text));
    }
}

}  // namespace pole::screens
