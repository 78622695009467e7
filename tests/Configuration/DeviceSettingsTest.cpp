/*
 * Exercises the reading, checking and writing of settings.xml. Texts are written into a temporary
 * folder and loaded, or settings are saved and the file is compared, byte for byte or after
 * loading it again. The fixture fixes the TZ variable, because the default time zone is derived
 * from it. Tables of cases pin the exact sentence of a refusal and, where two rules are broken,
 * which one is reported. The later tests make writes and flushes fail on request, and check what
 * then stands under the file's name and that no temporary file stays behind.
 */
#include "Configuration/DeviceSettings.h"

#include "support/FailingWriter.h"
#include "support/Messages.h"
#include "support/TempDir.h"
#include "support/Utf16Bytes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

using namespace pole;
namespace fs = std::filesystem;

namespace {

using pole::test::messageOf;
using pole::test::utf16WithBom;

// Completes the document round the given elements, so a case spells out just the settings it is
// about. Settings left out take their defaults.
std::string wrap(std::string_view keys) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings>" + std::string(keys) + "</Settings>\n";
}

// Writes to the same settings.xml each time, replacing the text before it. previous stays null
// unless a test checks what is carried over from earlier settings.
DeviceSettings loadText(const test::TempDir& dir, std::string_view document, const DeviceSettings* previous = nullptr) {
    test::writeFile(dir / "settings.xml", document);
    return loadSettings(dir / "settings.xml", previous);
}

// What a fresh device writes, with the time zone fixed.
constexpr const char* kDefaultDocument =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Settings>\n"
    "  <Mode>Handheld</Mode>\n"
    "  <CircCalcEnabled>true</CircCalcEnabled>\n"
    "  <ReportLayout>Legacy</ReportLayout>\n"
    "  <Inspector></Inspector>\n"
    "  <VirtualKeyboardEnabled>false</VirtualKeyboardEnabled>\n"
    "  <GroundingEnabled>false</GroundingEnabled>\n"
    "  <EdmEnabled>false</EdmEnabled>\n"
    "  <ClearancesEnabled>false</ClearancesEnabled>\n"
    "  <AcceptMultipleInspectionMethods>false</AcceptMultipleInspectionMethods>\n"
    "  <GpsAdvancedMode>true</GpsAdvancedMode>\n"
    "  <GpsComPort>COM5</GpsComPort>\n"
    "  <GpsBaudRate>4800</GpsBaudRate>\n"
    "  <GpsUereMeters>0</GpsUereMeters>\n"
    "  <GpsGreenBelowMeters>3</GpsGreenBelowMeters>\n"
    "  <GpsRedFromMeters>10</GpsRedFromMeters>\n"
    "  <GpsEnabled>true</GpsEnabled>\n"
    "  <CheckGpsCadastral>false</CheckGpsCadastral>\n"
    "  <AdvancedWeatherData>false</AdvancedWeatherData>\n"
    "  <TimeZone>Eastern Standard Time</TimeZone>\n"
    "  <Customer>Delvaro Valley Electric Cooperative</Customer>\n"
    "  <ResistanceReadingLabel>Reading</ResistanceReadingLabel>\n"
    "  <ResistanceUnit>Ohms</ResistanceUnit>\n"
    "  <GpsToleranceMeters>804.67</GpsToleranceMeters>\n"
    "  <EffectiveCircumferenceWarningPercent>50</EffectiveCircumferenceWarningPercent>\n"
    "</Settings>\n";

class DeviceSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied before setenv runs, since the pointer from getenv may not stay valid once the
        // environment changes. An empty optional means that TZ was not set, which differs from
        // being set to an empty text.
        savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "America/New_York", 1);  // default TimeZone: Eastern
    }
    void TearDown() override {
        // A variable that was unset is removed again rather than left empty, so later tests find
        // the environment as it was.
        if (savedTz_) {
            ::setenv("TZ", savedTz_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
    }
    test::TempDir dir;

private:
    std::optional<std::string> savedTz_;
};

TEST_F(DeviceSettingsFile, MissingFileIsCreatedWithTheDefaults) {
    const fs::path path = dir / "new" / "folder" / "settings.xml";
    const DeviceSettings loaded = loadSettings(path);
    DeviceSettings expected;
    // A load turns this switch on whatever the default or the file says, so it is the one
    // difference from default-constructed settings.
    expected.GpsAdvancedMode = true;
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(loaded.TimeZone, "Eastern Standard Time");
    EXPECT_EQ(test::readFile(path), kDefaultDocument);
    EXPECT_FALSE(fs::exists(dir / "new" / "folder" / "settings.xml.tmp"));
    struct stat info {};
    ASSERT_EQ(::stat((dir / "new").c_str(), &info), 0);
    // The mask keeps the permission bits; 0700 gives access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The file it wrote loads again to the same settings.
    EXPECT_EQ(loadSettings(path), expected);
}

TEST_F(DeviceSettingsFile, ShippedDefaultFileIsWhatTheWriterWritesForTheDefaults) {
    DeviceSettings defaults;
    // The default time zone follows TZ. Without this check, a fixture setting that had no effect
    // would show up below as a difference in the shipped file.
    ASSERT_EQ(defaults.TimeZone, "Eastern Standard Time");
    saveSettings(defaults, dir / "settings.xml");
    const std::string shipped = test::readFile(test::testDataPath("../assets/settings.xml"));
    EXPECT_EQ(shipped, test::readFile(dir / "settings.xml"));
    // It differs from a fresh device's file only in the switch every load turns on.
    std::string fresh = kDefaultDocument;
    const std::string on = "<GpsAdvancedMode>true</GpsAdvancedMode>";
    // find returns npos when the element is not there, and replace would then throw, so the test
    // cannot go on with an unchanged text.
    fresh.replace(fresh.find(on), on.size(), "<GpsAdvancedMode>false</GpsAdvancedMode>");
    EXPECT_EQ(shipped, fresh);
}

TEST_F(DeviceSettingsFile, WriteThenReadGivesTheSameSettings) {
    // Many fields are moved away from their defaults, so a setting that is not written or not read
    // back shows up as a difference. GpsAdvancedMode has to be true, because loading would turn it
    // on anyway.
    DeviceSettings s;
    s.Mode = "Tablet";
    s.ReportLayout = "DVEC";
    s.CircCalcEnabled = false;
    s.VirtualKeyboardEnabled = true;
    s.GroundingEnabled = true;
    s.EdmEnabled = true;
    s.GpsEnabled = false;
    s.GpsAdvancedMode = true;
    s.GpsComPort = "COM12";
    s.GpsBaudRate = 115200;
    // As a double the sum is 0.30000000000000004, so the writer has to give 17 significant digits
    // for the same value to come back.
    s.GpsUereMeters = 0.1 + 0.2;  // no short decimal form
    s.GpsGreenBelowMeters = 2.5;
    s.GpsRedFromMeters = 1e300;
    s.CheckGpsCadastral = true;
    s.AdvancedWeatherData = true;
    s.ClearancesEnabled = true;
    s.AcceptMultipleInspectionMethods = true;
    // Covers the characters with a meaning in markup, a two-byte character, and the sequence that
    // ends a CDATA section, whose last character must not stand unescaped in plain text.
    s.Inspector = "A & B <Crew> \"Jo\" 'Ann' caf\xC3\xA9 ]]>";
    s.TimeZone = "Aleutian Standard Time";
    s.Customer = "Ost & West <Cooperative>";
    // An empty label is a real value and must not come back as the default, Reading.
    s.ResistanceReadingLabel = "";
    s.GpsToleranceMeters = 10000.0;
    s.EffectiveCircumferenceWarningPercent = 100;

    saveSettings(s, dir / "settings.xml");
    const std::string text = test::readFile(dir / "settings.xml");
    // Tablet is not stored: the writer puts Handheld in the file, which is why expected is changed
    // before the comparison below.
    EXPECT_NE(text.find("<Mode>Handheld</Mode>"), std::string::npos);
    EXPECT_NE(text.find("<Inspector>A &amp; B &lt;Crew&gt; \"Jo\" 'Ann' caf\xC3\xA9 ]]&gt;</Inspector>"),
              std::string::npos);
    EXPECT_NE(text.find("<GpsGreenBelowMeters>2.5</GpsGreenBelowMeters>"), std::string::npos);
    EXPECT_NE(text.find("<GpsToleranceMeters>10000.00</GpsToleranceMeters>"), std::string::npos);

    DeviceSettings expected = s;
    expected.Mode = "Handheld";
    EXPECT_EQ(loadSettings(dir / "settings.xml"), expected);

    // An independent parser must accept the file too. xmllint exits with zero for a well-formed
    // document, so it has to be installed for the test to pass.
    const std::string command = "xmllint --noout '" + (dir / "settings.xml").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(DeviceSettingsFile, ReaderRefusalsCarryTheirSentences) {
    // The cases also fix the order of the checks. A duplicate or an unknown name is reported
    // before the bad Mode beside it, and of two unknown names Alpha is given although Zeta comes
    // first in the file. The threshold cases rely on the defaults of 3 and 10: a green of 10
    // equals the default red, and a red of 2 falls below the default green.
    const struct {
        std::string document;
        const char* message;
    } cases[] = {
        {"", "settings.xml is empty."},
        {" \r\n\t", "settings.xml is empty."},
        // Not its syntax: its size is what is wrong.
        {wrap("<Inspector>" + std::string(50 << 20, 'a') + "</Inspector>"),
         "settings.xml is too large (more than 24 MiB)."},
        {"<Settings><Mode>Handheld</Mode>", "Cannot read settings.xml. Check its XML syntax and file permissions."},
        {"<!DOCTYPE Settings [<!ENTITY e \"x\">]><Settings><Inspector>&e;</Inspector></Settings>",
         "Cannot read settings.xml. Check its XML syntax and file permissions."},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Settings/>",
         "Cannot read settings.xml. Check its XML syntax and file permissions."},
        {wrap("<Inspector>caf\xE9</Inspector>"),
         "Cannot read settings.xml. Check its XML syntax and file permissions."},
        // Characters the writer cannot write are refused when a file holds them.
        {wrap("<Inspector>a&#1;b</Inspector>"), "Cannot read settings.xml. Check its XML syntax and file permissions."},
        {wrap("<Inspector>a\x1F"
              "b</Inspector>"),
         "Cannot read settings.xml. Check its XML syntax and file permissions."},
        {wrap("<Customer>a&#xFFFE;b</Customer>"),
         "Cannot read settings.xml. Check its XML syntax and file permissions."},
        {wrap("<Customer>a\xEF\xBF\xBF"
              "b</Customer>"),
         "Cannot read settings.xml. Check its XML syntax and file permissions."},
        {"<Setting/>", "settings.xml must have a Settings root element."},
        {wrap("<Mode>bad</Mode><Mode>Handheld</Mode>"), "Duplicate setting in settings.xml: Mode"},
        {wrap("<Inspector><b/></Inspector>"), "Nested settings.xml elements are not supported."},
        {wrap("<Mode>bad</Mode><Zeta/><Alpha/>"), "Unknown setting in settings.xml: Alpha"},
        {wrap("<Mode>handheld</Mode>"), "Mode must be Handheld, Tablet or Desktop."},
        {wrap("<ReportLayout>legacy</ReportLayout>"), "ReportLayout must be Legacy or DVEC."},
        {wrap("<TimeZone>Pacific</TimeZone>"), "TimeZone must be a supported US Windows time zone identifier."},
        {wrap("<TimeZone>pacific standard time</TimeZone>"),
         "TimeZone must be a supported US Windows time zone identifier."},
        {wrap("<GpsComPort>COM05</GpsComPort>"), "GpsComPort must be a COM port such as COM5."},
        {wrap("<GpsComPort>/dev/ttyS0</GpsComPort>"), "GpsComPort must be a COM port such as COM5."},
        {wrap("<GpsBaudRate>4800.0</GpsBaudRate>"), "GpsBaudRate must be a supported serial baud rate."},
        {wrap("<GpsBaudRate>+4800</GpsBaudRate>"), "GpsBaudRate must be a supported serial baud rate."},
        {wrap("<GpsBaudRate>14400</GpsBaudRate>"), "GpsBaudRate must be a supported serial baud rate."},
        {wrap("<GpsUereMeters>inf</GpsUereMeters>"), "GpsUereMeters must be a finite nonnegative number."},
        {wrap("<GpsUereMeters>nan</GpsUereMeters>"), "GpsUereMeters must be a finite nonnegative number."},
        {wrap("<GpsUereMeters>+1</GpsUereMeters>"), "GpsUereMeters must be a finite nonnegative number."},
        {wrap("<GpsUereMeters>0x10</GpsUereMeters>"), "GpsUereMeters must be a finite nonnegative number."},
        {wrap("<GpsUereMeters>1e999</GpsUereMeters>"), "GpsUereMeters must be a finite nonnegative number."},
        {wrap("<GpsGreenBelowMeters>-1</GpsGreenBelowMeters>"),
         "GpsGreenBelowMeters must be a finite nonnegative number."},
        {wrap("<GpsRedFromMeters>1 m</GpsRedFromMeters>"), "GpsRedFromMeters must be a finite nonnegative number."},
        {wrap("<GpsRedFromMeters></GpsRedFromMeters>"), "GpsRedFromMeters must be a finite nonnegative number."},
        {wrap("<GpsGreenBelowMeters>0</GpsGreenBelowMeters>"),
         "GPS thresholds must be positive and in ascending order."},
        {wrap("<GpsGreenBelowMeters>10</GpsGreenBelowMeters>"),
         "GPS thresholds must be positive and in ascending order."},
        {wrap("<GpsRedFromMeters>2</GpsRedFromMeters>"), "GPS thresholds must be positive and in ascending order."},
        // The thresholds are checked before the time zone, the time zone before the customer.
        {wrap("<TimeZone>UTC</TimeZone><GpsRedFromMeters>1</GpsRedFromMeters>"),
         "GPS thresholds must be positive and in ascending order."},
        {wrap("<Customer></Customer><TimeZone>UTC</TimeZone>"),
         "TimeZone must be a supported US Windows time zone identifier."},
        {wrap("<Customer> \n </Customer>"), "Customer cannot be blank in settings.xml."},
        {wrap("<ResistanceUnit>ohms</ResistanceUnit>"), "ResistanceUnit is defined as Ohms."},
        {wrap("<GpsToleranceMeters>10000.01</GpsToleranceMeters>"),
         "GpsToleranceMeters must be between 0 and 10000, with at most two decimals."},
        {wrap("<GpsToleranceMeters>1.234</GpsToleranceMeters>"),
         "GpsToleranceMeters must be between 0 and 10000, with at most two decimals."},
        {wrap("<GpsToleranceMeters>-5</GpsToleranceMeters>"),
         "GpsToleranceMeters must be between 0 and 10000, with at most two decimals."},
        {wrap("<EffectiveCircumferenceWarningPercent>0</EffectiveCircumferenceWarningPercent>"),
         "EffectiveCircumferenceWarningPercent must be 1\xE2\x80\x93"
         "100."},
        {wrap("<EffectiveCircumferenceWarningPercent>101</EffectiveCircumferenceWarningPercent>"),
         "EffectiveCircumferenceWarningPercent must be 1\xE2\x80\x93"
         "100."},
        {wrap("<EffectiveCircumferenceWarningPercent>5.0</EffectiveCircumferenceWarningPercent>"),
         "EffectiveCircumferenceWarningPercent must be 1\xE2\x80\x93"
         "100."},
        {wrap("<VirtualKeyboardEnabled>True</VirtualKeyboardEnabled>"),
         "VirtualKeyboardEnabled must be true or false."},
        {wrap("<GpsEnabled>1</GpsEnabled>"), "GpsEnabled must be true or false."},
        {wrap("<ClearancesEnabled></ClearancesEnabled>"), "ClearancesEnabled must be true or false."},
    };
    for (const auto& c : cases) {
        // Cut short because one of the documents holds 50 MiB of text.
        SCOPED_TRACE(c.document.substr(0, 200));
        EXPECT_EQ(messageOf([&] { loadText(dir, c.document); }), c.message);
    }
}

TEST_F(DeviceSettingsFile, ReaderAcceptsWhatTheFileMayHold) {
    const DeviceSettings defaults = [] {
        DeviceSettings d;
        d.GpsAdvancedMode = true;
        return d;
    }();
    // keys stands inside the root element, and expect applies to the defaults the changes that
    // loading it should make. Where expect does nothing, the keys are accepted but change nothing:
    // a Mode of Desktop or Tablet still loads as Handheld, and AdvancedInvoicing is a known name
    // whose text is ignored.
    const struct {
        std::string keys;
        std::function<void(DeviceSettings&)> expect;
    } cases[] = {
        {"", [](DeviceSettings&) {}},
        {"<Mode>Desktop</Mode><GpsAdvancedMode>false</GpsAdvancedMode>", [](DeviceSettings&) {}},
        {"<Mode>Tablet</Mode>", [](DeviceSettings&) {}},
        {"<EdmEnabled> true </EdmEnabled><GpsEnabled>\r\nfalse\n</GpsEnabled>",
         [](DeviceSettings& d) {
             // Blanks and line breaks round a value are dropped before it is compared with true or
             // false.
             d.EdmEnabled = true;
             d.GpsEnabled = false;
         }},
        {"<GpsToleranceMeters>10000</GpsToleranceMeters>", [](DeviceSettings& d) { d.GpsToleranceMeters = 10000.0; }},
        {"<GpsToleranceMeters>10000.00</GpsToleranceMeters>",
         [](DeviceSettings& d) { d.GpsToleranceMeters = 10000.0; }},
        {"<GpsToleranceMeters>0</GpsToleranceMeters>", [](DeviceSettings& d) { d.GpsToleranceMeters = 0.0; }},
        {"<EffectiveCircumferenceWarningPercent>1</EffectiveCircumferenceWarningPercent>",
         [](DeviceSettings& d) { d.EffectiveCircumferenceWarningPercent = 1; }},
        {"<EffectiveCircumferenceWarningPercent>100</EffectiveCircumferenceWarningPercent>",
         [](DeviceSettings& d) { d.EffectiveCircumferenceWarningPercent = 100; }},
        {"<GpsBaudRate>9600</GpsBaudRate><GpsComPort>COM65535</GpsComPort>",
         [](DeviceSettings& d) {
             d.GpsBaudRate = 9600;
             d.GpsComPort = "COM65535";
         }},
        {"<GpsUereMeters>1.5e1</GpsUereMeters><GpsGreenBelowMeters>.5</GpsGreenBelowMeters>"
         "<GpsRedFromMeters>5.</GpsRedFromMeters>",
         [](DeviceSettings& d) {
             // Numbers may have an exponent and may leave out the digits before or after the
             // point: 1.5e1 is 15, .5 is 0.5 and 5. is 5.
             d.GpsUereMeters = 15.0;
             d.GpsGreenBelowMeters = 0.5;
             d.GpsRedFromMeters = 5.0;
         }},
        {"<ResistanceUnit> Ohms </ResistanceUnit><AdvancedInvoicing>whatever &amp; more</AdvancedInvoicing>",
         [](DeviceSettings&) {}},
        {"<Inspector a=\"ignored\">Jo<!-- joined -->hn</Inspector>", [](DeviceSettings& d) { d.Inspector = "John"; }},
        {"<Inspector><![CDATA[A & <B>]]></Inspector>", [](DeviceSettings& d) { d.Inspector = "A & <B>"; }},
        {"<Inspector>x&#9;y&amp;z</Inspector>", [](DeviceSettings& d) { d.Inspector = "x\ty&z"; }},
        {"stray text<?pi x?><!-- c --><Customer>  Acme  </Customer>", [](DeviceSettings& d) { d.Customer = "Acme"; }},
        {"<TimeZone>Hawaiian Standard Time</TimeZone><ReportLayout>DVEC</ReportLayout>",
         [](DeviceSettings& d) {
             d.TimeZone = "Hawaiian Standard Time";
             d.ReportLayout = "DVEC";
         }},
        {"<Inspector/><ResistanceReadingLabel/>", [](DeviceSettings& d) { d.ResistanceReadingLabel = ""; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        DeviceSettings expected = defaults;
        c.expect(expected);
        // An uncaught exception would end the test at the first refused case. Caught here, it is
        // recorded as a failure with its sentence and the remaining cases still run.
        try {
            EXPECT_EQ(loadText(dir, wrap(c.keys)), expected);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // Local names: a prefixed root and keys read the same.
    DeviceSettings expected = defaults;
    expected.Inspector = "Ann";
    EXPECT_EQ(loadText(dir, "<s:Settings xmlns:s=\"urn:x\"><s:Inspector>Ann</s:Inspector></s:Settings>"), expected);
}

// Three switches are taken from previous when the file has no element for them. EdmEnabled has no
// such rule and falls back to its default, false.
TEST_F(DeviceSettingsFile, PreviousValueSuppliesThreeSwitchesTheFileLeavesOut) {
    DeviceSettings previous;
    previous.GroundingEnabled = true;
    previous.ClearancesEnabled = true;
    previous.CheckGpsCadastral = true;
    previous.EdmEnabled = true;  // not carried over
    const DeviceSettings a = loadText(dir, wrap(""), &previous);
    EXPECT_TRUE(a.GroundingEnabled);
    EXPECT_TRUE(a.ClearancesEnabled);
    EXPECT_TRUE(a.CheckGpsCadastral);
    EXPECT_FALSE(a.EdmEnabled);
    // A value in the file wins over previous, while a switch it does not name is still carried
    // over.
    const DeviceSettings b = loadText(dir, wrap("<GroundingEnabled>false</GroundingEnabled>"), &previous);
    EXPECT_FALSE(b.GroundingEnabled);
    EXPECT_TRUE(b.ClearancesEnabled);
}

TEST_F(DeviceSettingsFile, WriterRefusesWhatTheReaderWouldRefuse) {
    // Ordered comparisons with NaN are false, so a range test written as value < 0 || value >
    // limit would let it through. The cases with nan guard against that.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each change is made to settings that are otherwise the defaults; "inverted" and "equal" set
    // green to 12 and 10 against the default red of 10. In the last case 7,000,000 tabs are
    // written as references of four bytes, which makes 28,000,000 bytes, more than the 24 MiB
    // (25,165,824 bytes) that the reader takes.
    const struct {
        const char* what;
        std::function<void(DeviceSettings&)> change;
        const char* message;
    } cases[] = {
        {"Desktop", [](DeviceSettings& s) { s.Mode = "Desktop"; }, "Select Handheld or Tablet mode."},
        {"layout", [](DeviceSettings& s) { s.ReportLayout = "legacy"; }, "Select Legacy or DVEC report layout."},
        {"port", [](DeviceSettings& s) { s.GpsComPort = "COM0"; }, "Select valid serial GPS port and baud settings."},
        {"baud", [](DeviceSettings& s) { s.GpsBaudRate = 14400; }, "Select valid serial GPS port and baud settings."},
        {"zone", [](DeviceSettings& s) { s.TimeZone = "Eastern"; }, "Select a supported US time zone."},
        {"uere nan", [nan](DeviceSettings& s) { s.GpsUereMeters = nan; },
         "GpsUereMeters must be a finite nonnegative number."},
        {"uere negative", [](DeviceSettings& s) { s.GpsUereMeters = -0.5; },
         "GpsUereMeters must be a finite nonnegative number."},
        {"green inf", [inf](DeviceSettings& s) { s.GpsGreenBelowMeters = inf; },
         "GpsGreenBelowMeters must be a finite nonnegative number."},
        {"red inf", [inf](DeviceSettings& s) { s.GpsRedFromMeters = inf; },
         "GpsRedFromMeters must be a finite nonnegative number."},
        {"green zero", [](DeviceSettings& s) { s.GpsGreenBelowMeters = 0.0; },
         "GPS thresholds must be positive and in ascending order."},
        {"inverted", [](DeviceSettings& s) { s.GpsGreenBelowMeters = 12.0; },
         "GPS thresholds must be positive and in ascending order."},
        {"equal", [](DeviceSettings& s) { s.GpsGreenBelowMeters = 10.0; },
         "GPS thresholds must be positive and in ascending order."},
        {"blank customer", [](DeviceSettings& s) { s.Customer = ""; }, "Customer cannot be blank in settings.xml."},
        {"spaces customer", [](DeviceSettings& s) { s.Customer = "   "; }, "Customer cannot be blank in settings.xml."},
        {"tolerance high", [](DeviceSettings& s) { s.GpsToleranceMeters = 10000.01; },
         "GpsToleranceMeters must be between 0 and 10000, with at most two decimals."},
        {"tolerance negative", [](DeviceSettings& s) { s.GpsToleranceMeters = -1.0; },
         "GpsToleranceMeters must be between 0 and 10000, with at most two decimals."},
        {"tolerance nan", [nan](DeviceSettings& s) { s.GpsToleranceMeters = nan; },
         "GpsToleranceMeters must be between 0 and 10000, with at most two decimals."},
        {"percent 0", [](DeviceSettings& s) { s.EffectiveCircumferenceWarningPercent = 0; },
         "EffectiveCircumferenceWarningPercent must be 1\xE2\x80\x93"
         "100."},
        {"percent 101", [](DeviceSettings& s) { s.EffectiveCircumferenceWarningPercent = 101; },
         "EffectiveCircumferenceWarningPercent must be 1\xE2\x80\x93"
         "100."},
        {"invalid UTF-8", [](DeviceSettings& s) { s.Inspector = "caf\xE9"; }, "Invalid text in settings.xml."},
        {"non-character", [](DeviceSettings& s) { s.ResistanceReadingLabel = "x\xEF\xBF\xBF"; },
         "Invalid text in settings.xml."},
        {"start of heading",
         [](DeviceSettings& s) {
             // The literal is split because a hexadecimal escape takes in the hex digits that
             // follow it: the b would become part of the number.
             s.Inspector =
                 "a\x01"
                 "b";
         },
         "Settings text cannot contain control characters."},
        {"unit separator",
         [](DeviceSettings& s) {
             s.Customer =
                 "a\x1F"
                 "b";
         },
         "Settings text cannot contain control characters."},
        {"huge text", [](DeviceSettings& s) { s.Inspector.assign(11'000'000, 'x'); },
         "Cannot read settings.xml. Check its XML syntax and file permissions."},
        // Within the reader's text limit, but escaped larger than the file it reads.
        {"file too large", [](DeviceSettings& s) { s.Inspector = "a" + std::string(7'000'000, '\t') + "b"; },
         "Cannot write settings.xml."},
    };
    const fs::path path = dir / "settings.xml";
    // A known document is put in place first, so the checks in the loop can show that a refused
    // save leaves it untouched.
    test::writeFile(path, kDefaultDocument);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceSettings s;
        c.change(s);
        EXPECT_EQ(messageOf([&] { saveSettings(s, path); }), c.message);
        EXPECT_EQ(test::readFile(path), kDefaultDocument);
        EXPECT_FALSE(fs::exists(dir / "settings.xml.tmp"));
    }
}

// UTF-8 of every character XML allows, in code point order.
std::string everyXmlCharacter() {
    // The text comes to about 4.4 million bytes, below the length at which a single text is
    // refused.
    std::string text;
    const auto append = [&text](char32_t c) {
        // A code point under 0x80 is its own byte. Larger ones are split into groups of six bits
        // from the right; each group goes into a continuation byte marked 0x80, and the high bits
        // of the lead byte tell how many bytes belong to the character.
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            // U+00E9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+4E2D becomes E4 B8 AD, from the groups 4, 0x38 and 0x2D.
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // U+1F600 becomes F0 9F 98 80, from the groups 0, 0x1F, 0x18 and 0.
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    // XML 1.0 allows no other characters below 0x20.
    for (const char32_t c : {U'\t', U'\n', U'\r'}) append(c);
    // Stops before the surrogates, 0xD800 to 0xDFFF, which are not characters and have no valid
    // UTF-8 form.
    for (char32_t c = 0x20; c <= 0xD7FF; ++c) append(c);
    // Leaves out 0xFFFE and 0xFFFF, which XML excludes and the reader refuses.
    for (char32_t c = 0xE000; c <= 0xFFFD; ++c) append(c);
    for (char32_t c = 0x10000; c <= 0x10FFFF; ++c) append(c);
    return text;
}

TEST_F(DeviceSettingsFile, EveryTextTheReaderAcceptsIsWrittenAndReadBack) {
    const fs::path path = dir / "settings.xml";
    // Texts with tabs and line breaks, as a hand-edited or delivered file may hold them.
    const DeviceSettings loaded =
        loadText(dir, wrap("<Inspector>Ann&#9;Lee</Inspector><Customer>North&#10;Ridge&#13;&#10;Power</Customer>"
                           "<ResistanceReadingLabel>a&#13;b\n\tc</ResistanceReadingLabel>"));
    EXPECT_EQ(loaded.Inspector, "Ann\tLee");
    // The line breaks came in as character references, so the parser does not fold them: CR and LF
    // stay two characters.
    EXPECT_EQ(loaded.Customer, "North\nRidge\r\nPower");
    EXPECT_EQ(loaded.ResistanceReadingLabel, "a\rb\n\tc");
    saveSettings(loaded, path);
    EXPECT_NE(test::readFile(path).find("<Inspector>Ann&#9;Lee</Inspector>"), std::string::npos);
    EXPECT_EQ(loadSettings(path), loaded);

    // Every character XML allows, inside each free text (its ends are trimmed on reading).
    const std::string all = everyXmlCharacter();
    DeviceSettings s;
    s.GpsAdvancedMode = true;
    // The brackets keep the tab and line breaks that open the list away from the ends, where they
    // would be trimmed.
    s.Inspector = "[" + all + "]";
    // Holds line breaks of several kinds: CR LF, a lone CR, U+0085 and U+2028. Folding any of them
    // into LF would give back a different name. B stands in its own literal so that it is not read
    // as part of the escape before it.
    s.Customer =
        "A\t<&>\r\n\r\xC2\x85\xE2\x80\xA8"
        "B";
    // DEL and U+10FFFF, the last code point, must pass unchanged. The opening quote keeps the line
    // feed from being trimmed.
    s.ResistanceReadingLabel = "\"\n\x7F\xF4\x8F\xBF\xBF\"";
    saveSettings(s, path);
    EXPECT_EQ(loadSettings(path), s);
    const std::string command = "xmllint --noout '" + path.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(DeviceSettingsFile, AFileSavedAsUtf16ReadsAsItsUtf8Form) {
    DeviceSettings s;
    s.GpsAdvancedMode = true;
    // The character after the blank is U+1F600, beyond U+FFFF, so in UTF-16 it is a surrogate pair
    // that the reader has to join again.
    s.Inspector = "Zo\xC3\xAB \xF0\x9F\x98\x80\tLee";
    s.Customer = "\xE4\xB8\xAD & <Co>";
    saveSettings(s, dir / "settings.xml");
    const std::string utf8 = test::readFile(dir / "settings.xml");
    // A Windows editor keeps the declaration's "utf-8" when it saves as "Unicode".
    EXPECT_EQ(loadText(dir, utf16WithBom(utf8)), s);
    // Here the declaration names the encoding that is really used, and the result must be the
    // same.
    std::string declared = utf8;
    declared.replace(declared.find("utf-8"), 5, "utf-16");
    EXPECT_EQ(loadText(dir, utf16WithBom(declared, true)), s);
}

TEST_F(DeviceSettingsFile, WriterKeepsEdgeValuesLoadable) {
    const fs::path path = dir / "settings.xml";
    DeviceSettings s;
    s.Mode = "Tablet";
    // Above the limit as it stands but within it once rounded to two decimals, so it is accepted,
    // whereas 10000.01 is still too large after rounding.
    s.GpsToleranceMeters = 10000.004;  // written as 10000.00
    s.GpsUereMeters = 1e-7;
    // This is the smallest positive double. Written with too few digits after the point it would
    // become zero, which breaks the rule that thresholds are positive.
    s.GpsGreenBelowMeters = 5e-324;
    s.GpsRedFromMeters = 3.0;
    saveSettings(s, path);
    const std::string text = test::readFile(path);
    EXPECT_NE(text.find("<Mode>Handheld</Mode>"), std::string::npos);
    EXPECT_NE(text.find("<GpsToleranceMeters>10000.00</GpsToleranceMeters>"), std::string::npos);
    const DeviceSettings loaded = loadSettings(path);
    EXPECT_EQ(loaded.GpsToleranceMeters, 10000.0);
    EXPECT_EQ(loaded.GpsUereMeters, 1e-7);
    EXPECT_EQ(loaded.GpsGreenBelowMeters, 5e-324);

    // A second save replaces the first entirely.
    s.Inspector = "Second";
    saveSettings(s, path);
    EXPECT_EQ(loadSettings(path).Inspector, "Second");
}

TEST_F(DeviceSettingsFile, FailedMoveKeepsTheOldFile) {
    // A folder standing where settings.xml should go cannot be replaced.
    fs::create_directories(dir / "settings.xml");
    // The document itself can be written and it is the move over the folder that fails, hence
    // "Cannot save" and not the "Cannot write" of a failed write.
    EXPECT_THAT([&] { saveSettings(DeviceSettings{}, dir / "settings.xml"); },
                test::ThrowsWithText("Cannot save settings.xml."));
    EXPECT_TRUE(fs::is_directory(dir / "settings.xml"));
    EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"settings.xml"}) << "no temporary file left";
    // The path exists, so this is not the missing file that a load would create with the defaults.
    EXPECT_THAT([&] { loadSettings(dir / "settings.xml"); },
                test::ThrowsWithText("Cannot read settings.xml. Check its XML syntax and file permissions."));
}

TEST_F(DeviceSettingsFile, SavingFlushesTheNewFileThenTheFolder) {
    const fs::path path = dir / "settings.xml";
    test::writeFile(path, kDefaultDocument);
    test::FailingWriter disk;
    saveSettings(DeviceSettings{}, path);
    // The order makes the replacement durable: the contents reach the disk under the temporary
    // name before the move gives them the real one, and the folder is flushed afterwards so that
    // the new name lasts as well.
    EXPECT_EQ(disk.flushes(), (std::vector<test::FailingWriter::Flush>{{FlushTarget::File, dir / "settings.xml.tmp"},
                                                                       {FlushTarget::Folder, dir.path()}}));
}

TEST_F(DeviceSettingsFile, AFullOrFailingDiskKeepsTheOldFileWholeAndLeavesNoTemporaryFile) {
    const fs::path path = dir / "settings.xml";
    DeviceSettings changed;
    changed.Inspector = "Dana Reyes";
    std::size_t size = 0;
    {
        // A trial save in another folder measures how many bytes the document takes, so the limits
        // below can be set relative to it. The block ends this writer before the failing ones are
        // created.
        test::TempDir elsewhere;
        test::FailingWriter disk;
        saveSettings(changed, elsewhere / "settings.xml");
        size = disk.written();
    }
    ASSERT_GT(size, 100u);
    for (const int error : {ENOSPC, EIO}) {
        // The disk fails at once, half way through, and with a single byte left to write.
        for (const std::size_t capacity : {std::size_t{0}, size / 2, size - 1}) {
            SCOPED_TRACE(testing::Message() << "errno " << error << ", " << capacity << " of " << size << " bytes");
            test::writeFile(path, kDefaultDocument);
            {
                // The writer ends with this block, before the folder and the old file are checked.
                test::FailingWriter disk(capacity, error);
                EXPECT_THAT([&] { saveSettings(changed, path); }, test::ThrowsWithText("Cannot write settings.xml."));
            }
            EXPECT_EQ(test::readFile(path), kDefaultDocument);
            EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"settings.xml"});
        }
    }
}

TEST_F(DeviceSettingsFile, AFailedFlushIsReportedAndLeavesNoTemporaryFile) {
    const fs::path path = dir / "settings.xml";
    DeviceSettings changed;
    changed.Inspector = "Dana Reyes";
    // The new document's flush: it never takes the name. The folder's, after
    // the move: the new document holds the name, but may not survive a power loss.
    const struct {
        std::size_t flush;
        const char* message;
        bool replaced;
    } cases[] = {{0, "Cannot write settings.xml.", false}, {1, "Cannot save settings.xml.", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flush);
        test::writeFile(path, kDefaultDocument);
        {
            test::FailingWriter disk;
            // The argument is the number of flushes that succeed first. With 0 the temporary
            // file's flush fails and no move takes place; with 1 it succeeds, the move is made and
            // the folder's flush fails.
            disk.failFlushesAfter(c.flush);
            EXPECT_THAT([&] { saveSettings(changed, path); }, test::ThrowsWithText(c.message));
        }
        // Compares two truth values: the old text must still be there exactly when the failure
        // came before the move.
        EXPECT_EQ(test::readFile(path) == kDefaultDocument, !c.replaced);
        EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"settings.xml"});
    }
}

