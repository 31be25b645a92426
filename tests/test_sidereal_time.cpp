#include "ClockFields.h"
#include "JulianDay.h"
#include "SiderealTime.h"
#include "Tick.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::int32_t kEast = 0;
constexpr std::int32_t kWest = 1;

// Zone and summer given as the selector texts "+1", "-12" ...: item index = offset + 12.
TObserverInputs Observer(int zoneHours, int summerHours, int degrees, int minutes, int eastWest)
{
    return TObserverInputs{zoneHours + 12, summerHours, degrees, minutes, eastWest};
}

struct TickCase {
    TClockReading local;
    TObserverInputs observer;
    TTickTexts texts;
};

// Worked examples under the French forms; the last row is the J2000 case.
const TickCase kTickCases[] = {
    {{2021, 2, 15, 21, 30, 15},
     Observer(1, 0, 2, 20, kEast),
     {"heure locale : 21:30:15", "heure TU : 20:30:15", "date : 15/02/2021", "JJ : 2459261,354340", "06:23:49",
      "03:52:01"}},
    {{2023, 6, 21, 23, 45, 0},
     Observer(1, 1, 5, 30, kEast),
     {"heure locale : 23:45:00", "heure TU : 21:45:00", "date : 21/06/2023", "JJ : 2460117,406250", "16:06:15",
      "13:34:27"}},
    {{2023, 7, 1, 0, 30, 0},
     Observer(1, 1, 2, 20, kEast),
     {"heure locale : 00:30:00", "heure TU : -2:30:00", "date : 01/07/2023", "JJ : 2460126,437500", "17:14:14",
      "14:42:26"}},
    {{2024, 4, 5, 23, 50, 0},
     Observer(-12, 0, 0, 0, kEast),
     {"heure locale : 23:50:00", "heure TU : 35:50:00", "date : 05/04/2024", "JJ : 2460406,993056", "00:51:02",
      "22:19:14"}},
    {{2024, 9, 21, 0, 30, 0},
     Observer(1, 1, 0, 0, kEast),
     {"heure locale : 00:30:00", "heure TU : -2:30:00", "date : 21/09/2024", "JJ : 2460574,437500", "22:31:12",
      "19:59:24"}},
    {{2024, 5, 1, 23, 50, 0},
     Observer(-12, 0, 0, 0, kEast),
     {"heure locale : 23:50:00", "heure TU : 35:50:00", "date : 01/05/2024", "JJ : 2460432,993056", "02:33:33",
      "00:01:45"}},
    {{2024, 7, 4, 20, 15, 30},
     Observer(-5, 1, 73, 59, kWest),
     {"heure locale : 20:15:30", "heure TU : 24:15:30", "date : 04/07/2024", "JJ : 2460496,510764", "14:14:20",
      "11:42:32"}},
    {{2000, 1, 1, 12, 0, 0},
     Observer(0, 0, 0, 0, kEast),
     {"heure locale : 12:00:00", "heure TU : 12:00:00", "date : 01/01/2000", "JJ : 2451545,000000", "18:41:50",
      "16:10:02"}},
};

TEST(Tick, ReproducesTheWorkedExamples)
{
    for (const TickCase& c : kTickCases) {
        const TTickTexts t = ComputeTick(c.local, FrenchLocaleForms(), c.observer);
        SCOPED_TRACE(c.texts.localTimeLine + " " + c.texts.dateLine);
        EXPECT_EQ(t.localTimeLine, c.texts.localTimeLine);
        EXPECT_EQ(t.universalTimeLine, c.texts.universalTimeLine);
        EXPECT_EQ(t.dateLine, c.texts.dateLine);
        EXPECT_EQ(t.julianDayLine, c.texts.julianDayLine);
        EXPECT_EQ(t.siderealTime, c.texts.siderealTime);
        EXPECT_EQ(t.hourAngle, c.texts.hourAngle);
    }
}

TEST(SiderealTime, AtJ2000TheGreenwichPolynomialGivesItsConstantTerm)
{
    TClockFields f;
    f.day = 1;
    f.month = 1;
    f.year = 2000;
    const Extended jd = ComputeJulianDay(f, 12);
    // T = 0: G = 24110.54841 s = 6 h 41 min 50.548 s; plus 12 h 0 min 0 s of the day.
    const THourMinuteSecond st = ComputeSiderealTime(jd, TObserverInputs{12, 0, 0, 0, kEast}, f, 12);
    EXPECT_EQ(FormatClockText(st), "18:41:50");
}

