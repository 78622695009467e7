/*
 * Types and picks in the form that headerForm builds, then checks the record behind it. The form
 * writes straight into the Inspection it is given: the location texts as typed go into fields, and
 * the values read from them into header. It reports through two callbacks, which the fixture turns
 * into a count of changes and a list of hints. A test prepares the record before build(), because
 * the form takes its first texts and choices from it.
 */
#include "Screens/HeaderForm.h"

#include "Ui/Accessibility.h"
#include "Ui/Panel.h"
#include "support/Headings.h"
#include "support/ScreenTesting.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pole {
namespace {

// Both hints are compared whole with what the form reports, so a new wording in the form needs the
// same change here.
const std::string kDirectionHint = "Use a number followed by a direction, such as 14N or 35E.";
const std::string kSectionHint = "Section must be a whole number from 1 to 36.";

// The form on a page of its own, with every change and hint counted.
class HeaderFormTest : public ::testing::Test {
protected:
    // The application must exist before the first widget is made. The layout belongs to the page
    // it is created on and goes with it.
    void SetUp() override {
        test::ensureApplication();
        record.header.customer = "Delvaro Valley Electric Cooperative";
        page = std::make_unique<QWidget>();
        new QVBoxLayout(page.get());
    }

    // The default list holds the customer that SetUp gives the record, so the form need not add
    // one. The null last argument means no weather line is supplied, and the form then offers its
    // own Weather choice.
    void build(std::vector<std::string> customers = {"Delvaro Valley Electric Cooperative"}) {
        screens::headerForm(
            page.get(), record, [this] { ++changes; }, [this](std::string text) { hints.push_back(text); },
            std::move(customers), nullptr);
        page->show();
    }

