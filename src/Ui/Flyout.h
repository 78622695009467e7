#pragma once

#include <QFrame>
#include <QPointer>

class QVBoxLayout;

namespace pole::ui {

// A light-dismiss popup anchored at a control: shown below it (above when there is
// no room), closed by hideFlyout, by a tap outside or by Escape.
class Flyout : public QFrame {
    Q_OBJECT

public:
    explicit Flyout(QWidget* parent = nullptr);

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
    void hideEvent(QHideEvent* event) override;

private:
    QVBoxLayout* layout_ = nullptr;
    QPointer<QWidget> content_;
};

}  // namespace pole::ui
