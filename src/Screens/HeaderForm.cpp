#include "Screens/HeaderForm.h"

#include "Core/Text.h"
#include "Core/WeatherCondition.h"
#include "Inspection/HeaderFields.h"
#include "Ui/Columns.h"
#include "Ui/FormFields.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"
#include "Ui/TextFilter.h"
#include "Weather/WeatherChoiceList.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>

#include <algorithm>
#include <memory>

namespace pole::screens {
namespace {

const std::vector<std::string> kSides{"", "S", "N", "W", "E", "NW", "NE", "SW", "SE"};

// What the handlers of one form share. The record outlives the form: it is
// the application's current record.
struct HeaderFormState {
    Inspection& record;
    std::function<void()> changed;
    std::function<void(std::string)> status;
    QPointer<QComboBox> side;

    // The side may only be chosen for a complete location; without one it is
    // emptied. Selecting the blank item here is not an edit of its own: the
    // edit that called this saves the record.
    void updateSideChoice() {
        const bool complete = record.header.completeLocation();
        if (side == nullptr) return;
        side->setEnabled(complete);
        if (!complete) {
            record.header.side.clear();
            const QSignalBlocker quiet(side);
            side->setCurrentIndex(0);
        }
    }
};

using State = std::shared_ptr<HeaderFormState>;

// A text box for a township or range: the typed text is kept in the record's
// field, the number and direction in the header when the text reads.
QLineEdit* townshipRangeField(QWidget* panel, const State& state, const std::string& key, const QString& label,
                              std::optional<std::int32_t> Header::*number, std::string Header::*direction,
                              const std::string& letters) {
    Header& header = state->record.header;
    const std::string initial = townshipRangeText(state->record, key, header.*number, header.*direction);
    return ui::text(panel, label, initial, 4,
                    [state, key, number, direction, letters](const std::string& typed) {
                        Header& edited = state->record.header;
                        state->record.fields[key] = typed;
                        const auto parsed = parseTownshipRange(typed, letters);
                        if (parsed) {
                            edited.*number = parsed->first;
                            edited.*direction = std::string(1, parsed->second);
                        } else {
                            (edited.*number).reset();
                        }
                        state->updateSideChoice();
                        state->changed();
                        if (!parsed && !trimWhitespace(typed).empty()) {
                            state->status("Use a number followed by a direction, such as 14N or 35E.");
                        }
                    },
                    false, {});
}

}  // namespace

void headerForm(QWidget* parent, Inspection& record, std::function<void()> changed,
                std::function<void(std::string)> status, std::vector<std::string> customers, QLabel* weatherLine) {
    auto state = std::make_shared<HeaderFormState>(HeaderFormState{record, std::move(changed), std::move(status), {}});
    Header& header = record.header;
    if (std::find(customers.begin(), customers.end(), header.customer) == customers.end()) {
        customers.push_back(header.customer);
    }

    auto* first = new QWidget();
    QLineEdit* job = ui::text(
        first, QStringLiteral("Job Number"), header.jobNumber, 16,
        [state](const std::string& typed) {
            state->record.header.jobNumber = typed;
            state->changed();
        },
        false, [](const std::string& typed) { return isValidJobNumber(typed); });
    ui::setBeforeChangeFilter(job,
                              [](const QString& proposed) { return filterHeaderCodeInput(proposed.toStdString()); });

    ui::choice(
        first, QStringLiteral("Customer"), header.customer, customers,
        [state](const std::string& chosen) {
            state->record.header.customer = chosen;
            state->changed();
        },
        true);

    if (weatherLine != nullptr) {
        ui::appendToPanel(first, weatherLine);
    } else {
        ui::choice(
            first, QStringLiteral("Weather"), weatherCondition(header.weather), loadWeatherConditions(header.weather),
            [state](const std::string& chosen) {
                state->record.header.weather = replaceWeatherCondition(state->record.header.weather, chosen);
                state->changed();
            },
            true);
    }

    ui::text(first, QStringLiteral("Map number"), header.mapNumber, 55,
             [state](const std::string& typed) {
                 state->record.header.mapNumber = typed;
                 state->changed();
             },
             false, {});
    ui::appendToPanel(parent, ui::responsive(first));
    delete first;

    auto* second = new QWidget();
    townshipRangeField(second, state, "header_township", QStringLiteral("Township (e.g. 14N)"), &Header::township,
                       &Header::townshipDirection, "NS");
    townshipRangeField(second, state, "header_range", QStringLiteral("Range (e.g. 35E)"), &Header::rangeNumber,
                       &Header::rangeDirection, "EW");
    ui::appendToPanel(parent, ui::stack(second, {1, 1}, 8));
    delete second;

    auto* third = new QWidget();
    ui::text(third, QStringLiteral("Section"), sectionText(record), 2,
             [state](const std::string& typed) {
                 Header& edited = state->record.header;
                 state->record.fields["header_section"] = typed;
                 edited.section = parseSectionText(typed);
                 state->updateSideChoice();
                 state->changed();
                 if (!edited.section && !trimWhitespace(typed).empty()) {
                     state->status("Section must be a whole number from 1 to 36.");
                 }
             },
             true, {});
    state->side = ui::choice(
        third, QStringLiteral("Side"), header.side, kSides,
        [state](const std::string& chosen) {
            if (state->side == nullptr || state->side->currentIndex() < 0) return;  // nothing selected
            state->record.header.side = state->record.header.completeLocation() ? chosen : std::string();
            state->changed();
        },
        false);
    ui::appendToPanel(parent, ui::stack(third, {1, 1}, 8));
    delete third;

    state->updateSideChoice();
}

}  // namespace pole::screens
