#pragma once

// The guard against the observer's most frequent error: a time zone or summer-time
// choice that is not the computer's own offset from UTC. Forgetting summer time puts
// the universal time, and with it the Julian day and the sidereal time, an hour off:
// 15 degrees on the sky.

#include "ObserverChoices.h"
#include "Warnings.h"

#include <cstdint>
#include <optional>
#include <string>

struct TZoneGuard {
    bool on = false;     // the choice differs from the computer's offset
    std::string tooltip; // French: both offsets and the consequence; empty when off
};

// A time zone at an instant, as the computer's time-zone data gives it: its offset
// from UTC and the part of it that is daylight-saving time (seconds, east positive;
// Dublin's winter has -1 h of it).
struct TZoneOffsets {
    std::int32_t utcOffsetSeconds = 0;
    std::int32_t daylightSeconds = 0;
};

// computer: the computer's zone at the instant. zoneIndex, summerIndex: the
// selectors' items as a tick uses them (-1, nothing selected, counts -13 h and -1 h as
// in the computation). The guard is on when the choice does not give the computer's
// offset; its tooltip then proposes the choice that follows the zone's own rules on
// that date (Denver in December: zone -7 without summer time; in July: -7 with it),
// or, when no choice can give the offset (India +5 h 30, Nepal +5 h 45, Newfoundland
// -3 h 30, Chatham +12 h 45, +14 h), names the closest choice and the error that
// remains.
TZoneGuard CheckZoneChoice(const TZoneOffsets& computer, std::int32_t zoneIndex, std::int32_t summerIndex);

// The guard as the polar-scope view repeats it; nothing while it is off. The universal
// time, and every position computed from it, is off by the difference.
std::optional<TWarning> ZoneGuardWarning(const TZoneGuard& guard);

// The zone item that gives exactly `offsetSeconds` (east positive) together with the
// summer item `summerIndex` (-1, nothing selected, counts -1 h); nothing when no item
// does (a zone of half or quarter hours, +14 h). The same arithmetic as the guard's.
std::optional<std::int32_t> ZoneItemGiving(std::int32_t offsetSeconds, std::int32_t summerIndex);

// An offset from UTC as the observer reads it: "UTC+5 h 30", "UTC-3 h 30", "UTC+1 h",
// "UTC+0 h"; whole minutes.
std::string UtcOffsetText(std::int64_t offsetSeconds);

// The selectors' choice for the computer's zone at an instant: its offset from UTC
// and the part of it that is summer time (seconds, east positive). Summer "+1"
// exactly when the summer part is +1 h, the zone the rest; where no whole-hour choice
// gives the offset (India, Nepal, +14 h), the closest choice, as the guard names it,
// and `exact` false: the guard then stays on.
struct TZoneChoice {
    std::int32_t zoneIndex = kUtcZoneItem;
    std::int32_t summerIndex = 0;
    bool exact = true;
};
TZoneChoice ZoneChoiceOf(std::int32_t utcOffsetSeconds, std::int32_t summerSeconds);
