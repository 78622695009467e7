#include "Configuration/TimeZones.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <optional>
#include <string>

using namespace pole;

namespace {

TEST(TimeZones, EachZoneHasItsUtcOffsetInWinterAndSummer) {
    const QDateTime winter = QDateTime::fromString("2024-01-15T12:00:00Z", Qt::ISODate);
    const QDateTime summer = QDateTime::fromString("2024-07-15T12:00:00Z", Qt::ISODate);
    const struct {
        const char* windowsId;
        int winterHours;
        int summerHours;
    } cases[] = {
        {"Eastern Standard Time", -5, -4},     {"Central Standard Time", -6, -5},    {"Mountain Standard Time", -7, -6},
        {"US Mountain Standard Time", -7, -7}, {"Pacific Standard Time", -8, -7},    {"Alaskan Standard Time", -9, -8},
        {"Aleutian Standard Time", -10, -9},   {"Hawaiian Standard Time", -10, -10},
    };
    ASSERT_EQ(std::size(cases), kUsTimeZones.size());
    for (std::size_t i = 0; i < kUsTimeZones.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.windowsId);
        EXPECT_EQ(kUsTimeZones[i].windowsId, c.windowsId);
        const std::string iana = ianaTimeZoneId(c.windowsId);
        ASSERT_FALSE(iana.empty());
        const QTimeZone zone(QByteArray::fromStdString(iana));
        ASSERT_TRUE(zone.isValid()) << iana;
        EXPECT_EQ(zone.offsetFromUtc(winter), c.winterHours * 3600) << iana;
        EXPECT_EQ(zone.offsetFromUtc(summer), c.summerHours * 3600) << iana;
        // The system zone of that place leads back to the same identifier.
        EXPECT_EQ(defaultTimeZoneFor(iana), c.windowsId);
    }
    EXPECT_EQ(ianaTimeZoneId("Pacific"), "");
    EXPECT_EQ(ianaTimeZoneId("W. Europe Standard Time"), "");
}

TEST(TimeZones, SystemZonesOutsideTheTableFallBackToEastern) {
    const struct {
        const char* iana;
        const char* windowsId;
    } cases[] = {
        {"America/Los_Angeles", "Pacific Standard Time"},
        {"America/Detroit", "Eastern Standard Time"},
        {"America/Boise", "Mountain Standard Time"},
        {"Europe/Berlin", "Eastern Standard Time"},
        {"America/Indiana/Indianapolis", "Eastern Standard Time"},
        {"Etc/UTC", "Eastern Standard Time"},
        {"No/Such_Zone", "Eastern Standard Time"},
        {"", "Eastern Standard Time"},
    };
    for (const auto& c : cases) EXPECT_EQ(defaultTimeZoneFor(c.iana), c.windowsId) << c.iana;
}

TEST(TimeZones, DefaultFollowsTheSystemZone) {
    const char* old = std::getenv("TZ");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TZ", "America/Los_Angeles", 1);
    EXPECT_EQ(defaultTimeZone(), "Pacific Standard Time");
    ::setenv("TZ", "Europe/Paris", 1);
    EXPECT_EQ(defaultTimeZone(), "Eastern Standard Time");
    if (saved) {
        ::setenv("TZ", saved->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
}

TEST(TimeZones, OnlyExactIdentifiersAreSupported) {
    for (const auto& zone : kUsTimeZones) EXPECT_TRUE(isSupportedTimeZone(zone.windowsId));
    for (const char* text : {"Eastern", "eastern standard time", "Eastern Standard Time ", "", "UTC",
                             "Mountain (Arizona)", "America/New_York"})
        EXPECT_FALSE(isSupportedTimeZone(text)) << text;
}

}  // namespace
