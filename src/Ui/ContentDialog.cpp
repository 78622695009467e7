#include "Ui/ContentDialog.h"

#include "Ui/Accessibility.h"
#include "Ui/Style.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace pole::ui {

// What the one caller of showAsync awaits: the dialog's closing, with its
// result. It lives apart from the dialog, in the caller's hands, so that a
// dialog deleted while shown still releases its caller.
class DialogClosing : public QObject {
    Q_OBJECT

public:
    std::optional<DialogResult> result;

signals:
    void closed();
};

namespace {

QPushButton* makeButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setMinimumHeight(48);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setAutoDefault(false);
    button->setVisible(false);
    return button;
}

void setButtonText(QPushButton* button, const QString& text) {
    button->setText(text);
    setAccessibleText(button, text);
    button->setVisible(!text.isEmpty());
}

}  // namespace

ContentDialog::ContentDialog(QWidget* parent) : QDialog(parent) {
    setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    title_->setVisible(false);
    layout->addWidget(title_);

    contentHost_ = new QVBoxLayout();
    contentHost_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(contentHost_, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    primary_ = makeButton(this);
    secondary_ = makeButton(this);
    close_ = makeButton(this);
    buttons->addWidget(primary_);
    buttons->addWidget(secondary_);
    buttons->addWidget(close_);
    layout->addLayout(buttons);

    connect(primary_, &QPushButton::clicked, this, [this] { press(DialogButton::Primary); });
    connect(secondary_, &QPushButton::clicked, this, [this] { press(DialogButton::Secondary); });
    connect(close_, &QPushButton::clicked, this, [this] { press(DialogButton::Close); });
}

ContentDialog::~ContentDialog() {
    // An awaiting caller is released rather than left waiting forever.
    if (open_) {
        open_ = false;
        finish(DialogResult::None);
    }
}

void ContentDialog::setTitle(const QString& title) {
    title_->setText(title);
    title_->setVisible(!title.isEmpty() && titleArea_ == nullptr);
    setWindowTitle(title);
    setAccessibleName(title);
}

QString ContentDialog::title() const { return title_->text(); }

void ContentDialog::setTitleArea(QWidget* area) {
    delete titleArea_.data();
    titleArea_ = area;
    title_->setVisible(area == nullptr && !title_->text().isEmpty());
    if (area != nullptr) {
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, area);
    }
}

void ContentDialog::setContent(QWidget* content) {
    if (content_ != nullptr && content_ != content) {
        delete content_.data();
    }
    content_ = content;
    if (content != nullptr) {
        contentHost_->addWidget(content);
    }
}

QWidget* ContentDialog::takeContent() {
    QWidget* content = content_;
    if (content != nullptr) {
        contentHost_->removeWidget(content);
        content->setParent(nullptr);
    }
    content_ = nullptr;
    return content;
}

void ContentDialog::setPrimaryButtonText(const QString& text) { setButtonText(primary_, text); }

void ContentDialog::setSecondaryButtonText(const QString& text) { setButtonText(secondary_, text); }

void ContentDialog::setCloseButtonText(const QString& text) { setButtonText(close_, text); }

void ContentDialog::setPrimaryButtonEnabled(bool enabled) { primary_->setEnabled(enabled); }

void ContentDialog::setSecondaryButtonEnabled(bool enabled) { secondary_->setEnabled(enabled); }

void ContentDialog::setDefaultButton(DialogButton button) {
    default_ = button;
    updateButtons();
}

void ContentDialog::updateButtons() {
    const std::pair<QPushButton*, DialogButton> all[] = {
        {primary_, DialogButton::Primary}, {secondary_, DialogButton::Secondary}, {close_, DialogButton::Close}};
    for (const auto& [button, kind] : all) {
        const bool isDefault = kind == default_;
        button->setDefault(isDefault);
        button->setStyleSheet(isDefault ? accentButtonStyleSheet() : QString());
    }
}

void ContentDialog::press(DialogButton button) {
    bool cancel = false;
    switch (button) {
        case DialogButton::Primary:
            if (primaryHandler_) {
                primaryHandler_(cancel);
            }
            if (!cancel && open_) {
                done(static_cast<int>(DialogResult::Primary));
            }
            break;
        case DialogButton::Secondary:
            if (secondaryHandler_) {
                secondaryHandler_(cancel);
            }
            if (!cancel && open_) {
                done(static_cast<int>(DialogResult::Secondary));
            }
            break;
        case DialogButton::Close:
            if (closeHandler_) {
                closeHandler_(cancel);
            }
            if (!cancel && open_) {
                done(static_cast<int>(DialogResult::None));
            }
            break;
        case DialogButton::None:
            break;
    }
}

void ContentDialog::hide() {
    if (open_) {
        done(static_cast<int>(DialogResult::None));
    } else {
        QDialog::hide();
    }
}

void ContentDialog::done(int result) {
    if (open_ && closingHandler_ && !closingReleased_) {
        if (closingHeld_) return;
        closingHeld_ = true;
        const QPointer<ContentDialog> self(this);
        closingHandler_([self, result] {
            if (self == nullptr || !self->closingHeld_) return;
            self->closingHeld_ = false;
            self->closingReleased_ = true;
            self->done(result);
            self->closingReleased_ = false;
        });
        return;
    }
    const bool wasOpen = open_;
    open_ = false;
    dialogResult_ = result == static_cast<int>(DialogResult::Primary)     ? DialogResult::Primary
                    : result == static_cast<int>(DialogResult::Secondary) ? DialogResult::Secondary
                                                                          : DialogResult::None;
    QDialog::done(result);
    if (wasOpen) {
        finish(dialogResult_);
    }
}

void ContentDialog::finish(DialogResult result) {
    std::shared_ptr<DialogClosing> closing = std::move(closing_);
    if (closing == nullptr) {
        return;
    }
    closing->result = result;
    // The awaiting caller goes on from the event loop, after the dialog has closed.
    emit closing->closed();
}

QCoro::Task<DialogResult> ContentDialog::showAsync() {
    auto closing = std::make_shared<DialogClosing>();
    finish(DialogResult::None);
    closing_ = closing;
    dialogResult_ = DialogResult::None;
    open_ = true;
    open();
    if (!closing->result) {
        co_await qCoro(closing.get(), &DialogClosing::closed);
    }
    co_return closing->result.value_or(DialogResult::None);
}

}  // namespace pole::ui

#include "ContentDialog.moc"
