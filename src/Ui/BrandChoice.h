#pragma once

#include "Core/BrandCatalog.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPushButton;
class QWidget;

namespace pole::ui {

class ContentDialog;

// The species or preservative choice, appended to the panel as one block: the
// label with a help button ("Additional information") beside it, and under them
// a drop-down of the quick codes, or of every catalogue code (plus the stored
// code when the catalogue lacks it) when there are no quick codes. A stored code
// outside the quick codes shows as the drop-down's placeholder. The label is
// dark red and bold while no code is chosen. The help button passes the label
// and the catalogue to onHelp.
void brandChoice(QWidget* panel, const QString& label, const std::string& current, const std::vector<Brand>& brands,
                 const std::filesystem::path& helpIcon, std::function<void(const std::string&)> onChange,
                 std::function<void(const QString& label, const std::vector<Brand>& brands)> onHelp,
                 const std::vector<std::string>& quickCodes);

// One row of the brand code list: the code in a column 54 wide and the name,
// wrapping, 20 to its right; both bold in the heading row.
QWidget* brandHelpGrid(const QString& code, const QString& name, bool heading);

}  // namespace pole::ui
