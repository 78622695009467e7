#include "Ui/ToggleSwitch.h"

#include "Ui/Accessibility.h"
#include "Ui/Style.h"

#include <QPainter>
#include <QPainterPath>

namespace pole::ui {
namespace {

constexpr int kTrackWidth = 52;
constexpr int kTrackHeight = 28;
constexpr int kGap = 12;

}  // namespace

ToggleSwitch::ToggleSwitch(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setAccessibleRole(this, QAccessible::CheckBox);
    setCheckable(true);
    setText(label);
    setAccessibleText(this, label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const {
    const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + kGap;
    return {std::max(kTouchMinimum, textWidth + kTrackWidth), std::max(kTouchMinimum, fontMetrics().height())};
}

QSize ToggleSwitch::minimumSizeHint() const { return sizeHint(); }

bool ToggleSwitch::hitButton(const QPoint& position) const { return rect().contains(position); }

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF track(width() - kTrackWidth, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    const QRect textArea(0, 0, std::max(0, width() - kTrackWidth - kGap), height());
    painter.setPen(isEnabled() ? colour::buttonForeground : QColor(120, 120, 120));
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textArea.width()));

    QColor fill = isChecked() ? colour::filledGreen : colour::buttonBackgroundPressed;
    if (isDown()) {
        fill = fill.darker(115);
    } else if (underMouse()) {
        fill = fill.lighter(110);
    }
    if (!isEnabled()) {
        fill = colour::buttonBackground;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);

    const qreal knob = kTrackHeight - 6;
    const qreal knobX = isChecked() ? track.right() - 3 - knob : track.left() + 3;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(knobX, track.top() + 3, knob, knob));

    if (hasFocus()) {
        painter.setPen(QPen(colour::buttonForeground, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), kTrackHeight / 2.0 + 2, kTrackHeight / 2.0 + 2);
    }
}

}  // namespace pole::ui
