#pragma once

// First stage of a tick: one reading of the local clock rendered as the observer's
// locale writes time and date, cut back into integer fields, and the universal hour.

#include "ObserverChoices.h"

#include <cstdint>
#include <string>
#include <string_view>

// One reading of the local wall clock; the fraction of the second is already dropped.
struct TClockReading {
    std::int32_t year = 2000;
    std::int32_t month = 1; // 1..12
    std::int32_t day = 1;
    std::int32_t hour = 0; // 0..23
    std::int32_t minute = 0;
    std::int32_t second = 0;

    bool operator==(const TClockReading&) const = default;
};

// How the observer's locale writes a time of day, a date and a decimal number.
// The defaults are the forms used when a setting cannot be read.
struct TLocaleForms {
    std::string timeSeparator = ":";
    bool leadingZeroHours = false;
    bool twentyFourHour = false;
    bool markerBeforeTime = false;
    std::string amText = "am";
    std::string pmText = "pm";
    // Short date pattern: d, dd, M, MM (m, mm too), yy, yyyy; "/" stands for the
    // date separator; every other character prints as it is.
    std::string shortDatePattern = "m/d/yy";
    std::string dateSeparator = "/";
    std::string decimalSeparator = ".";
};

// The French forms the program is made for: 08:05:03, 19/06/2024, 2451545,000000.
TLocaleForms FrenchLocaleForms();

// One tick's clock reading: the time and date texts as the locale writes them, and
// the reading's own numbers, on which the Julian day and the sidereal time are built.
struct TClockFields {
    std::string timeText;  // local time in the locale's long time form
    std::string dateText;  // local date in the locale's short date form
    std::int32_t hour = 0; // 0..23, whatever clock the locale shows
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::string minuteText;    // two digits
    std::string secondText;    // two digits
    std::string timeSeparator; // the one the time text uses
    std::int32_t day = 0;
    std::int32_t month = 0;
    std::int32_t year = 0;
};

struct TThreePieces {
    std::string_view first;
    std::string_view second;
    std::string_view third;
};

// Cut at the first two separators; a text without separator is all third piece,
// and a third separator stays inside the third piece.
TThreePieces CutInThree(std::string_view text, char separator);

std::string RenderTimeText(const TClockReading& reading, const TLocaleForms& forms);
std::string RenderDateText(const TClockReading& reading, const TLocaleForms& forms);

// Renders both texts from the single reading (so a tick on midnight never pairs one
// day's time with the next day's date) and takes the fields from the reading itself,
// so that they are the same under every locale.
TClockFields ReadClockFields(const TClockReading& reading, const TLocaleForms& forms);

// Local hour minus zone offset minus summer offset, deliberately not brought into
// 0..23 (-13..35 with both selectors set): the Julian day and the sidereal time
// rely on the unreduced value to land on the neighbouring day.
std::int32_t ComputeUniversalHour(std::int32_t hour, std::int32_t zoneIndex, std::int32_t summerIndex);

std::string LocalTimeLine(const TClockFields& fields);
std::string UniversalTimeLine(const TClockFields& fields, std::int32_t universalHour);
std::string DateLine(const TClockFields& fields);
