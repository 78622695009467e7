#pragma once

#include <QAbstractButton>

namespace pole::ui {

// An on/off switch with its label on the left; checked means on. Tapping anywhere
// on it flips it and emits toggled. It is at least kTouchMinimum high; screen
// readers see a check box with the action that flips it, as a tap does.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(const QString& label, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

}  // namespace pole::ui
