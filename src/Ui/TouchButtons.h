#pragma once

#include <QCheckBox>
#include <QRadioButton>

namespace pole::ui {

// A check box that a tap anywhere on it ticks, not only on its small square and
// text, and that screen readers see at that size. Build every check box as one.
class TouchCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit TouchCheckBox(const QString& text = {}, QWidget* parent = nullptr);

protected:
    bool hitButton(const QPoint& position) const override;
};

// The same for a radio button.
class TouchRadioButton : public QRadioButton {
    Q_OBJECT

public:
    explicit TouchRadioButton(const QString& text = {}, QWidget* parent = nullptr);

protected:
    bool hitButton(const QPoint& position) const override;
};

}  // namespace pole::ui
