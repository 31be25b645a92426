#include "SiderealTime.h"

#include "Angles.h"
#include "Extended.h"
#include "IntegerText.h"
#include "Wrap32.h"

namespace {

constexpr Extended kArcMinutesPerDegree = Extended(60);
constexpr Extended kDegreesPerTurn = Extended(360);
// 23 h 56 min 4 s = 86164 s = 21541/900 h, rounded once to extended.
constexpr Extended kSolarHoursPerSiderealDay = Extended(21541) / Extended(900);
constexpr Extended kJ2000 = Extended(2451545); // Julian day of 2000 January 1, 12 h
constexpr Extended kDaysPerJulianCentury = Extended(36525);
// IAU 1982 polynomial of Greenwich mean sidereal time, each coefficient rounded once
// to the nearest extended value.
constexpr Extended kGmstAtJ2000 = ExtendedFromDecimal("24110.54841");       // s
constexpr Extended kGmstPerCentury = ExtendedFromDecimal("8640184.812866"); // s
constexpr Extended kGmstQuadratic = ExtendedFromDecimal("0.093104");        // s
constexpr Extended kGmstCubic = ExtendedFromDecimal("6.2e-6");              // s, subtracted
constexpr Extended kSecondsPerHour = Extended(3600);
constexpr Extended kHoursPerDay = Extended(24);
constexpr Extended kMinutesPerHour = Extended(60);
constexpr Extended kSecondsPerMinute = Extended(60);
constexpr std::int32_t kWholeSecondsPerHour = 3600;
constexpr std::int32_t kWholeSecondsPerMinute = 60;
constexpr std::int32_t kWholeMinutesPerHour = 60;
constexpr std::int32_t kWholeHoursPerDay = 24;
constexpr std::int32_t kLastSecond = 59;               // of a minute
constexpr std::int32_t kLastMinute = 59;               // of an hour
constexpr std::int32_t kPoleStarRightAscension = 9108; // 2 h 31 min 48 s, seconds of time
constexpr std::int32_t kSecondsPerDay = 86400;

} // namespace

THourMinuteSecond ComputeSiderealTime(Extended julianDay, const TObserverInputs& inputs, const TClockFields& fields,
                                      std::int32_t universalHour)
{
    Extended longitude =
        static_cast<Extended>(inputs.degrees) + static_cast<Extended>(inputs.minutes) / kArcMinutesPerDegree;
    if (inputs.eastWestIndex != 0)
        longitude = -longitude; // west counts negative
    const Extended turnFraction = longitude / kDegreesPerTurn;

    const Extended t = (julianDay - kJ2000) / kDaysPerJulianCentury;
    const Extended g = ((kGmstPerCentury * t + kGmstAtJ2000) + (t * t) * kGmstQuadratic) - ((t * t) * t) * kGmstCubic;
    Extended s = kSolarHoursPerSiderealDay * turnFraction + g / kSecondsPerHour;

    // Reduce to one day, in extended and in these steps (the displayed seconds depend
    // on them), not through the angle normalisers. K * 24 is formed in 64-bit integers
    // before it is subtracted.
    const auto wholeDays = static_cast<std::int64_t>(s / kHoursPerDay);
    s = s - static_cast<Extended>(wholeDays * kWholeHoursPerDay);
    // Truncation leaves a negative remainder for a negative S (dates before late
    // 1999 at Greenwich, far-west longitudes); one more day makes it a proper time.
    if (s < Extended(0))
        s = s + kHoursPerDay;

    THourMinuteSecond st;
    st.hour = static_cast<std::int32_t>(s);
    s = (s - static_cast<Extended>(st.hour)) * kMinutesPerHour;
    st.minute = static_cast<std::int32_t>(s);
    s = (s - static_cast<Extended>(st.minute)) * kSecondsPerMinute;
    st.second = static_cast<std::int32_t>(s);

    // Add the universal time of day, seconds first, carrying once into the next field.
    st.second = WrapAdd(st.second, fields.second);
    if (st.second > kLastSecond) {
        st.second = WrapSub(st.second, kWholeSecondsPerMinute);
        st.minute = WrapAdd(st.minute, 1);
    }
    st.minute = WrapAdd(st.minute, fields.minute);
    if (st.minute > kLastMinute) {
        st.minute = WrapSub(st.minute, kWholeMinutesPerHour);
        st.hour = WrapAdd(st.hour, 1);
    }
    st.hour = WrapHours(WrapAdd(st.hour, universalHour));
    return st;
}

THourMinuteSecond ComputeHourAngle(const THourMinuteSecond& siderealTime)
{
    std::int32_t seconds = WrapAdd(
        WrapAdd(WrapMul(siderealTime.hour, kWholeSecondsPerHour), WrapMul(siderealTime.minute, kWholeSecondsPerMinute)),
        siderealTime.second);
    seconds = WrapSub(seconds, kPoleStarRightAscension);
    if (seconds < 0)
        seconds = WrapAdd(seconds, kSecondsPerDay); // the previous sidereal day

    THourMinuteSecond angle;
    angle.hour = static_cast<std::int32_t>(static_cast<Extended>(seconds) / kSecondsPerHour);
    seconds = WrapSub(seconds, WrapMul(angle.hour, kWholeSecondsPerHour));
    angle.minute = static_cast<std::int32_t>(static_cast<Extended>(seconds) / kSecondsPerMinute);
    angle.second = WrapSub(seconds, WrapMul(angle.minute, kWholeSecondsPerMinute));
    return angle;
}

std::string PadTwo(std::int32_t value)
{
    return value <= 9 ? "0" + DecimalText(value) : DecimalText(value);
}

std::string FormatClockText(std::int32_t hour, std::int32_t minute, std::int32_t second)
{
    std::string text = PadTwo(hour);
    text += ':';
    text += PadTwo(minute);
    text += ':';
    text += PadTwo(second);
    return text;
}

std::string FormatClockText(const THourMinuteSecond& time)
{
    return FormatClockText(time.hour, time.minute, time.second);
}
