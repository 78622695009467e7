#pragma once

#include <QColor>
#include <QMargins>
#include <QPushButton>
#include <QString>

class QFrame;
class QLabel;

namespace pole::ui {

// A push button whose content is a plate holding a wrapping, centred caption,
// so that a long caption takes more lines instead of being cut. The button is as
// tall as the wrapped caption needs at its width. To screen readers the caption
// is the button's own value and text (not a label inside it); a button with a
// menu is a drop-down.
class WrappingButton : public QPushButton {
    Q_OBJECT

public:
    explicit WrappingButton(const QString& caption, QMargins padding = {}, QWidget* parent = nullptr);

    void setCaption(const QString& caption);
    QString caption() const;
    QFrame* plate() const { return plate_; }
    QLabel* captionLabel() const { return caption_; }

    // Fills the button and its plate with the background and draws the caption
    // in the foreground, also while hovered and pressed.
    void setColours(const QColor& background, const QColor& foreground);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    QFrame* plate_ = nullptr;
    QLabel* caption_ = nullptr;
};

}  // namespace pole::ui
