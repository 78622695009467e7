#pragma once

#include <QString>

namespace pole::ui {

struct SpliceResult {
    QString text;
    int caret = 0;
};

// The editing rule of every on-screen key, in UTF-16 code units as QString counts
// them: replaces the selection with the inserted text (cut to the room that a
// maximum length above 0 leaves), or in backspace mode deletes the selection or
// the one character before the caret, a surrogate pair as a whole. The selection
// is clamped to the text first. Returns the new text and the caret after the
// inserted text.
SpliceResult spliceText(const QString& text, int selectionStart, int selectionLength, const QString& insert,
                        bool backspace, int maxLength);

}  // namespace pole::ui
