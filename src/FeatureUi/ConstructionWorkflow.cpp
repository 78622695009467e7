#include "FeatureUi/ConstructionWorkflow.h"

#include "Calculators/ConstructionDrawingPicture.h"
#include "Ui/Caption.h"
#include "Ui/ContentDialog.h"
#include "Ui/Grid.h"
#include "Ui/InfoButton.h"
#include "Ui/OpenDocument.h"
#include "Ui/Style.h"

#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace pole::ui {
namespace {

const QColor kDisabledText(0x8A, 0x8F, 0x96);

struct KindColours {
    QColor background;
    QColor foreground;
};

KindColours coloursOf(int kind) {
    switch (kind) {
        case ConstructionWorkflow::Blue:
            return {QColor(0, 103, 192), Qt::white};
        case ConstructionWorkflow::Green:
            return {QColor(20, 115, 55), Qt::white};
        case ConstructionWorkflow::Red:
            return {QColor(190, 0, 0), Qt::white};
        case ConstructionWorkflow::Yellow:
            return {QColor(255, 211, 64), colour::buttonForeground};
        case ConstructionWorkflow::Transparent:
            return {QColor(0, 0, 0, 0), colour::buttonForeground};
        default:
            return {colour::buttonBackground, colour::buttonForeground};
    }
}

}  // namespace

void ConstructionWorkflow::Finisher::finish(int value) const {
    *result = value;
    if (dialog != nullptr) dialog->hide();
}

void ConstructionWorkflow::TextFinisher::finishWithText(std::string value) const {
    *result = std::move(value);
    if (dialog != nullptr) dialog->hide();
}

ConstructionWorkflow::ConstructionWorkflow(QWidget* root, fs::path assets, ConstructionEntry entry,
                                           ShowDialog showDialog, Commit commit)
    : root(root),
      assets(std::move(assets)),
      entry(std::move(entry)),
      showDialog(std::move(showDialog)),
      commit(std::move(commit)),
      openDocument(ui::openDocument),
      readPicture(readConstructionDrawingPicture) {}

fs::path ConstructionWorkflow::drawingsFolder() const { return assets / "constructions"; }

QCoro::Task<bool> ConstructionWorkflow::run() {
    // The dialogs' handlers hold the workflow weakly; this keeps it.
    const std::shared_ptr<ConstructionWorkflow> self = shared_from_this();
    for (;;) {
        QCoro::Task<int> asked = mainDialog();
        const int choice = co_await asked;
        if (choice == Cancel) co_return false;
        if (choice == Accept) co_return true;
        if (choice == ManualEntry) {
            QCoro::Task<bool> typed = manualDialog();
            if (co_await typed) co_return true;
        } else if (choice == Help) {
            QCoro::Task<std::string> viewed = helpDialog();
            const std::string chosen = co_await viewed;
            if (chosen == kAdvancedChoice) {
                openConstructionReference();
            } else if (!chosen.empty()) {
                entry.add(chosen);
                if (commit(entry)) co_return true;
                message = "Unable to save construction selection. Check the application status and try again.";
            }
        } else if (choice >= FamilyA && choice <= FamilyC) {
            const char letter = static_cast<char>('A' + (choice - FamilyA));
            QCoro::Task<int> numbered = familyDialog(letter);
            const int number = co_await numbered;
            if (number != 0) entry.add(std::string(1, letter) + std::to_string(number));
        }
    }
}

QCoro::Task<void> ConstructionWorkflow::present(ContentDialog* dialog) {
    const QPointer<ContentDialog> shown = dialog;
    try {
        QCoro::Task<DialogResult> showing = showDialog(shown);
        co_await showing;
    } catch (...) {
        if (shown != nullptr) shown->deleteLater();
        throw;
    }
    if (shown != nullptr) shown->deleteLater();
}

void ConstructionWorkflow::openConstructionReference() {
    const fs::path document = drawingsFolder() / kConstructionReferenceFile;
    std::error_code error;
    const fs::file_status status = fs::status(document, error);
    if (status.type() == fs::file_type::not_found) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    } else if (!error && fs::is_directory(status)) {
        error = std::make_error_code(std::errc::is_a_directory);
    } else if (!error && !fs::is_regular_file(status)) {
        error = std::make_error_code(std::errc::not_supported);
    }
    if (error) {
        message = "Construction PDF unavailable: " + error.message();
        return;
    }
    if (!openDocument || !openDocument(document)) {
        message = "No default PDF viewer could open the construction reference.";
    }
}

ContentDialog* ConstructionWorkflow::dialog(const QString& title) const {
    auto* made = new ContentDialog(root);
    made->setTitle(title);
    // As wide as the window allows, up to a dialog's usual width.
    const int rootWidth = root != nullptr ? root->width() : 390;
    made->setMinimumWidth(0);
    made->setMaximumWidth(std::max(200, rootWidth - 24));
    made->resize(std::clamp(rootWidth - 32, 200, 548), made->height());
    return made;
}

QPushButton* ConstructionWorkflow::action(const QString& text, int kind) {
    auto* button = new QPushButton(captionText(text));
    button->setAccessibleName(text);
    button->setAutoDefault(false);
    button->setMinimumWidth(0);
    button->setMinimumHeight(kTouchMinimum);
    // Rows share their width equally, whatever the captions.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    const KindColours colours = coloursOf(kind);
    QString extra = QStringLiteral("border: 1px solid %1; border-radius: 4px; padding: 6px 8px;")
                        .arg(cssColour(kind == Transparent ? colours.background : colours.background.darker(115)));
    if (kind == Transparent) extra = QStringLiteral("border: none; padding: 0px;");
    // Hovered and pressed keep the colours; a disabled button greys its text.
    button->setStyleSheet(fixedButtonStyleSheet(colours.background, colours.foreground, extra) +
                          QStringLiteral("QPushButton:disabled { color: %1; }").arg(cssColour(kDisabledText)));
    return button;
}

QWidget* ConstructionWorkflow::row(const QList<QWidget*>& elements) {
    auto* grid = new Grid();
    grid->setSpacing(0, 8);
    grid->defineColumns(std::vector<double>(static_cast<std::size_t>(elements.size()), 1.0));
    for (int column = 0; column < elements.size(); ++column) grid->append(elements[column], 0, column);
    return grid;
}

QAbstractButton* ConstructionWorkflow::helpButton() const {
    QToolButton* button =
        infoButton(QStringLiteral("Construction additional information"), assets / "help-tooltip.svg", 28);
    button->setIconSize(QSize(24, 24));
    return button;
}

}  // namespace pole::ui
