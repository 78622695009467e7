#pragma once

#include "Core/BrandCatalog.h"
#include "Core/Inspection.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QWidget;

namespace pole {
class Database;
}

namespace pole::screens {

// Opens the code list of a brand choice: its label and catalogue.
using BrandHelp = std::function<void(const QString& title, const std::vector<Brand>& brands)>;
// Opens the year editor for the Date button and its label.
using DateEditor = std::function<void(QAbstractButton* button, QLabel* label)>;
// Opens the numeric editor for a field key, its label, value button and label block.
using NumericEditor =
    std::function<void(const std::string& key, const QString& label, QAbstractButton* button, QLabel* labelBlock)>;

// The pole form of a record, edited in place, appended to the panel in seven
// rows: last pole number and location; pole number, date and estimated;
// species, original treatment and construction; class, height and
// circumference; effective circumference and the two decays; treatments;
// inspection methods and disposition. Every edit the form stores itself is
// written into the record and followed by a call of changed; the date, the
// numeric values, construction and the calculator are stored by their editors.
// The record must outlive the form. The first two columns of the pole number
// row are each a quarter of the width source. A failed database read throws,
// leaving the rows built so far on the panel.
void poleForm(QWidget* panel, Inspection& record, Database& database, std::function<void()> changed,
              const std::filesystem::path& helpIcon, BrandHelp brandHelp, QWidget* widthSource, DateEditor dateEditor,
              std::function<void()> construction, const NumericEditor& numericEditor, bool multipleMethods,
              bool calculatorEnabled, std::function<void()> calculator);

// Row 6: Prior Insp, IT, Boron Rods and SuperFume.
void poleTreatmentRow(QWidget* panel, Inspection& record, std::function<void()> changed);

// Row 7: the inspection method drop-down with REJECT and DANGER beside it.
void poleMethodRow(QWidget* panel, Inspection& record, std::function<void()> changed, bool multipleMethods);

// A cell appended to the row panel whose content sits at the bottom of the
// cell; builders append the content to the returned cell.
QWidget* bottomCell(QWidget* row);

}  // namespace pole::screens
