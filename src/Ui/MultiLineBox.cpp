#include "Ui/MultiLineBox.h"

#include <QTextCursor>

#include <algorithm>

namespace pole::ui {

MultiLineBox::MultiLineBox(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &MultiLineBox::enforce);
}

void MultiLineBox::setMaxLength(int units) { maxLength_ = std::max(units, 0); }

void MultiLineBox::setBeforeChangeFilter(std::function<bool(const QString&)> filter) { filter_ = std::move(filter); }

void MultiLineBox::setText(const QString& text) {
    applying_ = true;
    setPlainText(text);
    applying_ = false;
    accepted_ = text;
    emit textAccepted(accepted_);
}

void MultiLineBox::replaceAll(const QString& text, int caret) {
    applying_ = true;
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.setPosition(std::clamp(caret, 0, static_cast<int>(text.size())));
    setTextCursor(cursor);
    applying_ = false;
}

void MultiLineBox::enforce() {
    if (applying_) {
        return;
    }
    const QString now = toPlainText();
    if (now == accepted_) {
        return;
    }

    // The edit is what lies between the parts that the old and new text share.
    const qsizetype shorter = std::min(now.size(), accepted_.size());
    qsizetype prefix = 0;
    while (prefix < shorter && now.at(prefix) == accepted_.at(prefix)) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           now.at(now.size() - 1 - suffix) == accepted_.at(accepted_.size() - 1 - suffix)) {
        ++suffix;
    }

    QString proposed = now;
    int caret = textCursor().position();
    if (maxLength_ > 0 && now.size() > maxLength_ && now.size() > accepted_.size()) {
        const qsizetype insertedLength = now.size() - prefix - suffix;
        const qsizetype kept = now.size() - insertedLength;
        const qsizetype room = std::max<qsizetype>(maxLength_ - kept, 0);
        proposed = now.left(prefix) + now.mid(prefix, std::min(room, insertedLength)) + now.right(suffix);
        caret = static_cast<int>(prefix + std::min(room, insertedLength));
    }
    if (filter_ && !filter_(proposed)) {
        proposed = accepted_;
        caret = static_cast<int>(prefix);
    }
    if (proposed != now) {
        replaceAll(proposed, caret);
    }
    if (proposed == accepted_) {
        return;
    }
    accepted_ = proposed;
    emit textAccepted(accepted_);
}

}  // namespace pole::ui
