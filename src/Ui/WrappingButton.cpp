#include "Ui/WrappingButton.h"

#include "Ui/Style.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace pole::ui {

WrappingButton::WrappingButton(const QString& caption, QMargins padding, QWidget* parent) : QPushButton(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    plate_ = new QFrame();
    plate_->setObjectName(QStringLiteral("plate"));
    plate_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* inner = new QVBoxLayout(plate_);
    inner->setContentsMargins(padding);
    caption_ = new QLabel();
    caption_->setTextFormat(Qt::PlainText);
    caption_->setWordWrap(true);
    caption_->setAlignment(Qt::AlignCenter);
    inner->addWidget(caption_);
    outer->addWidget(plate_);
    setCaption(caption);
}

void WrappingButton::setCaption(const QString& caption) {
    caption_->setText(caption);
    updateGeometry();
}

QString WrappingButton::caption() const { return caption_->text(); }

void WrappingButton::setColours(const QColor& background, const QColor& foreground) {
    setStyleSheet(fixedButtonStyleSheet(background, foreground, QStringLiteral("border: none; padding: 0px;")));
    plate_->setStyleSheet(QStringLiteral("#plate { background-color: %1; }").arg(cssColour(background)));
    caption_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: transparent; }").arg(cssColour(foreground)));
}

QSize WrappingButton::sizeHint() const {
    const QSize content = layout()->sizeHint();
    return {content.width(), std::max(content.height(), minimumHeight())};
}

QSize WrappingButton::minimumSizeHint() const {
    return {0, std::max(layout()->minimumSize().height(), minimumHeight())};
}

bool WrappingButton::hasHeightForWidth() const { return true; }

int WrappingButton::heightForWidth(int width) const {
    return std::max(layout()->totalHeightForWidth(width), minimumHeight());
}

}  // namespace pole::ui
