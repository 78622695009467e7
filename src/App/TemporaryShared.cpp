// Temporary: the home and header screens bring these; they stand here only
// until that work has landed.
#include "App/App.h"

#include "App/MainWindow.h"
#include "Core/Text.h"
#include "Inspection/HeaderFields.h"
#include "Platform/AppFolders.h"
#include "Ui/DialogGate.h"
#include "Ui/MessageDialogs.h"
#include "Ui/NumericKeypad.h"
#include "Ui/Validity.h"
#include "Ui/VirtualKeyboard.h"

#include <QAbstractButton>
#include <QLabel>

#include <fmt/format.h>

namespace pole {

std::vector<std::string> headerLocationLines(const Inspection& record) {
    const Header& header = record.header;
    std::vector<std::string> lines;
    if (!trimWhitespace(header.mapNumber).empty()) lines.push_back("Map # " + header.mapNumber);
    std::vector<std::string> parts;
    if (header.township) parts.push_back(fmt::format("Township: {:02}{}", *header.township, header.townshipDirection));
    if (header.rangeNumber) parts.push_back(fmt::format("Range: {:02}{}", *header.rangeNumber, header.rangeDirection));
    if (header.section) parts.push_back("Section: " + std::to_string(*header.section));
    if (!trimWhitespace(header.side).empty()) parts.push_back("Side: " + header.side);
    if (!parts.empty()) {
        std::string line = parts.front();
        for (std::size_t i = 1; i < parts.size(); ++i) line += ", " + parts[i];
        lines.push_back(std::move(line));
    }
    return lines;
}

void App::setStatus(const std::string& text) {
    if (statusText != nullptr) statusText->setText(QString::fromStdString(text));
}

bool App::saveInspection() {
    try {
        database->savePole(inspection);
        setStatus("Saved.");
        return true;
    } catch (const std::exception& failure) {
        setStatus(std::string("Save failed: ") + failure.what());
        return false;
    }
}

QCoro::Task<void> App::editNumericField(std::string, QString, QAbstractButton*, QLabel*) {
    setStatus("Not available in this version.");
    co_return;
}

QCoro::Task<void> App::continueToNotes() {
    setStatus("Not available in this version.");
    co_return;
}

}  // namespace pole
