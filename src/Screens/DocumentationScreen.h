#pragma once

#include <QCoroTask>
#include <QPointer>

#include <string>

class QWidget;

namespace pole::screens {

class ScreenContext;

// The documentation (notes) screen of the current record: the decay diagram
// with its brush and CLEAR, the comments with their codes, GPS and IMAGES, the
// transformer box and the position, and FINISHED, which completes the record.
class DocumentationScreen {
public:
    explicit DocumentationScreen(ScreenContext& context);

    void show();

    // Stores the drawing's strokes and writes its bitmap, after every stroke;
    // drawingSaveFailed tells whether the bitmap could be written. The drawing
    // stays while its record is current.
    void saveDrawing(const std::string& strokesText);
    // Clears the drawing (asking first when it holds the calculator's diagram).
    QCoro::Task<void> clearDrawing();
    // The comment codes, each appended to the notes box when tapped.
    QCoro::Task<void> showCommentAbbreviations(QPointer<QWidget> notes);
    // Marks the record Completed after its checks, the cadastral check and a
    // last save of the drawing, and shows the home screen.
    QCoro::Task<void> completeInspection();

    // The larger brush, kept while this screen is built again and dropped when
    // another screen is shown.
    bool largerBrush = false;

    // The last drawing save failed: completing the inspection then keeps it a Draft.
    bool drawingSaveFailed = false;

private:
    ScreenContext& context_;
};

}  // namespace pole::screens
