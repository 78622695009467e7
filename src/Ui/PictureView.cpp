#include "Ui/PictureView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pole::ui {

PictureView::PictureView(int maximumHeight, QWidget* parent)
    : QWidget(parent), heightLimit_(std::max(1, maximumHeight)) {
    setMaximumHeight(heightLimit_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PictureView::setPicture(const QImage& picture, QSize pixelSize) {
    picture_ = picture;
    pixelSize_ = pixelSize.isEmpty() ? picture.size() : pixelSize;
    scaled_ = QPixmap();
    updateGeometry();
    update();
}

QSize PictureView::sizeHint() const {
    if (pixelSize_.isEmpty()) return QSize(0, 0);
    // The width at the full height.
    const double width = static_cast<double>(pixelSize_.width()) * heightLimit_ / pixelSize_.height();
    return QSize(static_cast<int>(std::lround(width)), heightLimit_);
}

QSize PictureView::minimumSizeHint() const { return QSize(0, 0); }

bool PictureView::hasHeightForWidth() const { return !pixelSize_.isEmpty(); }

int PictureView::heightForWidth(int width) const {
    if (pixelSize_.isEmpty()) return 0;
    const double height = static_cast<double>(width) * pixelSize_.height() / pixelSize_.width();
    return std::min(heightLimit_, static_cast<int>(std::lround(height)));
}

void PictureView::paintEvent(QPaintEvent*) {
    if (picture_.isNull() || width() <= 0 || height() <= 0) return;
    const qreal ratio = devicePixelRatioF();
    const QSize target = (QSizeF(size()) * ratio).toSize();
    const QSize fitted = picture_.size().scaled(target, Qt::KeepAspectRatio);
    if (scaled_.isNull() || scaled_.size() != fitted) {
        scaled_ = QPixmap::fromImage(picture_.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        scaled_.setDevicePixelRatio(ratio);
    }
    const QSizeF shown = scaled_.deviceIndependentSize();
    QPainter painter(this);
    painter.drawPixmap(QPointF((width() - shown.width()) / 2.0, (height() - shown.height()) / 2.0), scaled_);
}

}  // namespace pole::ui
