#include "Ui/TabletRibbon.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <utility>
#include <vector>

namespace pole::ui {
namespace {

using Items = std::vector<std::pair<const char*, const char*>>;

void addMenu(QMenuBar* bar, const char* title, const Items& items, const std::function<void(std::string)>& command) {
    QMenu* menu = bar->addMenu(QString::fromUtf8(title));
    menu->setAccessibleName(QString::fromUtf8(title));
    for (const auto& [label, key] : items) {
        QAction* item = menu->addAction(QString::fromUtf8(label));
        item->setData(QString::fromUtf8(key));
        item->setToolTip(QString::fromUtf8(label));
        QObject::connect(item, &QAction::triggered, bar, [command, chosen = std::string(key)] { command(chosen); });
    }
}

}  // namespace

QMenuBar* tabletRibbon(std::function<void(std::string)> command) {
    auto* bar = new QMenuBar();
    bar->setNativeMenuBar(false);
    bar->setAccessibleName(QStringLiteral("Menu"));
    bar->setFixedHeight(28);
    bar->setStyleSheet(
        QStringLiteral("QMenuBar { background-color: white; padding: 0px; font-size: 12px; }"
                       "QMenuBar::item { padding: 0px 10px; margin: 0px; }"));
    addMenu(bar, "FILE",
            {{"EXPORT PDF RECORDS", "pdf"},
             {"EXPORT GEOPACKAGE", "gpkg"},
             {"EXPORT EXCEL", "excel"},
             {"EXPORT ACCESS", "access"},
             {"BACKUP", "backup"},
             {"RESTORE", "restore"},
             {"CLEAR RECORDS", "clear"},
             {"SYNC DATA", "sync"},
             {"EXIT", "exit"}},
            command);
    addMenu(bar, "FORMS", {{"POLE RECORDS", "records"}, {"TIME SHEET", "timesheet"}}, command);
    addMenu(bar, "SETTINGS", {{"OPEN SETTINGS", "settings"}}, command);
    return bar;
}

void updateRibbonItems(QMenuBar* ribbon, std::string_view screenKey, bool credentialsAvailable, bool syncDisabled) {
    if (ribbon == nullptr) {
        return;
    }
    for (QAction* menuAction : ribbon->actions()) {
        QMenu* menu = menuAction->menu();
        if (menu == nullptr) {
            continue;
        }
        for (QAction* item : menu->actions()) {
            const QString key = item->data().toString();
            if (key.isEmpty()) {
                continue;
            }
            if (key == QLatin1String("sync")) {
                item->setVisible(!syncDisabled);
                item->setEnabled(credentialsAvailable);
            } else if (key == QLatin1String("timesheet")) {
                item->setEnabled(screenKey != "timesheet");
            } else {
                item->setEnabled(true);
            }
        }
    }
}

}  // namespace pole::ui
