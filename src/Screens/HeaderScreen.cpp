#include "Screens/HeaderScreen.h"

#include "Configuration/Customers.h"
#include "Configuration/TimeZones.h"
#include "Core/HeaderValidation.h"
#include "Core/Text.h"
#include "Platform/AppFolders.h"
#include "Screens/HeaderForm.h"
#include "Screens/ScreenContext.h"
#include "Ui/Columns.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"
#include "Weather/WeatherState.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace pole::screens {
namespace {

// The customers offered: the configured one, then those of Customers.xml with
// the configured one after them when the file lacks it.
std::vector<std::string> customerNames(const std::vector<CustomerInfo>& customers, const std::string& configured) {
    std::vector<std::string> names;
    for (const CustomerInfo& customer : customers) names.push_back(customer.name);
    if (names.empty()) return {configured};
    if (std::find(names.begin(), names.end(), configured) == names.end()) names.push_back(configured);
    return names;
}

}  // namespace

HeaderScreen::HeaderScreen(ScreenContext& context) : context_(context) {
    context_.onLeavePage([this](const std::string&) { headerStatus = nullptr; });
}

void HeaderScreen::show() {
    ScreenContext& context = context_;
    Inspection& inspection = context.inspection();
    const DeviceSettings& settings = context.settings();
    context.setScreen("header", "Header Info");

    if (inspection.id == 0) {
        try {
            Inspection created = context.database()->createInspection(std::nullopt);
            if (context.navigation().newRecordWeather) {
                created.header.weather = context.navigation().newRecordWeather(created.header);
            }
            inspection = std::move(created);
            inspection.header.customer = settings.Customer;
            context.database()->savePole(inspection);
        } catch (const std::exception& failure) {
            context.setStatus(failure.what());
            return;
        }
    }
    if (inspection.status == kStatusDraft && trimWhitespace(inspection.header.inspector).empty() &&
        !trimWhitespace(settings.Inspector).empty()) {
        inspection.header.inspector = settings.Inspector;
        if (!context.saveInspection()) return;
    }

    context.leavePage();

    std::vector<std::string> customers{settings.Customer};
    try {
        customers = customerNames(readCustomers(assetsDirectory() / "Customers.xml"), settings.Customer);
    } catch (const std::exception& failure) {
        context.reportFailure(QStringLiteral("Customer list unavailable"), QString::fromUtf8(failure.what()));
    }

    const std::filesystem::path icons = assetsDirectory() / "icons" / "handheld" / "optimized";
    ui::GraphicButton* next =
        ui::graphicButton(icons / "simple-continue.png", QStringLiteral("Continue to Pole Info"), 80);
    ui::onClick(next, [this] {
        context_.start(QStringLiteral("Continue to Pole Info"), [this] {
            if (isHeaderComplete() && context_.saveInspection()) context_.navigation().pole();
        });
    });

    weatherLine = nullptr;
    if (weather::weatherEnabled(settings)) {
        auto* line = new QLabel(context.page());
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setAccessibleName(QStringLiteral("Weather"));
        weatherLine = line;
        context.navigation().applyHandheldWeather();
    }
    headerForm(
        context.page(), inspection,
        [this] {
            context_.saveInspection();
            notifyHeaderState();
        },
        [this](const std::string& text) { context_.setStatus(text); }, customers, weatherLine);
    if (weatherLine != nullptr) context.navigation().refreshWeather();

    ui::GraphicButton* back = ui::graphicButton(icons / "back_001.png", QStringLiteral("Back to Home"), 80);
    ui::onClick(back, [this] {
        context_.start(QStringLiteral("Back to Home"), [this] { context_.navigation().home(std::nullopt); });
    });

    QWidget* continuePanel = ui::iconCaptionPanel(next, QStringLiteral("CONTINUE"), false);
    headerStatus = continuePanel;
    auto* row = new QWidget();
    ui::appendToPanel(row, ui::iconCaptionPanel(back, QStringLiteral("BACK"), false));
    ui::appendToPanel(row, continuePanel);
    ui::appendToPanel(context.page(), ui::stack(row, {1, 1}, 8));
    delete row;

    notifyHeaderState();
}

bool HeaderScreen::isHeaderComplete() const {
    return validateHeader(context_.inspection(), false).empty() &&
           !trimWhitespace(context_.settings().Inspector).empty() && isSupportedTimeZone(context_.settings().TimeZone);
}

void HeaderScreen::notifyHeaderState() {
    if (headerStatus != nullptr) headerStatus->setVisible(isHeaderComplete());
}

}  // namespace pole::screens
