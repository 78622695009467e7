#pragma once

#include "Ui/ContentDialog.h"
#include "Ui/DialogGate.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;
class QWidget;

namespace pole::ui {

// Tells the user that work is under way: a dialog with the title, a line of
// plain text and a running bar, without buttons, shown as a work notice (the
// window under it takes no input, but hears a request to close it). It
// appears only when the work is still running after the delay, so that quick
// work shows nothing, and it goes when the owner closes it. Shown through the
// dialog gate like every dialog. UI thread only.
class ProgressNotice {
public:
    ProgressNotice(QWidget* owner, ShowDialog show, QString title, QString text, std::chrono::milliseconds delay);
    // Gone without close(): the notice is taken down and nothing waits for it.
    ~ProgressNotice();
    ProgressNotice(const ProgressNotice&) = delete;
    ProgressNotice& operator=(const ProgressNotice&) = delete;

    // Takes the notice down, or keeps it from appearing, and completes once
    // it has closed.
    QCoro::Task<void> close();

private:
    void appear();

    QPointer<ContentDialog> dialog_;
    std::unique_ptr<QTimer> timer_;
    ShowDialog show_;
    std::optional<QCoro::Task<DialogResult>> shown_;
};

}  // namespace pole::ui