TEST(EscapeSettingsText, EscapesMarkupAndLineBreaksAndRefusesOtherControlCharacters) {
    // Quotes need no escape, because the text is placed between tags and not in an attribute. DEL
    // lies outside the refused control characters and passes unchanged.
    EXPECT_EQ(escapeSettingsText("a&b<c>d\"e'f\xC3\xA9\x7F"), "a&amp;b&lt;c&gt;d\"e'f\xC3\xA9\x7F");
    EXPECT_EQ(escapeSettingsText(""), "");
    // A reader would fold a literal CR LF into LF and drop them at the ends.
    EXPECT_EQ(escapeSettingsText("\ta\r\nb\n"), "&#9;a&#13;&#10;b&#10;");
    // XML 1.0 has no valid form for these characters, not even as references, so they are refused
    // rather than escaped.
    for (const char* text : {"\x01",
                             "a\x0B"
                             "b",
                             "\x1F"})
        EXPECT_THAT([&] { escapeSettingsText(text); },
                    test::ThrowsWithText("Settings text cannot contain control characters."));
    // The length is given because a view made from the bare literal would end at the NUL, and the
    // control character would not reach the function.
    EXPECT_THAT([&] { escapeSettingsText(std::string_view("a\0b", 3)); },
                test::ThrowsWithText("Settings text cannot contain control characters."));
    DeviceSettings tablet;
    tablet.Mode = "Tablet";
    EXPECT_EQ(defaultDeviceMode(tablet), "Handheld");
}

}  // namespace
