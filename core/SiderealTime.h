#pragma once

#include "ClockFields.h"
#include "Extended.h"

#include <cstdint>
#include <string>

struct THourMinuteSecond {
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;

    bool operator==(const THourMinuteSecond&) const = default;
};

// Local mean sidereal time, whole hours, minutes and seconds (0..23, 0..59, 0..59).
//
// Greenwich mean sidereal time from the IAU 1982 polynomial (Aoki et al. 1982; Meeus,
// Astronomical Algorithms, formula 12.2 without the 86400 s·(JD fraction) term):
//   G = 24110.54841 + 8640184.812866 T + 0.093104 T^2 - 6.2e-6 T^3   [s]
// with T the Julian centuries since J2000.0 of the instant itself. Since T already
// holds the time of day, G is the sidereal time at 0 h plus the sidereal excess since
// midnight; the plain universal time of day is then added field by field, in whole
// hours, minutes and seconds. The longitude enters as a fraction of a turn times
// 23 h 56 min 4 s, the length of a sidereal day in solar hours.
//
// Precision: the fractional second of G is truncated, so the result lies between one
// second before and exactly at the true mean sidereal time (UT taken as UT1).
THourMinuteSecond ComputeSiderealTime(Extended julianDay, const TObserverInputs& inputs, const TClockFields& fields,
                                      std::int32_t universalHour);

// Hour angle of right ascension 2 h 31 min 48 s (the pole star, near J2000): the
// sidereal time minus that right ascension, within one sidereal day.
THourMinuteSecond ComputeHourAngle(const THourMinuteSecond& siderealTime);

// Two digits for 0..9 ("07"), plain decimal otherwise.
std::string PadTwo(std::int32_t value);

// "hh:mm:ss" without prefix, for the sidereal time and the hour angle displays.
std::string FormatClockText(std::int32_t hour, std::int32_t minute, std::int32_t second);
std::string FormatClockText(const THourMinuteSecond& time);
