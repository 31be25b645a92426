// A local wall-clock reading placed in a real time zone.

#include "LocalClock.h"

#include <gtest/gtest.h>

namespace {

TEST(ZoneOffsetsAt, FollowsTheZonesOwnRules)
{
    struct Case {
        const char* zone;
        TClockReading at;
        bool exists;
        std::int32_t offset, daylight; // s
    };
    const Case cases[] = {
        {"Europe/Paris", {2024, 1, 15, 12, 0, 0}, true, 3600, 0},
        {"Europe/Paris", {2024, 7, 1, 12, 0, 0}, true, 7200, 3600},
        {"Europe/Paris", {2024, 3, 31, 1, 59, 59}, true, 3600, 0},
        {"Europe/Paris", {2024, 3, 31, 2, 30, 0}, false, 0, 0}, // skipped when summer time starts
        {"Europe/Paris", {2024, 3, 31, 3, 0, 0}, true, 7200, 3600},
        {"Europe/Paris", {2024, 10, 27, 2, 30, 0}, true, 7200, 3600}, // repeated: first, in summer time
        {"Europe/Paris", {2024, 10, 27, 3, 0, 0}, true, 3600, 0},
        {"Asia/Kolkata", {2024, 6, 1, 12, 0, 0}, true, 19800, 0},
        {"Pacific/Chatham", {2024, 1, 1, 12, 0, 0}, true, 49500, 3600},
        {"America/New_York", {2024, 7, 4, 20, 15, 30}, true, -14400, 3600},
        {"UTC", {2024, 7, 4, 20, 15, 30}, true, 0, 0},
    };
    for (const Case& c : cases) {
        const auto offsets = ZoneOffsetsAt(QTimeZone(c.zone), c.at);
        ASSERT_EQ(offsets.has_value(), c.exists) << c.zone << " " << c.at.month << "-" << c.at.day << " " << c.at.hour;
        if (!offsets)
            continue;
        EXPECT_EQ(offsets->utcOffsetSeconds, c.offset) << c.zone << " " << c.at.month << "-" << c.at.day;
        EXPECT_EQ(offsets->daylightSeconds, c.daylight) << c.zone << " " << c.at.month << "-" << c.at.day;
    }
    // Dublin's winter is reported as "standard +1 h with -1 h of daylight saving":
    // what counts is the offset, +0, and daylight saving that is not +1 h.
    const auto dublin = ZoneOffsetsAt(QTimeZone("Europe/Dublin"), TClockReading{2024, 1, 15, 12, 0, 0});
    ASSERT_TRUE(dublin.has_value());
    EXPECT_EQ(dublin->utcOffsetSeconds, 0);
    EXPECT_NE(dublin->daylightSeconds, 3600);
}

} // namespace
