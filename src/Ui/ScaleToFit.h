#pragma once

#include <QPointer>
#include <QWidget>

namespace pole::ui {

// Shows a drawing-only widget scaled uniformly to fit the space it is given (up to
// its maximum size), aligned to the top left. The content keeps its own fixed
// size and is painted, not placed: it takes no input.
class ScaleToFit : public QWidget {
    Q_OBJECT

public:
    explicit ScaleToFit(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // The factor applied to the content at the current size.
    double scale() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize contentSize() const;

    QPointer<QWidget> content_;
};

}  // namespace pole::ui
