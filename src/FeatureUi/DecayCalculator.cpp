#include "FeatureUi/DecayCalculator.h"

#include "Ui/Caption.h"
#include "Ui/Grid.h"
#include "Ui/OpenDocument.h"
#include "Ui/Style.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace pole::ui {
namespace {

const QColor kGreen(0x10, 0x7C, 0x41);
const QColor kBlue(0x00, 0x67, 0xC0);
const QColor kMessage(0xAA, 0x23, 0x00);
const QColor kDisabledText(0x8A, 0x8F, 0x96);

// Every button has the same padding; a coloured one keeps its colour while
// hovered or pressed, and looks like any disabled button when disabled.
QString buttonStyle(DecayCalculator::Color color) {
    const QString padding = QStringLiteral("padding: 8px 6px;");
    if (color == DecayCalculator::Color::Default) return QStringLiteral("QPushButton { %1 }").arg(padding);
    const QColor& fill = color == DecayCalculator::Color::Green ? kGreen : kBlue;
    return fixedButtonStyleSheet(fill, Qt::white,
                                 QStringLiteral("%1 border: 1px solid %2;").arg(padding, cssColour(fill))) +
           QStringLiteral("QPushButton:disabled { background-color: %1; color: %2; border-color: %1; }")
               .arg(cssColour(colour::buttonBackground), cssColour(kDisabledText));
}

// A scroll area as tall as its page, up to its maximum height, so that the
// dialog fits each page and scrolls only a page that does not fit.
class PageScroller : public QScrollArea {
public:
    QSize sizeHint() const override { return fitted(QScrollArea::sizeHint()); }
    QSize minimumSizeHint() const override { return fitted(QScrollArea::minimumSizeHint()); }

private:
    QSize fitted(QSize base) const {
        QWidget* page = widget();
        if (page == nullptr) return base;
        const int width = std::max(1, viewport()->width());
        const int height = page->hasHeightForWidth() ? page->heightForWidth(width) : page->sizeHint().height();
        return {base.width(), std::min(height + 2 * frameWidth(), maximumHeight())};
    }
};

QVBoxLayout* columnLayout(QWidget* panel, int spacing) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Removes every child of the panel; the button that was just pressed is
// among them, so they go once the press has been handled.
void emptyPanel(QWidget* panel) {
    if (panel == nullptr) return;
    QLayout* layout = panel->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace

DecayCalculator::DecayCalculator(QWidget* root, std::filesystem::path referenceDocument, int original,
                                 decay::DecayReferenceSet references, CommitCallback onCommit,
                                 DocumentOpener openDocument)
    : root_(root),
      referenceDocument_(std::move(referenceDocument)),
      session_(initDecaySession(original, std::move(references))),
      onCommit_(std::move(onCommit)),
      openDocument_(std::move(openDocument)),
      contentDialog_(new ContentDialog(root)) {}

DecayCalculator::~DecayCalculator() {
    // Its buttons act on this object.
    delete contentDialog_.data();
}

ContentDialog* DecayCalculator::dialog() {
    const QSize size = root_ != nullptr ? root_->size() : QSize(390, 844);
    const int width = size.width();
    const int height = size.height();

    contentDialog_->setTitle(QStringLiteral("Circumference Calculator"));
    contentDialog_->setMinimumWidth(0);
    contentDialog_->setMaximumWidth(std::max(width - 24, 200));
    contentDialog_->setMaximumHeight(std::max(height - 12, 0));
    contentDialog_->resize(std::max(width - 32, 200), contentDialog_->height());
    contentDialog_->setCloseButtonText(QStringLiteral("Dismiss"));
    contentDialog_->onCloseClick([this](bool&) { session_.dismiss(); });

    auto* scroller = new PageScroller();
    scroller->setMaximumHeight(std::max(height - 220, 80));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scrollViewer_ = scroller;

    auto* outer = new QWidget();
    QVBoxLayout* outerLayout = columnLayout(outer, 8);
    contentPanel_ = new QWidget();
    columnLayout(contentPanel_, 10);
    footerPanel_ = new QWidget();
    columnLayout(footerPanel_, 8);
    outerLayout->addWidget(contentPanel_);
    outerLayout->addWidget(footerPanel_);
    outerLayout->addStretch(1);
    scroller->setWidget(outer);
    contentDialog_->setContent(scroller);

    refresh();
    return contentDialog_;
}

QPushButton* DecayCalculator::button(const QString& text, std::function<void()> action, Color color, bool enabled) {
    auto* control = new QPushButton(captionText(text));
    control->setAccessibleName(text);
    control->setAutoDefault(false);
    control->setMinimumWidth(0);
    control->setMinimumHeight(kTouchMinimum);
    // Rows share their width equally, whatever the captions.
    control->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    control->setStyleSheet(buttonStyle(color));
    control->setEnabled(enabled);
    QObject::connect(control, &QPushButton::clicked, control, [this, action = std::move(action)] {
        if (action) action();
        refresh();
    });
    return control;
}

QLabel* DecayCalculator::label(const QString& text, int fontSize) {
    auto* block = new QLabel(text);
    block->setTextFormat(Qt::PlainText);
    block->setWordWrap(true);
    QFont font = block->font();
    font.setPixelSize(fontSize);
    block->setFont(font);
    contentPanel_->layout()->addWidget(block);
    return block;
}

QWidget* DecayCalculator::grid(QWidget* panel, const QList<QWidget*>& elements) {
    auto* row = new Grid();
    row->setSpacing(0, 8);
    row->defineColumns(std::vector<double>(static_cast<std::size_t>(elements.size()), 1.0));
    for (int column = 0; column < elements.size(); ++column) row->append(elements[column], 0, column);
    panel->layout()->addWidget(row);
    return row;
}

QPushButton* DecayCalculator::back() {
    return button(
        QStringLiteral("BACK"), [this] { session_.goBack(); }, Color::Default, true);
}

void DecayCalculator::refresh() {
    emptyPanel(contentPanel_);
    emptyPanel(footerPanel_);
    if (contentPanel_ == nullptr || footerPanel_ == nullptr) return;
    if (scrollViewer_ != nullptr) scrollViewer_->verticalScrollBar()->setValue(0);

    if (!session_.message.empty()) {
        QLabel* message = label(QString::fromStdString(session_.message), 14);
        QPalette palette = message->palette();
        palette.setColor(QPalette::WindowText, kMessage);
        message->setPalette(palette);
    }
    switch (session_.state) {
        case CalculatorState::Summary:
            summary();
            break;
        case CalculatorState::Types:
            types();
            break;
        case CalculatorState::Editor:
            editor();
            break;
        case CalculatorState::Values:
            values();
            break;
        case CalculatorState::Keypad:
            keypad();
            break;
        case CalculatorState::Closed:
            break;
    }
    fitDialog();
}

// The dialog takes the height of the new page, within its maximum.
void DecayCalculator::fitDialog() {
    if (scrollViewer_ != nullptr) scrollViewer_->updateGeometry();
    if (contentDialog_ == nullptr) return;
    const QPointer<ContentDialog> dialog = contentDialog_;
    if (!dialog->isVisible()) {
        // The first page is built before the dialog is shown: it is fitted once
        // the dialog is on screen and has placed itself in its window.
        QTimer::singleShot(0, dialog, [this, dialog] {
            if (dialog != nullptr && dialog->isVisible()) fitDialog();
        });
        return;
    }
    QTimer::singleShot(0, dialog, [dialog] {
        QLayout* layout = dialog != nullptr ? dialog->layout() : nullptr;
        if (layout == nullptr) return;
        layout->activate();
        const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(dialog->width())
                                                       : layout->totalSizeHint().height();
        dialog->resize(dialog->width(), std::min(needed, dialog->maximumHeight()));
    });
}

void DecayCalculator::commit() {
    if (!session_.commit(onCommit_)) return;
    committed_ = true;
    if (contentDialog_ != nullptr) contentDialog_->hide();
}

void DecayCalculator::openReference() {
    const bool opened = openDocument_ ? openDocument_(referenceDocument_) : openDocument(referenceDocument_);
    if (!opened) session_.message = "PDF could not be opened. Check the local file and default PDF viewer.";
}

}  // namespace pole::ui
