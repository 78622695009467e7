/*
 * Shows the comment abbreviations in a dialog and passes a chosen code on to the notes field. The
 * list is read from its XML file at every opening, so a newly installed set is used without a
 * restart. The notes widget is held by a guarded pointer because it can be destroyed while the
 * dialog is open.
 */
#include "App/App.h"

#include "App/MainWindow.h"
#include "Configuration/BrandCatalogs.h"
#include "Platform/AppFolders.h"
#include "Ui/CommentAbbreviations.h"
#include "Ui/ContentDialog.h"
#include "Ui/MessageDialogs.h"

#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <string>

namespace pole {

QCoro::Task<void> App::showCommentAbbreviations(QPointer<QWidget> notes) {
    if (dialogOpen) co_return;
    QPointer<ui::ContentDialog> dialog;
    try {
        const InspectionCodeList codes = loadInspectionCodes(assetsDirectory() / "comment-abbrv.xml");
        QWidget* content = layoutGrid != nullptr ? layoutGrid.data() : window.get();
        const double height = content != nullptr ? content->height() : 0;
        dialog = ui::makeCommentAbbreviationsDialog(
            window.get(), codes, height, [notes](const std::string& code, QLabel* feedback) {
                if (notes != nullptr) ui::chooseCommentCode(notes, feedback, code);
            });
        // As wide as the window allows, so that definitions wrap as little as they must.
        if (content != nullptr) dialog->setMinimumWidth(std::max(200, content->width() - 48));
    } catch (const std::exception& failure) {
        setStatus(std::string("Abbreviations unavailable: ") + failure.what());
        co_return;
    }
    co_await showDialog(dialog);
    if (dialog != nullptr) dialog->deleteLater();
}

}  // namespace pole
