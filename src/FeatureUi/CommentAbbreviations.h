#pragma once

#include "Core/BrandCatalog.h"

#include <QString>

#include <functional>
#include <string>

class QLabel;
class QWidget;

namespace pole::ui {

class ContentDialog;

// Height of the code list: the window content's height less 200, within 120
// to 450.
double abbreviationListHeight(double windowContentHeight);

// The "ABREVIATIONS" dialog over parent: a feedback line, then one button per
// comment code (the code and its definition) in a list that scrolls
// vertically, and "Dismiss". Tapping a code calls choose with the code and the
// feedback line and leaves the dialog open, so that codes can be added in a row.
ContentDialog* makeCommentAbbreviationsDialog(QWidget* parent, const InspectionCodeList& codes,
                                              double windowContentHeight,
                                              std::function<void(const std::string& code, QLabel* feedback)> choose);

// The choice of a comment code from the code list: appends the code to the
// notes box (one blank before it unless the notes are empty) when the notes stay
// valid, and clears the status line; otherwise leaves the notes as they were and
// shows why in the status line. notes is a line edit or a multi-line box.
void chooseCommentCode(QWidget* notes, QLabel* status, const std::string& code);

}  // namespace pole::ui
