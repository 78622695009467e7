#pragma once

#include "Ui/ContentDialog.h"
#include "Ui/DialogGate.h"

#include <QCoroTask>
#include <QString>

#include <filesystem>
#include <memory>

class QWidget;

namespace pole::ui {

// The picture of every "Dismiss" picture button: dismiss.png of the settings
// screen's icons in the assets folder (empty when that folder is unknown).
std::filesystem::path defaultDismissIcon();

// A message dialog over parent: the title, the message as wrapping plain text
// and a "Dismiss" button. On a handheld, "Sync did not finish" is closed by a
// large "Dismiss" picture instead.
ContentDialog* makeMessageDialog(QWidget* parent, const QString& title, const QString& message, bool handheld);

// Shows a message dialog through show and completes when it has closed. A
// failure of show reaches the caller.
QCoro::Task<void> showMessage(QWidget* parent, QString title, QString message, bool handheld, ShowDialog show);

// The same, for catch handlers: the caller goes on at once and learns nothing.
// While another dialog is open the gate shows nothing, so the message is lost.
void reportFailure(QWidget* parent, QString title, QString message, bool handheld, ShowDialog show);

// Turns a prepared dialog into a picture confirmation: its primary and close
// buttons go, and the panel gets two large picture buttons side by side, the
// continue picture with its caption and a dismiss picture ("Dismiss without
// continuing"; the default picture when dismissIcon is empty). The panel becomes
// the dialog's content. The flag turns true only when continue is clicked.
std::shared_ptr<bool> graphicalConfirmation(ContentDialog* dialog, QWidget* panel,
                                            const std::filesystem::path& continueIcon, const QString& continueCaption,
                                            const std::filesystem::path& dismissIcon);

// Replaces a message dialog's close button by a large "Dismiss" picture below
// its content.
void graphicalDismiss(ContentDialog* dialog);

}  // namespace pole::ui
