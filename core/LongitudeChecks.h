#pragma once

// The longitude the observer chose, held against what can tell it is wrong: a GPS
// fix, the chosen time zone's meridian, and the edits' own range. A longitude typed
// as "2.35" (the edit rule turns "2." into "0" and the next digits follow it) is 35°;
// east and west swapped move the sidereal time by twice the longitude. The edit
// rule and the computation are unchanged: these only say so.

#include "Warnings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A chosen longitude further than this from the GPS's is flagged, degrees (0.2 deg
// is 48 s of sidereal time, 12' on the sky).
inline constexpr double kGpsLongitudeToleranceDegrees = 0.2;
// Without GPS: further than this from the chosen zone's meridian (3.5 h of time)
// while the other side lies within it, east and west are likely swapped.
inline constexpr double kZoneMeridianReachDegrees = 52.5;

struct TLongitudeCheck {
    bool on = false;
    bool againstGps = false; // on, held against a GPS (else against the zone's meridian)
    std::string tooltip;     // French, empty when off
};

// chosenEastDegrees: the choice, east positive (any value); gpsEastDegrees: the
// GPS's, when it has a fix; zoneHours: the chosen zone's hours east of UTC, summer
// time left out. Against the GPS the tooltip gives both longitudes and Ctrl+G;
// against the zone: "104° 59′ est, loin du fuseau −7 (105° ouest) : est et ouest
// inversés ?".
TLongitudeCheck CheckLongitude(double chosenEastDegrees, std::optional<double> gpsEastDegrees, std::int32_t zoneHours);

// The check as the polar-scope view repeats it; nothing while it is off. A GPS that
// contradicts the longitude puts every position computed from it at stake; east and
// west swapped is a suspicion the zone's meridian raises, said but not held against
// the position.
std::optional<TWarning> LongitudeWarning(const TLongitudeCheck& check);

// The marks of the longitude edits as the view repeats them: a typed text the edit
// rule replaced (ReplacedTextTooltip), a value out of the edit's range
// (OutOfRangeTooltip).
TWarning ReplacedTextWarning(std::string_view typed, std::int32_t read, bool degrees);
std::optional<TWarning> OutOfRangeWarning(std::int32_t value, bool degrees);

// A longitude in degrees, east positive, as the window's three controls take it:
// whole degrees, arc minutes (rounded, carried) and the side (0 east, 1 west).
struct TLongitudeChoice {
    std::int32_t degrees = 0;
    std::int32_t minutes = 0;
    std::int32_t eastWestIndex = 0;
};
TLongitudeChoice LongitudeChoiceOf(double eastDegrees);

// "2° 20′ est", "73° 59′ ouest".
std::string LongitudeText(double eastDegrees);

// The tooltip of an edit (degrees or minutes) whose typed text the edit rule replaced
// by "0": what the observer typed since, what the edit now reads, and how to type it,
// « 2.35 » lu 35 ; tapez degrés et minutes séparément : 2° 21′ pour 2,35°
// with the range's own tooltip beneath when what is read lies outside it.
std::string ReplacedTextTooltip(std::string_view typed, std::int32_t read, bool degrees);

// Whether an edit's text still carries the "0" the rule put there (the observer typed
// on before or after it), rather than a text typed afresh.
bool ContinuesReplacement(std::string_view text);

// What the observer has typed into an edit since the rule replaced their text by
// "0", for the tooltip to quote it: `quoted`, what the tooltip quotes so far, with
// what was typed since around that "0" in `text`, the edit's text now. "a", then "0b",
// then "0c" quote "a", "ab", "abc"; a text without the "0" (the observer started
// afresh) is quoted as it is.
std::string TypedSinceReplacement(std::string_view quoted, std::string_view text);

// The tooltip of a value outside the edit's range (degrees 0..180, minutes 0..59);
// nothing within it.
std::optional<std::string> OutOfRangeTooltip(std::int32_t value, bool degrees);
