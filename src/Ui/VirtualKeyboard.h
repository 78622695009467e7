#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <array>
#include <filesystem>
#include <functional>

class QFrame;
class QGridLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace pole::ui {

// The program's own touch keyboard: 31 keys in four rows. It types into the line
// edit (or multi-line box) that the user last tapped or focused inside a watched
// container, at that box's selection, and hides itself when anything else there is
// tapped or focused. One application event filter sees the focus changes and
// presses, so boxes need no wiring of their own. A press in a page that scrolls
// by dragging counts only once it proves a tap: a drag of the page leaves the
// keyboard as it is.
class VirtualKeyboard : public QObject {
    Q_OBJECT

public:
    // Builds the keys, hidden, with capital letters. The dismiss key shows the icon
    // file when it can be read and a circled-times glyph otherwise.
    explicit VirtualKeyboard(const std::filesystem::path& dismissIcon);
    ~VirtualKeyboard() override;
    VirtualKeyboard(const VirtualKeyboard&) = delete;
    VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

    // The keyboard's outermost widget; the owner places it in its layout.
    QFrame* root() const;

    // The keyboard placed in a window (its root among the window's widgets), or null.
    static VirtualKeyboard* inWindow(const QWidget* window);

    // Follows the text boxes inside the container for as long as it lives.
    void watch(QWidget* container);

    // Attaches to the text box that holds element (walking up to its window), or
    // hides. A pointer press always starts again with capital letters; a focus
    // change does so only when the keyboard was hidden or aimed at another box.
    void activate(QWidget* element, bool fromPointer);

    // Drops the target and hides; safe when already hidden.
    void hide();

    bool enabled() const { return enabled_; }
    // The owner clears this to keep the keyboard away (and hides it itself).
    void setEnabled(bool enabled) { enabled_ = enabled; }

    bool isShown() const;
    QWidget* target() const { return target_; }

    // Called after every show and every hide when set.
    void setVisibilityCallback(std::function<void()> callback) { visibilityChanged_ = std::move(callback); }

    // Types text at the target's selection (or deletes, in backspace mode) by the
    // rule of spliceText, then leaves an empty selection at the caret and focuses
    // the box. Does nothing without an editable, enabled target.
    void insertText(const QString& text, bool backspace);

    // Re-captions every key from the shift and symbols flags.
    void refreshKeys();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGridLayout* row(QVBoxLayout* rows);
    QPushButton* keyButton(QGridLayout* row, int column, int span);
    bool isWatched(QWidget* widget) const;
    void notifyVisibility();

    QPointer<QFrame> root_;
    QPointer<QWidget> target_;
    bool enabled_ = true;
    bool shift_ = true;
    bool symbols_ = false;
    // The 10 keys of row 1, the 9 of row 2, Shift, the 7 of row 3, Backspace, ABC/123.
    std::array<QPushButton*, 29> keys_{};
    QList<QPointer<QWidget>> watched_;
    quint64 lastPressTime_ = 0;
    QPointF lastPressPosition_;
    std::function<void()> visibilityChanged_;
};

}  // namespace pole::ui
