#pragma once

#include <QProxyStyle>

namespace pole::ui {

// The program's style for fingers, over the platform's own: check boxes and
// radio buttons are at least kTouchMinimum square (TouchCheckBox and
// TouchRadioButton take a tap anywhere on them); menu rows and the rows of a
// drop-down's list are at least kTouchMinimum high; a drop-down shows its list
// as a scrolling list of a few rows, and menus and lists open inside the
// window they belong to; scrolled pages and logs scroll by dragging.
class TouchStyle : public QProxyStyle {
    Q_OBJECT

public:
    TouchStyle();

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};

// Makes TouchStyle the application's style, once; later calls change nothing.
void useTouchStyle();

}  // namespace pole::ui
