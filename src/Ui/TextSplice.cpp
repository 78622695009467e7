#include "Ui/TextSplice.h"

#include <algorithm>

namespace pole::ui {

SpliceResult spliceText(const QString& text, int selectionStart, int selectionLength, const QString& insert,
                        bool backspace, int maxLength) {
    const int length = static_cast<int>(text.size());
    int position = std::clamp(selectionStart, 0, length);
    int count = std::clamp(selectionLength, 0, length - position);

    QString inserted = backspace ? QString() : insert;
    if (backspace && count == 0 && position > 0) {
        if (position >= 2 && text.at(position - 1).isLowSurrogate() && text.at(position - 2).isHighSurrogate()) {
            position -= 2;
            count = 2;
        } else {
            position -= 1;
            count = 1;
        }
    }

    if (maxLength > 0) {
        const int room = std::max(maxLength + count - length, 0);
        if (inserted.size() > room) {
            inserted.truncate(room);
        }
    }

    SpliceResult result;
    result.text = text;
    result.text.replace(position, count, inserted);
    result.caret = position + static_cast<int>(inserted.size());
    return result;
}

}  // namespace pole::ui
