#pragma once

#include <QFrame>
#include <QPointer>

class QVBoxLayout;

namespace pole::ui {

// A light-dismiss pop-up anchored at a control: shown below it (above when there
// is no room), closed by hideFlyout, by a tap anywhere else or by Escape. It is
// drawn inside the window of its anchor, never past that window's edges, and it
// stays part of that window for screen readers. It lives as long as the widget
// it was made for.
class Flyout : public QFrame {
    Q_OBJECT

public:
    explicit Flyout(QWidget* owner = nullptr);
    ~Flyout() override;

    // The flyout takes ownership; an earlier content is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    void showAt(QWidget* anchor);
    void hideFlyout();
    bool isOpen() const { return isVisible(); }

signals:
    // Every close, whatever closed it.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVBoxLayout* layout_ = nullptr;
    QPointer<QWidget> content_;
    bool watching_ = false;
};

}  // namespace pole::ui
