#pragma once

#include "ClockFields.h"

// One reading of the computer's local clock, for both the time and the date: a tick
// on midnight never pairs one day's last second with the next day's date. The
// fraction of the second is dropped.
TClockReading ReadLocalClock();

#include <QTimeZone>

#include <cstdint>
#include <optional>

// The computer's offset from UTC now, east positive, summer time included (seconds).
std::int32_t LocalUtcOffsetSeconds();

// A local wall-clock reading placed in a time zone: its offset from UTC and the part
// of it that is daylight-saving time (seconds, east positive).
struct TZoneOffsets {
    std::int32_t utcOffsetSeconds = 0;
    std::int32_t daylightSeconds = 0;
};

// std::nullopt when the reading does not exist in the zone (inside the hour skipped
// when summer time starts). A reading that exists twice (the hour repeated when
// summer time ends) is taken at its first occurrence, still in summer time.
std::optional<TZoneOffsets> ZoneOffsetsAt(const QTimeZone& zone, const TClockReading& reading);

// The computer's zone now: its offset from UTC and the summer-time part of it.
TZoneOffsets LocalZoneOffsetsNow();
