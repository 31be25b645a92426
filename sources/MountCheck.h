#pragma once

// The mount's own time and site held against the clock's.
//
// A GOTO mount computes where a star stands from its own clock, its UTC offset and
// its site: a mount an hour off (summer time applied twice, a driver adding the
// offset again) points 15 degrees wrong in right ascension; a wrong longitude moves
// every target by 4 s of sidereal time per arc minute. The mount says what it holds
// through INDI (Indi.h): its TIME_UTC (UTC, OFFSET) and its GEOGRAPHIC_COORD (LAT,
// LONG, ELEV). Each value is read once, here, with its bounds; the judgement then
// holds them against the observer's choices and the computer's clock, and gives
// plain values with French texts that any front end prints.
//
// Standard library only: the rules are tested as tables.

#include "ClockVerdict.h"
#include "ObserverChoices.h"
#include "ObserverPlace.h"
#include "Warnings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Beyond these the mount is said to differ. 0.2 deg of longitude is 48 s of
// sidereal time; the same bound for the latitude, which moves the pole as much on
// the polar scope's reticle. A minute of time is far beyond a mount's clock read
// through a driver and a network, and far below an hour's fault.
inline constexpr double kMountSiteToleranceDegrees = 0.2;
inline constexpr double kMountTimeToleranceSeconds = 60.0;
// Offsets are compared to a hundredth of an hour (drivers print "%.2f").
inline constexpr double kMountOffsetToleranceHours = 0.005;

// A number as INDI writes it: decimal ("2.35", "-1e-3") or sexagesimal ("-12:30:00",
// "12:30", "12 30 00.5", "12;30"); nothing for anything else, and for NaN and the
// infinities.
std::optional<double> ParseIndiNumber(const std::string& text);

// The UTC time of a TIME_UTC element, "YYYY-MM-DDTHH:MM:SS" with optional decimals
// and an optional "Z", as Unix milliseconds; nothing for any other text and for a
// date outside 1900..2199.
std::optional<std::int64_t> ParseIndiUtc(const std::string& text);

// The same instant as INDI writes it, whole seconds: "2026-12-17T16:37:37".
std::string IndiUtcText(std::int64_t unixMilliseconds);

// A device name as the observer may see it: control characters (which a hostile
// server could use to rewrite a terminal) become "?", and at most 64 characters.
std::string PrintableDeviceName(const std::string& name);

// What one mount holds, each value judged where it was read: a value outside its
// range is absent, and named in `unreadable`.
struct TMountState {
    std::string device; // printable (PrintableDeviceName)
    // GEOGRAPHIC_COORD: degrees, north and east positive, longitude brought into
    // -180..180 (drivers keep 0..360 east and also accept negative values).
    bool siteKnown = false;
    std::optional<double> latitude;
    std::optional<double> eastLongitude;
    std::optional<double> elevation; // metres
    // TIME_UTC.
    bool timeKnown = false;
    std::optional<double> offsetHours;
    // The mount's UTC minus the computer's clock when an update (setTextVector)
    // arrived, seconds (positive: the mount is ahead). Never from the value replayed
    // when the property is defined, a snapshot of unknown age.
    std::optional<double> aheadSeconds;
    // The last UTC read, def or update, lay within a minute of the computer's clock:
    // with OFFSET 0 that is what a driver reports before anyone set it.
    bool utcMatchesComputer = false;
    // The properties' states as INDI names them: "Idle", "Ok", "Busy", "Alert".
    std::string timeState, siteState;
    std::vector<std::string> unreadable; // French: "longitude 999"
};

// Reads one GEOGRAPHIC_COORD element (LAT, LONG, ELEV) or TIME_UTC element (UTC,
// OFFSET) into `state`. `update`: the element came in a set...Vector; `nowUnixMs`:
// the computer's clock at its arrival.
void ReadMountElement(TMountState& state, const std::string& property, const std::string& element,
                      const std::string& text, bool update, std::int64_t nowUnixMs);

// What the mount is held against.
struct TMountObserver {
    double eastLongitude = 0;       // the observer's choice, degrees, east positive
    std::optional<double> latitude; // degrees north, when known
    std::string latitudeSource;     // "GPS", "--latitude": said with it
    double offsetHours = 0;         // zone plus summer time
    TClockVerdict verdict = TClockVerdict::Unverified;
    std::string clockReason; // why the clock is "fausse"
};

// How a mount's judgement names where the observer's latitude came from: "GPS",
// "--latitude", "viseur polaire" (typed in the view, now or in an earlier run),
// "monture"; empty without a source.
std::string MountObserverSourceName(std::optional<TPlaceSource> source);

