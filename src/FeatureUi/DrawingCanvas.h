#pragma once

#include "Documentation/DrawingModel.h"

#include <QWidget>

#include <memory>

class QTouchEvent;

namespace pole::ui {

// The decay diagram on screen: shows a DrawingModel scaled uniformly into the
// widget (top left aligned, at most as large as the widget's narrower side)
// and hands it the pointer input in canvas units. A mouse draws with its left
// button as pointer 0; every touch point is a pointer of its own. The model is
// shared: it stays with its owner when the screen, and this widget, go.
class Drawing : public QWidget {
    Q_OBJECT

public:
    explicit Drawing(std::shared_ptr<DrawingModel> model, QWidget* parent = nullptr);
    ~Drawing() override;
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    DrawingModel& model() const { return *model_; }
    const std::shared_ptr<DrawingModel>& sharedModel() const { return model_; }

    // Ends a stroke in progress (it is reported) and sets the next stroke's width.
    void setBrushWidth(float width);
    // Repaints from the model.
    void render();

    // The factor from canvas units to widget pixels.
    double scale() const;
    // A widget position in canvas units.
    DrawingPoint toCanvas(const QPointF& position) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void touch(QTouchEvent* event);

    std::shared_ptr<DrawingModel> model_;
};

}  // namespace pole::ui
