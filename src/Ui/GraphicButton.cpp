/*
 * Draws a button as a bare picture whose size follows the button's width, and offers small helpers
 * for captions and clicks. loadPicture reads the file and records its aspect ratio, and fitPicture
 * derives the icon size from that ratio, so they must run in this order. A resize runs only
 * fitPicture, so the file is not read again.
 */
#include "Ui/GraphicButton.h"

#include "Ui/Accessibility.h"
#include "Ui/Caption.h"
#include "Ui/Icons.h"
#include "Ui/Style.h"
#include "Ui/Validity.h"

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pole::ui {
namespace {

constexpr int kSmallestPicture = 24;
// Pictures are drawn this much larger than asked, so that they stay sharp on
// scaled displays.
constexpr qreal kPictureScale = 3.0;

// The states are listed one by one so that a hover, pressed or disabled rule from a wider style
// sheet does not bring a plate back.
QString transparentButtonSheet() {
    return QStringLiteral(
        "QPushButton, QPushButton:hover, QPushButton:pressed, QPushButton:disabled"
        " { background-color: transparent; border: none; padding: 0px; margin: 0px; }");
}

}  // namespace

GraphicButton::GraphicButton(const std::filesystem::path& iconFile, const QString& caption, double size,
                             QWidget* parent)
    : QPushButton(parent), iconFile_(iconFile), size_(std::max(1, static_cast<int>(std::lround(size)))) {
    // No explicit minimum height: it would let layouts squeeze the button below
    // its picture. The size hints keep it a touch target, however small its picture.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFlat(true);
    // Otherwise a push button inside a dialog can become the one that Enter presses.
    setAutoDefault(false);
    setStyleSheet(transparentButtonSheet());
    setCursor(Qt::PointingHandCursor);
    setAccessibleText(this, caption);
    loadPicture();
    fitPicture(size_);
}

void GraphicButton::setIconFile(const std::filesystem::path& iconFile) {
    iconFile_ = iconFile;
    loadPicture();
    fitPicture(width() > 0 ? width() : size_);
}

void GraphicButton::loadPicture() {
    // Cleared first, so that an empty path or a failed load does not leave the previous picture
    // showing.
    setIcon(QIcon());
    if (iconFile_.empty()) return;
    if (auto pixmap = loadIconPixmap(iconFile_, QSize(size_, size_), kPictureScale)) {
        const QSizeF shown = pixmap->deviceIndependentSize();
        // Width over height: 96 by 48 gives 2.0. The check avoids dividing by a zero height.
        aspect_ = shown.height() > 0 ? shown.width() / shown.height() : 1.0;
        setIcon(QIcon(*pixmap));
    }
}

// With size_ 100 and an aspect of 1.5 the hint is 150 by 100, as long as kTouchMinimum is no
// larger than that.
QSize GraphicButton::sizeHint() const {
    return QSize(std::max(kTouchMinimum, static_cast<int>(std::lround(size_ * aspect_))),
                 std::max(size_, kTouchMinimum));
}

QSize GraphicButton::minimumSizeHint() const { return QSize(kTouchMinimum, kTouchMinimum); }

void GraphicButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    fitPicture(event->size().width());
}

// The floor is applied last and so wins over both limits. With size_ 80, a width of 60 gives a
// height of 60, a width of 200 gives 80 and a width of 10 gives 24.
void GraphicButton::fitPicture(int width) {
    const int height = std::max(kSmallestPicture, std::min(width, size_));
    setIconSize(QSize(static_cast<int>(std::lround(height * aspect_)), height));
}

GraphicButton* graphicButton(const std::filesystem::path& iconFile, const QString& caption, double size) {
    return new GraphicButton(iconFile, caption, size);
}

QWidget* iconCaptionPanel(QWidget* icon, const QString& caption, bool emphasis) {
    auto* panel = new QWidget();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (icon != nullptr) {
        layout->addWidget(icon);
    }
    if (!caption.isEmpty()) {
        auto* text = new QLabel(caption);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        text->setAccessibleName(caption);
        setLabelEmphasis(text, emphasis);
        layout->addWidget(text);
    }
    return panel;
}

void setAutomationName(QAbstractButton* button, const QString& text) {
    button->setText(captionText(text));
    setAccessibleText(button, text);
}

void onClick(QAbstractButton* button, std::function<void()> action) {
    // The lambda takes no argument, so the checked state is dropped. Each call adds a connection:
    // calling this twice on a button runs both actions.
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

}  // namespace pole::ui
