#pragma once

#include <QPushButton>
#include <QString>

#include <filesystem>
#include <functional>

class QAbstractButton;

namespace pole::ui {

// A picture button: the picture alone, with no plate, border or hover or pressed
// effect. Its caption is not drawn; it is the accessible name and the tooltip.
// The picture is as tall as the requested size, or as the button is wide when
// that is less, but never under 24; the button is at least kTouchMinimum square. A picture that cannot be read leaves
// the button working without it.
class GraphicButton : public QPushButton {
    Q_OBJECT

public:
    GraphicButton(const std::filesystem::path& iconFile, const QString& caption, double size,
                  QWidget* parent = nullptr);

    const std::filesystem::path& iconFile() const { return iconFile_; }
    // Shows another picture at the same size.
    void setIconFile(const std::filesystem::path& iconFile);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadPicture();
    void fitPicture(int width);

    std::filesystem::path iconFile_;
    int size_;
    double aspect_ = 1.0;
};

GraphicButton* graphicButton(const std::filesystem::path& iconFile, const QString& caption, double size);

// An icon with a wrapped, centred caption under it (none when the caption is
// empty), dark red and bold when emphasised, black otherwise.
QWidget* iconCaptionPanel(QWidget* icon, const QString& caption, bool emphasis);

// Puts a caption on a button (an ampersand shown as one) and makes it the
// button's accessible name and tooltip; the keyboard captions its keys so.
void setAutomationName(QAbstractButton* button, const QString& text);

// The one click handler of tiles and buttons: runs the action and nothing else.
void onClick(QAbstractButton* button, std::function<void()> action);

}  // namespace pole::ui
