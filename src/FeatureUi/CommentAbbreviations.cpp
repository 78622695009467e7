#include "FeatureUi/CommentAbbreviations.h"

#include "Inspection/Notes.h"
#include "Ui/Accessibility.h"
#include "Ui/ContentDialog.h"
#include "Ui/MultiLineBox.h"
#include "Ui/Style.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace pole::ui {

namespace {

// A button whose face is a layout of its own (code and wrapping definition):
// its size follows that layout.
class CodeLineButton : public QPushButton {
public:
    explicit CodeLineButton(QWidget* parent = nullptr) : QPushButton(parent) {}

    QSize sizeHint() const override { return layoutSize(layout()->sizeHint()); }
    QSize minimumSizeHint() const override { return layoutSize(layout()->minimumSize()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return std::max(kTouchMinimum, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                                     : layout()->sizeHint().height());
    }

private:
    static QSize layoutSize(QSize size) { return {size.width(), std::max(kTouchMinimum, size.height())}; }
};

QLabel* faceLabel(const QString& text, bool wrap) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QPushButton* codeButton(const std::string& code, const std::string& definition) {
    auto* button = new CodeLineButton();
    const QString codeText = QString::fromStdString(code);
    const QString definitionText = QString::fromStdString(definition);
    setAccessibleText(button, codeText + QLatin1Char(' ') + definitionText);
    button->setMinimumSize(0, kTouchMinimum);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    button->setSizePolicy(policy);

    auto* face = new QGridLayout(button);
    face->setContentsMargins(8, 6, 8, 6);
    face->setHorizontalSpacing(8);
    face->setColumnMinimumWidth(0, 48);
    face->setColumnStretch(1, 1);
    QLabel* codeLabel = faceLabel(codeText, false);
    codeLabel->setFixedWidth(48);
    face->addWidget(codeLabel, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    face->addWidget(faceLabel(definitionText, true), 0, 1);
    return button;
}

}  // namespace

double abbreviationListHeight(double windowContentHeight) {
    return std::max(120.0, std::min(windowContentHeight - 200.0, 450.0));
}

ContentDialog* makeCommentAbbreviationsDialog(QWidget* parent, const InspectionCodeList& codes,
                                              double windowContentHeight,
                                              std::function<void(const std::string&, QLabel*)> choose) {
    auto* dialog = new ContentDialog(parent);
    dialog->setTitle(QStringLiteral("ABREVIATIONS"));
    dialog->setCloseButtonText(QStringLiteral("Dismiss"));

    auto* list = new QWidget();
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* feedback = new QLabel();
    feedback->setTextFormat(Qt::PlainText);
    feedback->setWordWrap(true);
    feedback->setObjectName(QStringLiteral("feedback"));
    column->addWidget(feedback);

    auto shared = std::make_shared<std::function<void(const std::string&, QLabel*)>>(std::move(choose));
    for (const auto& [code, definition] : codes) {
        QPushButton* button = codeButton(code, definition);
        QObject::connect(button, &QPushButton::clicked, feedback, [shared, feedback, code = code] {
            if (*shared) (*shared)(code, feedback);
        });
        column->addWidget(button);
    }
    column->addStretch(1);

    auto* scroller = new QScrollArea();
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setMaximumHeight(static_cast<int>(abbreviationListHeight(windowContentHeight)));
    scroller->setWidget(list);
    dialog->setContent(scroller);
    return dialog;
}

void chooseCommentCode(QWidget* notes, QLabel* status, const std::string& code) {
    auto* line = qobject_cast<QLineEdit*>(notes);
    auto* plain = qobject_cast<QPlainTextEdit*>(notes);
    if (line == nullptr && plain == nullptr) {
        return;
    }
    try {
        QString joined = line != nullptr ? line->text() : plain->toPlainText();
        if (!joined.isEmpty()) {
            joined += QLatin1Char(' ');
        }
        joined += QString::fromStdString(code);
        const QString normalised = QString::fromStdU16String(normalizeNotes(joined.toStdU16String()));
        if (line != nullptr) {
            line->setText(normalised);
        } else if (auto* bounded = qobject_cast<MultiLineBox*>(plain)) {
            bounded->setText(normalised);
        } else {
            plain->setPlainText(normalised);
        }
        if (status != nullptr) {
            status->clear();
        }
    } catch (const std::exception& error) {
        if (status != nullptr) {
            status->setText(QString::fromUtf8(error.what()));
        }
    }
}

}  // namespace pole::ui
