#include "Screens/DocumentationScreen.h"

#include "Configuration/BrandCatalogs.h"
#include "FeatureUi/CommentAbbreviations.h"
#include "Platform/AppFolders.h"
#include "Screens/ScreenContext.h"
#include "Ui/ContentDialog.h"
#include "Ui/MessageDialogs.h"

#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <string>

namespace pole::screens {

QCoro::Task<void> DocumentationScreen::showCommentAbbreviations(QPointer<QWidget> notes) {
    ScreenContext& context = context_;
    if (context.dialogOpen()) co_return;
    QPointer<ui::ContentDialog> dialog;
    try {
        const InspectionCodeList codes = loadInspectionCodes(assetsDirectory() / "comment-abbrv.xml");
        QWidget* window = context.window();
        QWidget* layoutGrid = context.frame() != nullptr ? context.frame()->layoutGrid.data() : nullptr;
        QWidget* content = layoutGrid != nullptr ? layoutGrid : window;
        const double height = content != nullptr ? content->height() : 0;
        dialog = ui::makeCommentAbbreviationsDialog(window, codes, height,
                                                    [notes](const std::string& code, QLabel* feedback) {
                                                        if (notes != nullptr)
                                                            ui::chooseCommentCode(notes, feedback, code);
                                                    });
        // As wide as the window allows, so that definitions wrap as little as they must.
        if (content != nullptr) dialog->setMinimumWidth(std::max(200, content->width() - 48));
    } catch (const std::exception& failure) {
        context.setStatus(std::string("Abbreviations unavailable: ") + failure.what());
        co_return;
    }
    QCoro::Task<ui::DialogResult> shown = context.showDialog(dialog);
    co_await shown;
    if (dialog != nullptr) dialog->deleteLater();
}

}  // namespace pole::screens
