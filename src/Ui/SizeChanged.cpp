#include "Ui/SizeChanged.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

namespace pole::ui {
namespace {

class SizeWatcher : public QObject {
public:
    SizeWatcher(QWidget* widget, std::function<void(QSize)> handler) : QObject(widget), handler_(std::move(handler)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            handler_(static_cast<QResizeEvent*>(event)->size());
        }
        return false;
    }

private:
    std::function<void(QSize)> handler_;
};

}  // namespace

void onSizeChanged(QWidget* widget, std::function<void(QSize)> handler) { new SizeWatcher(widget, std::move(handler)); }

}  // namespace pole::ui
