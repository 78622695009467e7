#pragma once

#include <QString>

namespace pole::ui {

// The text to give a button, check box or menu item so that it reads exactly as
// text: Qt takes a single "&" in a caption for a shortcut marker (and hides it),
// so every "&" is doubled. Accessible names take the text as it is.
QString captionText(const QString& text);

}  // namespace pole::ui
