#pragma once

#include "ClockFields.h"
#include "ZoneGuard.h"

// One reading of the computer's local clock, for both the time and the date: a tick
// on midnight never pairs one day's last second with the next day's date. The
// fraction of the second is dropped.
TClockReading ReadLocalClock();

#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <string>

// A local wall-clock reading placed in a time zone (TZoneOffsets); std::nullopt
// when the reading does not exist in the zone (inside the hour skipped
// when summer time starts). A reading that exists twice (the hour repeated when
// summer time ends) is taken at its first occurrence, still in summer time.
std::optional<TZoneOffsets> ZoneOffsetsAt(const QTimeZone& zone, const TClockReading& reading);

// The computer's zone now: its offset from UTC and the summer-time part of it.
TZoneOffsets LocalZoneOffsetsNow();

// The first year for which the system's time-zone data says anything: the tz
// database starts with the adoption of standard time (late 19th century), and before
// it a zone's rules are extrapolated, or loop for ever (Qt on a POSIX-rule TZ near
// year 1).
inline constexpr int kFirstZoneDataYear = 1900;

// Why the time zone of the system cannot be asked about `reading` (a French problem
// for a usage error), or std::nullopt when it can.
std::optional<std::string> ZoneDataProblem(const TClockReading& reading);
