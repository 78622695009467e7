/*
 * Shows brand codes and names in a scrolling dialog and, when the title maps to a record field,
 * lets a tap on a row store that row's code in the field. The click handler only notes the code
 * and hides the dialog; the coroutine then checks the record, saves it and reopens the pole
 * screen. Errors end up in the status line.
 */
#include "Screens/PoleScreen.h"

#include "Inspection/PoleFormRules.h"
#include "Screens/ScreenContext.h"
#include "Ui/BrandChoice.h"
#include "Ui/ContentDialog.h"
#include "Ui/Style.h"

#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace pole::screens {
namespace {

// A touch target whose face is a whole code row; as tall as the row needs.
class RowButton : public QPushButton {
public:
    explicit RowButton(QWidget* row) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 4, 8, 4);
        // Lets presses fall through the row to the button beneath it; otherwise the row's widgets
        // would receive them and no click would follow.
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(row);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    // The button has no text or icon of its own, so its size must come from the layout. With a
    // minimum height of 48, a row 30 high gives 48 and one 60 high stays 60.
    QSize sizeHint() const override {
        const QSize content = layout()->sizeHint();
        return {content.width(), std::max(content.height(), minimumHeight())};
    }
    // A minimum width of zero lets rows shrink to the viewport, which matters because horizontal
    // scrolling is switched off.
    QSize minimumSizeHint() const override { return {0, std::max(layout()->minimumSize().height(), minimumHeight())}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return std::max(layout()->totalHeightForWidth(width), minimumHeight());
    }
};

}  // namespace

// Title and brands are taken by value so that the coroutine owns them across the wait. After it,
// only locals are used, not members of the screen.
QCoro::Task<void> PoleScreen::showBrandHelp(QString title, std::vector<Brand> brands) {
    ScreenContext& context = context_;
    Inspection& inspection = context.inspection();
    // Without a field key the dialog is a plain list, and its rows get no buttons.
    const std::optional<std::string> fieldKey = brandHelpFieldKey(title.toStdString());
    const std::int64_t id = inspection.id;
    // Empty means that nothing was picked, so a brand with an empty code would change nothing.
    auto chosen = std::make_shared<std::string>();
    QPointer<ui::ContentDialog> dialog;
    try {
        dialog = new ui::ContentDialog(context.window());
        dialog->setTitle(title);
        dialog->setAccessibleName(title);
        dialog->setCloseButtonText(QStringLiteral("Close"));

        auto* panel = new QWidget();
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addWidget(ui::brandHelpGrid(QStringLiteral("Code"), QStringLiteral("Name"), true));
        for (const Brand& brand : brands) {
            const QString code = QString::fromStdString(brand.code);
            const QString name = QString::fromStdString(brand.name);
            QWidget* row = ui::brandHelpGrid(code, name, false);
            if (!fieldKey) {
                layout->addWidget(row);
                continue;
            }
            auto* button = new RowButton(row);
            button->setMinimumHeight(ui::kTouchMinimum);
            button->setAccessibleName(code + QLatin1Char(' ') + name);
            QObject::connect(button, &QPushButton::clicked, button, [chosen, code = brand.code, dialog] {
                *chosen = code;
                if (dialog != nullptr) dialog->hide();
            });
            layout->addWidget(button);
        }
        // Takes up spare height so that a short list stays at the top instead of being spread out.
        layout->addStretch(1);

        auto* scroller = new QScrollArea();
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(true);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setMaximumHeight(450);
        scroller->setWidget(panel);
        dialog->setContent(scroller);

        QCoro::Task<ui::DialogResult> shown = context.showDialog(dialog);
        co_await shown;
        if (dialog != nullptr) dialog->deleteLater();

        // A choice made for a record that is no longer current is dropped.
        if (fieldKey && !chosen->empty() && inspection.id == id) {
            // The field is changed in the live record before saving, so a full copy is kept to
            // restore it if the save fails.
            const Inspection before = inspection;
            inspection.fields[*fieldKey] = *chosen;
            if (context.saveInspection()) {
                context.navigation().pole();
            } else {
                inspection = before;
            }
        }
    } catch (const std::exception& failure) {
        // The failure may come before the dialog exists or after it has gone, hence the null
        // check.
        if (dialog != nullptr) dialog->deleteLater();
        context.setStatus(std::string("Cannot open additional information: ") + failure.what());
    }
}

}  // namespace pole::screens
