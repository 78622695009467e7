#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <functional>

namespace pole::ui {

// A plain-text box for several lines (Return starts a new line) with an optional
// maximum length in UTF-16 code units and an optional before-change filter. Every
// edit, by keys, paste, drop or the on-screen keyboard, first has its inserted text
// cut to the room left; then the filter sees the whole proposed text and may refuse
// it, which puts the previous text back. textAccepted reports only what passed.
class MultiLineBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit MultiLineBox(QWidget* parent = nullptr);

    int maxLength() const { return maxLength_; }
    // 0 means no limit.
    void setMaxLength(int units);

    QString text() const { return toPlainText(); }
    // Replaces the text as the program's own value: neither cut nor filtered.
    void setText(const QString& text);

    // Returns false to refuse a proposed text; empty to accept everything.
    void setBeforeChangeFilter(std::function<bool(const QString& proposed)> filter);

signals:
    void textAccepted(const QString& text);

private:
    void enforce();
    void replaceAll(const QString& text, int caret);

    int maxLength_ = 0;
    bool applying_ = false;
    QString accepted_;
    std::function<bool(const QString&)> filter_;
};

}  // namespace pole::ui
