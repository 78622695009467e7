#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QWidget>

namespace pole::ui {

// A photograph scaled uniformly into the space it is given, never taller than
// its maximum height, centred. Until a picture is set it takes no room. The
// picture's own size (before any reduction made for showing it) is kept apart,
// since a reduced copy is usually all that is drawn.
class PictureView : public QWidget {
    Q_OBJECT

public:
    explicit PictureView(int maximumHeight, QWidget* parent = nullptr);

    // The picture to show and the size of the photograph it was made from.
    void setPicture(const QImage& picture, QSize pixelSize);
    QSize pixelSize() const { return pixelSize_; }
    int heightLimit() const { return heightLimit_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QSize pixelSize_;
    int heightLimit_;
    QPixmap scaled_;  // the picture at the size last drawn
};

}  // namespace pole::ui
