#include "Ui/ScaleToFit.h"

#include <QPainter>

#include <algorithm>

namespace pole::ui {

ScaleToFit::ScaleToFit(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    if (content != nullptr) {
        content->setParent(this);
        content->setAttribute(Qt::WA_DontShowOnScreen);
        content->hide();
        if (content->size() != content->sizeHint() && content->sizeHint().isValid()) {
            content->resize(content->sizeHint());
        }
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize ScaleToFit::contentSize() const { return content_ != nullptr ? content_->size() : QSize(); }

double ScaleToFit::scale() const {
    const QSize natural = contentSize();
    if (natural.isEmpty()) {
        return 0.0;
    }
    return std::min(static_cast<double>(width()) / natural.width(), static_cast<double>(height()) / natural.height());
}

QSize ScaleToFit::sizeHint() const {
    const QSize natural = contentSize();
    return natural.isEmpty() ? QSize(0, 0) : natural.boundedTo(maximumSize());
}

bool ScaleToFit::hasHeightForWidth() const { return !contentSize().isEmpty(); }

int ScaleToFit::heightForWidth(int width) const {
    const QSize natural = contentSize();
    if (natural.isEmpty()) {
        return 0;
    }
    const int height = static_cast<int>(static_cast<double>(width) * natural.height() / natural.width());
    return std::min(height, maximumHeight());
}

void ScaleToFit::paintEvent(QPaintEvent*) {
    const double factor = scale();
    if (content_ == nullptr || factor <= 0.0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(factor, factor);
    content_->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

}  // namespace pole::ui
