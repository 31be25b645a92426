#pragma once

#include "ClockFields.h"
#include "Extended.h"

#include <string>
#include <string_view>

// Julian day of the instant, counted from noon universal time on 1 January 4713 BC.
// Gregorian calendar throughout, no switch to the Julian calendar for early dates
// (Meeus, Astronomical Algorithms, 2nd ed., ch. 7, formula 7.1).
//
// fields: day, month, year of the local date text and the local minute and second;
//         month and year are shifted in place for January and February (month + 12
//         of the previous year), as the algorithm requires.
// universalHour: from ComputeUniversalHour; it may lie outside 0..23, the result
//         then falls on the neighbouring day while the date fields stay as they are.
// Every step is 80-bit extended (Extended.h), in the order and grouping written: the
// displayed sixth decimal depends on it.
Extended ComputeJulianDay(TClockFields& fields, std::int32_t universalHour);

// Fixed-point text of the Julian day with 6 decimals. Two roundings, as the display
// has always done it: the value is first written with 18 significant digits (round
// to nearest, ties to even), and that digit string is rounded half up to 6 decimals.
// Because the Julian day is a whole number of seconds after noon, the result is the
// exact Julian day rounded half up, also on the one second in 54 that falls on a
// half in the seventh decimal. No grouping; `decimalSeparator` from the locale.
std::string JulianDayText(Extended julianDay, std::string_view decimalSeparator);

// "JJ : " followed by JulianDayText.
std::string FormatJulianDayLine(Extended julianDay, std::string_view decimalSeparator);
