// Accuracy of the sidereal time against ERFA, the open C port of the IAU's SOFA
// library: eraGmst82 is the same IAU 1982 model, evaluated in double precision from
// a two-part Julian date.
//
// Bound: the clock cuts the polynomial's sidereal time into whole seconds by
// truncation and then adds the whole seconds of the time of day, so at longitude 0
// it lies no later than ERFA's Greenwich mean sidereal time and less than one second
// before it. ERFA's own rounding (double precision on a date split as 2400000.5 +
// MJD) is below 1e-6 s, so the comparison allows 1e-5 s either side of that interval.

#include "ClockFields.h"
#include "Tick.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

constexpr double kTolerance = 1e-5; // s

// Seconds of a clock text "hh:mm:ss" whose fields are each in their range (hours
// 0..23, minutes and seconds 0..59, two digits); -1 for any other text, so that a
// field left uncarried ("06:60:10") fails even where its total would pass.
int ClockSeconds(const std::string& text)
{
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return -1;
    for (const std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        if (text[i] < '0' || text[i] > '9')
            return -1;
    const int hour = std::stoi(text.substr(0, 2));
    const int minute = std::stoi(text.substr(3, 2));
    const int second = std::stoi(text.substr(6, 2));
    if (hour > 23 || minute > 59 || second > 59)
        return -1;
    return hour * 3600 + minute * 60 + second;
}

// ERFA's Greenwich mean sidereal time minus the clock's, in seconds, within +-12 h.
double ErfaMinusClock(const TClockReading& ut)
{
    double mjd0 = 0, mjd = 0;
    if (eraCal2jd(ut.year, ut.month, ut.day, &mjd0, &mjd) != 0)
        return NAN;
    const double dayFraction = (ut.hour * 3600.0 + ut.minute * 60.0 + ut.second) / 86400.0;
    const double gmst = eraGmst82(mjd0, mjd + dayFraction); // radians, UT1 = UTC
    const double erfaSeconds = gmst / (2.0 * M_PI) * 86400.0;

    // Local clock in zone "+0" with no summer time: the local reading is universal time.
    const TTickTexts texts = ComputeTick(ut, FrenchLocaleForms(), TObserverInputs{12, 0, 0, 0, 0});
    const int clockSeconds = ClockSeconds(texts.siderealTime);
    if (clockSeconds < 0)
        return NAN; // a field out of its range: no bound can hold
    double diff = erfaSeconds - clockSeconds;
    if (diff > 43200)
        diff -= 86400;
    if (diff < -43200)
        diff += 86400;
    return diff;
}

TEST(SiderealTimeAgainstErfa, LiesWithinTheWholeSecondTruncationAcross2000To2099)
{
    std::mt19937 random(1982);
    std::uniform_int_distribution<int> year(2000, 2099), month(1, 12), day(1, 28), hour(0, 23), minute(0, 59),
        second(0, 59);
    for (int i = 0; i < 20000; ++i) {
        const TClockReading ut{year(random), month(random), day(random), hour(random), minute(random), second(random)};
        const double diff = ErfaMinusClock(ut);
        ASSERT_FALSE(std::isnan(diff)) << ut.year << "-" << ut.month << "-" << ut.day << " " << ut.hour << ":"
                                       << ut.minute << ":" << ut.second << ": a field out of its range";
        ASSERT_GE(diff, -kTolerance) << ut.year << "-" << ut.month << "-" << ut.day << " " << ut.hour << ":"
                                     << ut.minute << ":" << ut.second;
        ASSERT_LT(diff, 1.0 + kTolerance)
            << ut.year << "-" << ut.month << "-" << ut.day << " " << ut.hour << ":" << ut.minute << ":" << ut.second;
    }
}

TEST(SiderealTimeAgainstErfa, HoldsBefore2000WhereThePolynomialIsNegative)
{
    // Instants where the sidereal part before reduction is negative (clock dates
    // before late September 1999 at longitude 0): the mended reduction keeps the bound.
    const TClockReading cases[] = {
        {1999, 6, 1, 12, 0, 0},    {1999, 9, 20, 0, 0, 0},     {1990, 1, 1, 0, 0, 0},
        {1970, 7, 15, 18, 30, 45}, {1950, 12, 31, 23, 59, 59},
    };
    for (const TClockReading& ut : cases) {
        const double diff = ErfaMinusClock(ut);
        EXPECT_FALSE(std::isnan(diff)) << ut.year << "-" << ut.month << "-" << ut.day << ": a field out of its range";
        EXPECT_GE(diff, -kTolerance) << ut.year << "-" << ut.month << "-" << ut.day;
        EXPECT_LT(diff, 1.0 + kTolerance) << ut.year << "-" << ut.month << "-" << ut.day;
    }
}

} // namespace
