#include "Ui/ProgressNotice.h"

#include "Ui/Accessibility.h"
#include "Ui/PlainLabel.h"

#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace pole::ui {

ProgressNotice::ProgressNotice(QWidget* owner, ShowDialog show, QString title, QString text,
                               std::chrono::milliseconds delay)
    : dialog_(new ContentDialog(owner)), timer_(std::make_unique<QTimer>()), show_(std::move(show)) {
    dialog_->setTitle(title);
    dialog_->setWorkNotice(true);
    auto* panel = new QWidget();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(plainLabel(text));
    auto* bar = new QProgressBar();
    // No end is known: the bar runs until the work is done.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    setAccessibleText(bar, title);
    layout->addWidget(bar);
    dialog_->setContent(panel);

    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { appear(); });
    timer_->start(delay);
}

ProgressNotice::~ProgressNotice() {
    timer_->stop();
    if (dialog_ != nullptr) {
        if (dialog_->isOpen()) dialog_->hide();
        dialog_->deleteLater();
    }
}

void ProgressNotice::appear() {
    if (dialog_ == nullptr || !show_) return;
    ContentDialog* dialog = dialog_;
    shown_.emplace(show_(dialog));
}

QCoro::Task<void> ProgressNotice::close() {
    timer_->stop();
    if (!shown_) co_return;
    if (dialog_ != nullptr && dialog_->isOpen()) dialog_->hide();
    QCoro::Task<DialogResult>& shown = *shown_;
    co_await shown;
}

}  // namespace pole::ui
