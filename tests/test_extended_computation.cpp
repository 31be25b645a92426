// The whole computation in the software extended format against the same code on the
// x87 hardware (x86-64 only): the Julian day bit for bit, its text, the sidereal-time
// fields and the six texts, over random instants and observers of two centuries and
// over every second of whole days.

#include "ExtendedTesting.h"
#include "JulianDay.h"
#include "NearTieCases.h"
#include "SiderealTime.h"
#include "SoftwareComputation.h"
#include "Tick.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::string Describe(const TClockReading& r, const TObserverInputs& o)
{
    char text[160];
    std::snprintf(text, sizeof text,
                  "%04d-%02d-%02dT%02d:%02d:%02d zone item %d summer %d longitude %d deg %d' side %d", r.year, r.month,
                  r.day, r.hour, r.minute, r.second, o.zoneIndex, o.summerIndex, o.degrees, o.minutes, o.eastWestIndex);
    return text;
}

// Runs one tick both ways and compares every stage; false (with a gtest failure
// naming the input) on the first difference.
bool SameInBothFormats(const TClockReading& reading, const TLocaleForms& forms, const TObserverInputs& inputs)
{
    const TClockFields fields = ReadClockFields(reading, forms);
    const std::int32_t universalHour = ComputeUniversalHour(fields.hour, inputs.zoneIndex, inputs.summerIndex);

    TClockFields hardFields = fields;
    TClockFields softFields = fields;
    const Extended hardDay = ComputeJulianDay(hardFields, universalHour);
    const TExtendedParts softDay = software_extended::ComputeJulianDay(softFields, universalHour);
    if (!(ExtendedParts(hardDay) == softDay)) {
        ADD_FAILURE() << Describe(reading, inputs) << ": Julian day " << PartsText(softDay) << ", the hardware gives "
                      << PartsText(ExtendedParts(hardDay));
        return false;
    }
    const std::string hardText = JulianDayText(hardDay, ",");
    const std::string softText = software_extended::JulianDayText(softDay, ",");
    if (hardText != softText) {
        ADD_FAILURE() << Describe(reading, inputs) << ": Julian day text " << softText << ", the hardware gives "
                      << hardText;
        return false;
    }
    const THourMinuteSecond hard = ComputeSiderealTime(hardDay, inputs, hardFields, universalHour);
    const THourMinuteSecond soft = software_extended::ComputeSiderealTime(softDay, inputs, softFields, universalHour);
    if (hard.hour != soft.hour || hard.minute != soft.minute || hard.second != soft.second) {
        ADD_FAILURE() << Describe(reading, inputs) << ": sidereal time " << FormatClockText(soft)
                      << ", the hardware gives " << FormatClockText(hard);
        return false;
    }
    const TTickTexts hardTexts = ComputeTick(reading, forms, inputs);
    const TTickTexts softTexts = software_extended::ComputeTick(reading, forms, inputs);
    if (!(hardTexts == softTexts)) {
        ADD_FAILURE() << Describe(reading, inputs) << ": texts differ (" << softTexts.julianDayLine << " "
                      << softTexts.siderealTime << " / " << hardTexts.julianDayLine << " " << hardTexts.siderealTime
                      << ")";
        return false;
    }
    return true;
}

constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Random instants of 1900-2100, every zone and summer item (and none), longitudes
// mostly on the globe but also far beyond it, both sides and no side; under the
// French forms and under the fallback forms (two-digit years, month first).
TEST(ExtendedComputation, SoftwareMatchesTheHardwareOverTwoCenturies)
{
    std::mt19937_64 random(19002100);
    const TLocaleForms french = FrenchLocaleForms();
    const TLocaleForms fallback;
    for (int i = 0; i < 100000; ++i) {
        TClockReading r;
        r.year = 1900 + static_cast<std::int32_t>(random() % 201);
        r.month = 1 + static_cast<std::int32_t>(random() % 12);
        r.day = 1 + static_cast<std::int32_t>(random() % kDaysInMonth[r.month - 1]);
        r.hour = static_cast<std::int32_t>(random() % 24);
        r.minute = static_cast<std::int32_t>(random() % 60);
        r.second = static_cast<std::int32_t>(random() % 60);
        TObserverInputs o;
        o.zoneIndex = static_cast<std::int32_t>(random() % 26) - 1;
        o.summerIndex = static_cast<std::int32_t>(random() % 3) - 1;
        if (random() % 16 == 0) { // anything a 32-bit edit value can hold
            o.degrees = static_cast<std::int32_t>(random());
            o.minutes = static_cast<std::int32_t>(random());
        } else {
            o.degrees = static_cast<std::int32_t>(random() % 361) - 180;
            o.minutes = static_cast<std::int32_t>(random() % 120) - 30;
        }
        o.eastWestIndex = static_cast<std::int32_t>(random() % 3) - 1;
        if (!SameInBothFormats(r, i % 4 == 0 ? fallback : french, o))
            return;
    }
}

// Every second of a day in two centuries, at one observer each.
TEST(ExtendedComputation, SoftwareMatchesTheHardwareOverWholeDays)
{
    struct Day {
        TClockReading date;
        TObserverInputs observer;
    };
    const Day days[] = {
        {{1900, 1, 1}, {12, 0, 0, 0, 0}},    // zone +0, Greenwich
        {{2099, 12, 31}, {7, 1, 73, 59, 1}}, // zone -5, summer, 73 deg 59' west
    };
    for (const Day& d : days) {
        for (std::int32_t s = 0; s < 86400; ++s) {
            TClockReading r = d.date;
            r.hour = s / 3600;
            r.minute = s / 60 % 60;
            r.second = s % 60;
            if (!SameInBothFormats(r, FrenchLocaleForms(), d.observer))
                return;
        }
    }
}

// The near-tie inputs, where the last bit decides the second.
TEST(ExtendedComputation, SoftwareMatchesTheHardwareOnTheNearTies)
{
    for (const NearTieCase& c : kNearTieCases)
        EXPECT_TRUE(SameInBothFormats(c.local, FrenchLocaleForms(), c.observer)) << c.siderealTime;
}

} // namespace
