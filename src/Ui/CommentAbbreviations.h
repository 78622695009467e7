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

}  // namespace pole::ui
