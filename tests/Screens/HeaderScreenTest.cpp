/*
 * Drives the header form through its real widgets and checks when CONTINUE is offered, which
 * customers are listed and how the inspector's name gets into the record. The header and home
 * screens share one context, so going back replaces the header's page with the home page. The
 * tests change the settings or the record in memory, call show() or notifyHeaderState(), then read
 * the page, the status line and the database.
 */
#include "Screens/HeaderScreen.h"

#include "Core/HeaderValidation.h"
#include "Screens/HomeScreen.h"
#include "Ui/Accessibility.h"
#include "support/ScreenFixture.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pole {
namespace {

const char* const kRange = "Range (e.g. 35E)";

// The header screen of a device whose settings name an inspector; BACK leads
// to the real home screen.
class HeaderScreenTest : public ::testing::Test, public test::ScreenFixture {
protected:
    explicit HeaderScreenTest(const std::string& inspector = "Dana Reyes") : ScreenFixture(inspector) {
        context.navigation().home = [this](std::optional<std::int64_t> id) {
            visited.push_back("home");
            home.show(id);
        };
    }

    // Newly placed controls are shown from the event loop: it runs first.
    bool continueShown() const {
        QCoreApplication::processEvents();
        return header.headerStatus != nullptr && header.headerStatus->isVisibleTo(page());
    }

    // Both screens are given the context of the ScreenFixture base, which is built before these
    // members and destroyed after them.
    screens::HeaderScreen header{context};
    screens::HomeScreen home{context};
};

TEST_F(HeaderScreenTest, ContinueFollowsTheHeaderCheckAndTheSettings) {
    header.show();
    type("Job Number", "J-100");
    choose("Weather", "Rain");
    ASSERT_TRUE(continueShown());
    EXPECT_TRUE(header.isHeaderComplete());

    // isHeaderComplete() reads the settings at the time of the call, so it turns false at once;
    // the control is looked at after notifyHeaderState(), which passes the change on to the page.
    context.settings().TimeZone = "UTC";
    EXPECT_FALSE(header.isHeaderComplete());
    header.notifyHeaderState();
    EXPECT_FALSE(continueShown());
    context.settings().TimeZone = "Pacific Standard Time";
    // A space and a tab count as no inspector.
    context.settings().Inspector = " \t";
    EXPECT_FALSE(header.isHeaderComplete());
    context.settings().Inspector = "Dana Reyes";
    header.notifyHeaderState();
    EXPECT_TRUE(continueShown());

    // CONTINUE saves and goes on to the pole screen.
    QAbstractButton* next = test::button(page(), "Continue to Pole Info");
    ASSERT_NE(next, nullptr);
    next->click();
    EXPECT_EQ(lastVisit(), "pole");
    EXPECT_EQ(context.database()->loadInspection(context.inspection().id).header.weather, "Rain");
    // Section may stay empty, but a filled one is checked: 40 lies above 36, so the status
    // explains it and CONTINUE goes.
    type("Section", "40");
    EXPECT_EQ(status(), "Section must be a whole number from 1 to 36.");
    EXPECT_FALSE(continueShown());
    // Section still holds 40, yet the status turns to the range, the field edited last.
    type(kRange, "35X");
    EXPECT_EQ(status(), "Use a number followed by a direction, such as 14N or 35E.");
    type(kRange, "");
    type("Section", "");
    EXPECT_TRUE(continueShown());

    // Leaving the screen drops CONTINUE, so a later notice changes nothing there.
    QAbstractButton* back = test::button(page(), "Back to Home");
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_EQ(lastVisit(), "home");
    EXPECT_EQ(header.headerStatus, nullptr);
    header.notifyHeaderState();
}

TEST_F(HeaderScreenTest, TheConfiguredCustomerFollowsTheFilesNames) {
    context.settings().Customer = "Westfork Power";
    header.show();
    EXPECT_EQ(context.inspection().header.customer, "Westfork Power") << "a new record takes the configured customer";
    struct Case {
        const char* recordCustomer;
        std::vector<std::string> offered;
    };
    // A record that names the configured customer adds no duplicate, so two items remain; a record
    // with an unlisted customer gets it appended as a third.
    for (const Case& c : {Case{"Westfork Power", {"Delvaro Valley Electric Cooperative", "Westfork Power"}},
                          Case{"Plains Rural Electric",
                               {"Delvaro Valley Electric Cooperative", "Westfork Power", "Plains Rural Electric"}}}) {
        context.inspection().header.customer = c.recordCustomer;
        header.show();
        QComboBox* customer = field<QComboBox>("Customer");
        ASSERT_NE(customer, nullptr);
        std::vector<std::string> items;
        for (int i = 0; i < customer->count(); ++i) items.push_back(customer->itemText(i).toStdString());
        EXPECT_EQ(items, c.offered) << c.recordCustomer;
        EXPECT_EQ(customer->currentText().toStdString(), c.recordCustomer);
    }
}

class HeaderScreenOfAnotherInspectorTest : public HeaderScreenTest {
protected:
    HeaderScreenOfAnotherInspectorTest() : HeaderScreenTest("Lee Park") {}
};

TEST_F(HeaderScreenOfAnotherInspectorTest, TheInspectorOfTheSettingsFillsAnEmptyHeader) {
    header.show();
    const std::int64_t id = context.inspection().id;
    EXPECT_EQ(context.database()->loadInspection(id).header.inspector, "Lee Park");

    // The blank name is saved first, so the database check at the end can pass just when show()
    // itself stores the new inspector.
    context.inspection().header.inspector = "";
    ASSERT_TRUE(context.saveInspection());
    context.settings().Inspector = "Kim Ode";
    header.show();
    EXPECT_EQ(context.inspection().header.inspector, "Kim Ode");
    EXPECT_EQ(context.database()->loadInspection(id).header.inspector, "Kim Ode");
}

}  // namespace
}  // namespace pole