TEST(SiderealTime, WestAndUnchosenSideBothCountWest)
{
    const TClockReading at{2024, 7, 4, 20, 15, 30};
    const TTickTexts west = ComputeTick(at, FrenchLocaleForms(), Observer(-5, 1, 73, 59, kWest));
    const TTickTexts none = ComputeTick(at, FrenchLocaleForms(), Observer(-5, 1, 73, 59, -1));
    const TTickTexts seven = ComputeTick(at, FrenchLocaleForms(), Observer(-5, 1, 73, 59, 7));
    const TTickTexts east = ComputeTick(at, FrenchLocaleForms(), Observer(-5, 1, 73, 59, kEast));
    EXPECT_EQ(none, west);
    EXPECT_EQ(seven, west);
    EXPECT_NE(east.siderealTime, west.siderealTime);
}

TEST(SiderealTime, LongitudeCountsASiderealDayPerTurnAndAcceptsAnyValue)
{
    const TClockReading at{2021, 2, 15, 21, 30, 15};
    // A whole turn moves the time by 23 h 56 min 4 s, i.e. 3 min 56 s back on the dial.
    const TTickTexts zero = ComputeTick(at, FrenchLocaleForms(), Observer(1, 0, 0, 0, kEast));
    const TTickTexts turn = ComputeTick(at, FrenchLocaleForms(), Observer(1, 0, 360, 0, kEast));
    const TTickTexts minutes = ComputeTick(at, FrenchLocaleForms(), Observer(1, 0, 0, 21600, kEast));
    EXPECT_EQ(zero.siderealTime, "06:14:30");
    EXPECT_EQ(turn.siderealTime, "06:10:34");
    EXPECT_EQ(minutes.siderealTime, turn.siderealTime); // 21600' = 360°
}

TEST(SiderealTime, CarriesCascadeFromSecondsToHours)
{
    // A sidereal part of 23:59:59.x plus a local 59 s and 59 min: 118 s -> 58 s carry 1,
    // 59 + 59 + 1 min -> 59 min carry 1, then the hour wraps into the day.
    TClockFields f;
    f.minute = 59;
    f.second = 59;
    // Find a Julian day whose sidereal part truncates to 23:59:59 at longitude 0.
    // S = G/3600 with G = 24110.54841 + 8640184.812866 T + ...: pick T so that G ~ 86399.5 s.
    const Extended jd = Extended(2451545)
                        + (ExtendedFromDecimal("86399.5") - ExtendedFromDecimal("24110.54841"))
                              / ExtendedFromDecimal("8640184.812866") * Extended(36525);
    const THourMinuteSecond st = ComputeSiderealTime(jd, TObserverInputs{12, 0, 0, 0, kEast}, f, 0);
    EXPECT_EQ(FormatClockText(st), "00:59:58");
}

TEST(HourAngle, IsSiderealTimeMinusTheRightAscensionWithinOneDay)
{
    const std::pair<THourMinuteSecond, std::string> cases[] = {
        {{0, 0, 0}, "21:28:12"}, // before 02:31:48 wraps to the previous sidereal day
        {{2, 31, 48}, "00:00:00"}, {{2, 31, 47}, "23:59:59"}, {{23, 59, 59}, "21:28:11"}, {{18, 41, 50}, "16:10:02"},
    };
    for (const auto& [st, text] : cases)
        EXPECT_EQ(FormatClockText(ComputeHourAngle(st)), text) << FormatClockText(st);
}

TEST(PadTwo, PadsUpToNineOnly)
{
    const std::pair<std::int32_t, std::string> cases[] = {{0, "00"},  {9, "09"},    {10, "10"},
                                                          {59, "59"}, {123, "123"}, {-5, "0-5"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(PadTwo(value), text) << value;
}

// Mended: a negative sidereal part (clock dates before late September 1999 at
// Greenwich, or far-west longitudes) is taken one day up instead of showing
// negative fields such as 05:0-21:0-52.
TEST(SiderealTime, NegativeSiderealPartIsBroughtIntoTheDay)
{
    const TTickTexts t = ComputeTick({1999, 6, 1, 12, 0, 0}, FrenchLocaleForms(), Observer(0, 0, 0, 0, kEast));
    EXPECT_EQ(t.siderealTime, "04:38:07");
    EXPECT_EQ(t.hourAngle, "02:06:19");

    const TTickTexts farWest =
        ComputeTick({2024, 7, 4, 20, 15, 30}, FrenchLocaleForms(), Observer(-5, 1, 7000, 0, kWest));
    for (const std::string& text : {farWest.siderealTime, farWest.hourAngle})
        EXPECT_EQ(text.find('-'), std::string::npos) << text;
}

} // namespace