    template <typename T>
    T* field(const char* name) {
        T* found = ui::findByAccessibleName<T>(page.get(), QString::fromUtf8(name));
        // A fatal assertion cannot be used in a function that returns a value, so a missing field
        // is reported here by name.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* box(const char* name) { return field<QLineEdit>(name); }
    QComboBox* side() { return field<QComboBox>("Side"); }

    // Replaces a box's text the way a user does: select all, type.
    void type(const char* name, const char* text) {
        // Each character is a separate key press, so the form also handles the unfinished texts:
        // "14n" arrives as "1", "14" and "14n". The first key replaces the selection, so no empty
        // text comes in between. An empty text has no key to type, hence Delete.
        QLineEdit* target = box(name);
        target->setFocus();
        target->selectAll();
        if (*text == '\0') {
            QTest::keyClick(target, Qt::Key_Delete);
        } else {
            QTest::keyClicks(target, QString::fromUtf8(text));
        }
    }

    void choose(QComboBox* combo, const char* item) {
        const int index = combo->findText(QString::fromUtf8(item));
        // Without this check an unknown item, index -1, would keep the second loop pressing Up for
        // ever at the first item.
        ASSERT_GE(index, 0) << item;
        combo->setFocus();
        while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
    }

    // Declared before the page so that it outlives the form that edits it.
    Inspection record;
    std::unique_ptr<QWidget> page;
    int changes = 0;
    std::vector<std::string> hints;
};

TEST_F(HeaderFormTest, TypedLocationIsKeptAsTypedAndParsed) {
    build();
    EXPECT_FALSE(side()->isEnabled());

    type("Township (e.g. 14N)", "14n");
    type("Range (e.g. 35E)", "35E");
    EXPECT_FALSE(side()->isEnabled()) << "no section yet";
    type("Section", "7");
    EXPECT_TRUE(side()->isEnabled());
    choose(side(), "NW");

    EXPECT_EQ(record.fields["header_township"], "14n");
    EXPECT_EQ(record.fields["header_range"], "35E");
    EXPECT_EQ(record.fields["header_section"], "7");
    EXPECT_EQ(record.header.township, 14);
    EXPECT_EQ(record.header.townshipDirection, "N");
    EXPECT_EQ(record.header.rangeNumber, 35);
    EXPECT_EQ(record.header.rangeDirection, "E");
    EXPECT_EQ(record.header.section, 7);
    EXPECT_EQ(record.header.side, "NW");
    // "1" and "14" do not read yet, nor "3" and "35": each keystroke is saved and hinted.
    EXPECT_EQ(hints, std::vector<std::string>(4, kDirectionHint));
    // Seven key presses, 3 for "14n", 3 for "35E" and 1 for "7", and at least one more change for
    // the side. The arrow keys may pass other sides on the way to NW, so the total is a lower
    // bound.
    EXPECT_GE(changes, 8);

    // A rebuilt form shows the texts as typed.
    page = std::make_unique<QWidget>();
    new QVBoxLayout(page.get());
    build();
    // The header holds 14 and "N", so a lower-case "n" can only come from the text kept in fields,
    // which goes before the header's values.
    EXPECT_EQ(box("Township (e.g. 14N)")->text(), "14n");
    EXPECT_EQ(side()->currentText(), "NW");
    EXPECT_TRUE(side()->isEnabled());
}

TEST_F(HeaderFormTest, UnreadableTextsClearTheNumberWithAHint) {
    record.header.township = 14;
    record.header.townshipDirection = "N";
    record.header.rangeNumber = 35;
    record.header.rangeDirection = "E";
    record.header.section = 7;
    record.header.side = "NW";
    build();
    EXPECT_EQ(box("Township (e.g. 14N)")->text(), "14N") << "no typed text: the header's own location";
    EXPECT_EQ(box("Range (e.g. 35E)")->text(), "35E");
    EXPECT_EQ(box("Section")->text(), "7");
    EXPECT_TRUE(side()->isEnabled());

    // A number without a direction does not read, and a side needs the whole location, so the side
    // is cleared and disabled too. One key press gives exactly one hint.
    type("Township (e.g. 14N)", "7");
    EXPECT_FALSE(record.header.township);
    EXPECT_EQ(record.fields["header_township"], "7");
    EXPECT_EQ(record.header.side, "");
    EXPECT_FALSE(side()->isEnabled());
    EXPECT_EQ(side()->currentIndex(), 0);
    EXPECT_EQ(hints, std::vector<std::string>{kDirectionHint});

    type("Township (e.g. 14N)", "14S");
    EXPECT_EQ(record.header.township, 14);
    EXPECT_EQ(record.header.townshipDirection, "S");
    EXPECT_TRUE(side()->isEnabled());
    EXPECT_EQ(record.header.side, "") << "the side does not come back";

    struct SectionCase {
        const char* text;
        std::optional<std::int32_t> section;
        bool hint;
    };
    // Township and range are readable here, so the side depends on the section alone. Only the
    // last hint counts: "37" and "3a" pass through a valid "3" before they fail. An empty section
    // clears the number but is no mistake, so it gives no hint.
    for (const SectionCase& c :
         {SectionCase{"0", std::nullopt, true}, SectionCase{"37", std::nullopt, true},
          SectionCase{"3a", std::nullopt, true}, SectionCase{"36", 36, false}, SectionCase{"", std::nullopt, false}}) {
        hints.clear();
        type("Section", c.text);
        EXPECT_EQ(record.header.section, c.section) << c.text;
        EXPECT_EQ(record.fields["header_section"], c.text);
        EXPECT_EQ(!hints.empty() && hints.back() == kSectionHint, c.hint) << c.text;
        EXPECT_EQ(side()->isEnabled(), c.section.has_value()) << c.text;
    }
}

TEST_F(HeaderFormTest, JobNumberRefusesWhatItCannotHold) {
    build();
    QLineEdit* job = box("Job Number");
    QLabel* label = test::headingOf(job);
    type("Job Number", "AB-12");
    EXPECT_EQ(record.header.jobNumber, "AB-12");
    job->selectAll();
    // Inserted in one piece over the selection, as a paste would be. Dropping just the blank would
    // have left "AB-1234".
    job->insert(QStringLiteral("AB-12 34"));
    EXPECT_EQ(job->text(), "AB-12") << "a paste with a blank is refused whole";
    // Ten letters, a hyphen and six digits make 17 characters; the final "6" does not get in and
    // the first 16 stay.
    type("Job Number", "ABCDEFGHIJ-123456");
    EXPECT_EQ(record.header.jobNumber, "ABCDEFGHIJ-12345") << "a 17th character is refused";
    type("Job Number", "");
    EXPECT_EQ(record.header.jobNumber, "");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->font().bold()) << "an empty job number is marked invalid";
}

TEST_F(HeaderFormTest, CustomersAndWeather) {
    record.header.customer = "Westfork Power";
    record.header.weather = "Cloudy 5mph-NW 41F";
    build({"Delvaro Valley Electric Cooperative", "Plains Rural Electric"});
    QComboBox* customer = field<QComboBox>("Customer");
    // The record's customer is not among the two given, so the form adds it at the end, at index
    // 2, rather than lose it.
    ASSERT_EQ(customer->count(), 3);
    EXPECT_EQ(customer->itemText(2), "Westfork Power");
    EXPECT_EQ(customer->currentText(), "Westfork Power");
    choose(customer, "Plains Rural Electric");
    EXPECT_EQ(record.header.customer, "Plains Rural Electric");

    QComboBox* weather = field<QComboBox>("Weather");
    EXPECT_EQ(weather->currentText(), "Cloudy");
    // Only the leading word of the weather text is the choice: "Cloudy" becomes "Rain", and the
    // wind and temperature after it stay.
    choose(weather, "Rain");
    EXPECT_EQ(record.header.weather, "Rain 5mph-NW 41F");
}

TEST_F(HeaderFormTest, AWeatherLineStandsInForTheChoice) {
    // Created without a parent; the form places it on the page, which from then on owns and
    // deletes it.
    auto* line = new QLabel(QStringLiteral("Weather: Cloudy"));
    screens::headerForm(
        page.get(), record, [] {}, [](std::string) {}, {}, line);
    EXPECT_EQ(ui::findByAccessibleName<QComboBox>(page.get(), QStringLiteral("Weather")), nullptr);
    EXPECT_TRUE(page->isAncestorOf(line));
}

}  // namespace
}  // namespace pole