// The observer's offset from UTC as the displayed universal time counts it: the
// zone item's hours plus the summer item's (-1 h when none is selected).
double ObserverOffsetHours(const TObserverInputs& inputs);

// What a judgement says of the mount's time measured `aheadSeconds` ahead of the
// computer's (aheadSeconds in TMountState): beyond kMountTimeToleranceSeconds it
// differs, "heure en avance de 2 min 5 s sur l'ordinateur"; within, "heure à 1 s
// près". Whole seconds: the mount's UTC has no finer ones.
struct TMountTimeWords {
    bool differs = false;
    std::string text;

    bool operator==(const TMountTimeWords&) const = default;
};
TMountTimeWords MountTimeWords(double aheadSeconds);

// Whether every judgement says the same of the two states, whoever the observer:
// they hold the same values and states, and a time difference measured again counts
// only when its words change (MountTimeWords). A mount that repeats its UTC every
// second, measured every second, is no news.
bool SameJudgedMount(const TMountState& a, const TMountState& b);

enum class TMountVerdict { Agrees, Differs, NotJudged };

struct TMountJudgement {
    std::string device;
    TMountVerdict verdict = TMountVerdict::NotJudged;
    bool siteDiffers = false; // longitude, latitude or an unset site: the longitude's caption
    bool timeDiffers = false; // UTC or offset: the local time
    // The driver holds the property in INDI's state Alert: its last reading or
    // setting failed, and what it shows may not be what the mount holds. Said in
    // the tips (`alerts`, French), never drawn red on its own: no value is known wrong.
    bool siteAlert = false, timeAlert = false;
    std::vector<std::string> differences; // French, one fact each
    std::vector<std::string> alerts;      // French: "le pilote signale une erreur sur l'heure (TIME_UTC : Alert)"
    std::string line;                     // the tool's line
    std::string tip;                      // the window's tooltip: « Monture « X » : ... »

    bool operator==(const TMountJudgement&) const = default;
};

TMountJudgement JudgeMount(const TMountState& mount, const TMountObserver& observer);

// A mount that differs, as the view repeats it beneath its reading: "monture
// « X » : site" (or "heure", or both) with the tooltip's words as its reason. A mount
// whose driver is in alert, and that does not differ, is said in the ordinary ink:
// "monture « X » : alerte (heure)". None for a mount that agrees, or that was not
// judged (the clock's own warning says why), without an alert.
// The view's position does not rest on the mount: its reading stays in ink.
std::optional<TWarning> MountWarning(const TMountJudgement& judgement);

// A mount's latitude as a witness of the observer's place: only from a site someone
// set (neither unread nor the drivers' 0/0) and whose longitude agrees with the
// observer's within kMountSiteToleranceDegrees (a mount set for another place says
// nothing of this one); none otherwise, or when the latitude is not usable
// (UsableLatitude). The clock's verdict does not enter: a site is no time.
std::optional<double> MountWitnessLatitude(const TMountState& mount, double observerEastLongitude);

// "48° 30′ nord", "33° 52′ sud".
std::string LatitudeText(double northDegrees);
// "UTC+1 h", "UTC-3 h 30".
std::string OffsetHoursText(double hours);

// What setting a mount sends: the computer's UTC (taken at the moment of sending)
// with the observer's offset as TIME_UTC, and the whole site as GEOGRAPHIC_COORD.
// INDI 1.9.9's telescope driver dies on a TIME_UTC without OFFSET, and a driver takes
// a site only whole: both vectors always go with all their elements.
struct TMountSetting {
    std::string device; // as the server names it (not the printable name)
    double offsetHours = 0;
    bool sendSite = false; // false: the site is kept as the mount holds it (see `plan`)
    double latitude = 0, eastLongitude = 0, elevation = 0;
};

// Whether the clock may set the mounts, what it would send, and the French lines that
// say so (the confirmation's and the tool's). Refused while the clock is "fausse" or
// the zone guard is on: the mount would take a wrong time or offset as right. A site
// of 0/0 is never sent (it is the drivers' "unset"), nor a site without a latitude.
struct TMountPlan {
    bool refused = false;
    std::string refusal; // why nothing is sent
    std::string caution; // the clock is "non vérifiée": said, not refused
    std::vector<TMountSetting> settings;
    std::vector<std::string> lines; // one a mount: what it will receive
};

// `mounts`: each followed mount's name as the server gives it, with what it holds.
struct TMountPlanInput {
    std::string device;
    TMountState state;
};
TMountPlan PlanMountSetting(const std::vector<TMountPlanInput>& mounts, const TMountObserver& observer,
                            bool zoneGuardOn);
