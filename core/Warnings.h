#pragma once

// A warning the clock shows (a red caption, a red local time, a marked edit), in the
// form the polar-scope view repeats it beneath its reading: a few words for the view's
// line and, for its tooltip, the clock's own tooltip word for word. Each check writes
// its words where it judges (ZoneGuard.h, LongitudeChecks.h, ClockVerdict.h,
// ViewOptions.h, MountCheck.h); the view and the window only carry them.

#include <string>

enum class TWarningKind {
    Clock,        // the clock's verdict: fausse, or non vérifiée
    ZoneGuard,    // the zone and summer choice is not the computer's offset
    GpsLongitude, // the chosen longitude is not the GPS's
    EastWest,     // without GPS: east and west swapped, by the zone's meridian
    Longitude,    // a longitude edit: a typed text replaced, a value out of range
    Latitude,     // the view's latitude fields: a value out of range
    Mount,        // a mount's time, offset or site differs from the clock's
};

struct TWarning {
    TWarningKind kind = TWarningKind::Clock;
    std::string headline; // a few words, for the view's line: "heure fausse"
    std::string reason;   // the clock's tooltip of it, word for word
    // Evidence says something is wrong: drawn red. False for what is only unchecked
    // (a clock no witness can vouch for): said, in the ordinary ink.
    bool wrong = true;
    // The position the view computes rests on what is wrong: its large reading red.
    bool positionAtStake = false;

    bool operator==(const TWarning&) const = default;
};
