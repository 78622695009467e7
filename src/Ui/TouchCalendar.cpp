#include "Ui/TouchCalendar.h"

#include "Ui/Accessibility.h"
#include "Ui/Flyout.h"
#include "Ui/Style.h"

#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace pole::ui {
namespace {

// Seven columns of days under a row of weekday names, six weeks, and the month
// bar above them: every part a finger's size.
QCalendarWidget* makeCalendar(QDateEdit* box) {
    auto* calendar = new QCalendarWidget();
    calendar->setLocale(box->locale());
    calendar->setFirstDayOfWeek(Qt::Sunday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    calendar->setGridVisible(true);
    calendar->setDateRange(box->minimumDate(), box->maximumDate());
    calendar->setSelectedDate(box->date());
    setAccessibleText(calendar, box->accessibleName() + QStringLiteral(" calendar"));
    if (auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))) {
        // A grid line takes a pixel of each row and column: the day inside it
        // is still a finger's size.
        const int section = kTouchMinimum + (days->showGrid() ? 1 : 0);
        days->horizontalHeader()->setMinimumSectionSize(section);
        days->verticalHeader()->setMinimumSectionSize(section);
        days->setMinimumSize(7 * section + 2, 7 * section + 2);
        days->setAccessibleName(box->accessibleName() + QStringLiteral(" days"));
    }
    for (auto* button : calendar->findChildren<QToolButton*>()) {
        button->setMinimumSize(kTouchMinimum, kTouchMinimum);
    }
    if (auto* previous = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
        setAccessibleText(previous, QStringLiteral("Previous month"));
    }
    if (auto* next = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
        setAccessibleText(next, QStringLiteral("Next month"));
    }
    for (auto* year : calendar->findChildren<QAbstractSpinBox*>()) {
        year->setMinimumHeight(kTouchMinimum);
    }
    return calendar;
}

}  // namespace

QWidget* touchDateRow(QDateEdit* box) {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    box->setCalendarPopup(false);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    layout->addWidget(box, 1);

    auto* open = new QPushButton(QStringLiteral("\u25BE"));
    open->setMinimumSize(kTouchMinimum, kTouchMinimum);
    open->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleText(open, box->accessibleName() + QStringLiteral(" calendar"));
    layout->addWidget(open);

    auto* flyout = new Flyout(row);
    flyout->setAccessibleName(box->accessibleName() + QStringLiteral(" calendar pop-up"));
    QPointer<QDateEdit> target(box);
    QObject::connect(open, &QPushButton::clicked, flyout, [flyout, open, target] {
        if (target == nullptr) return;
        // Made afresh each time, from the box's range and date of the moment.
        QCalendarWidget* calendar = makeCalendar(target);
        QObject::connect(calendar, &QCalendarWidget::clicked, flyout, [flyout, target](QDate date) {
            flyout->hideFlyout();
            if (target != nullptr && date >= target->minimumDate() && date <= target->maximumDate()) {
                target->setDate(date);
            }
        });
        flyout->setContent(calendar);
        flyout->showAt(open);
    });
    return row;
}

}  // namespace pole::ui
