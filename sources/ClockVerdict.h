#pragma once

// Whether the computer's clock can be trusted, and what to tell the observer.
//
// Everything the clock shows follows the system clock (CLOCK_REALTIME): a sidereal
// time is only as right as the time it is computed from. A computer without a clock
// chip (a Raspberry Pi) that starts without a network keeps a stale time, hours or
// days off, and says nothing. Two witnesses can tell: the kernel, which knows whether
// a time service keeps its clock and how far it may be off, and a GPS receiver
// through gpsd. The verdict weighs them; the threshold of 60 s is set for the hours
// and days of a clock that was never set, far above the few seconds of a receiver
// just started (its leap-second count may lag for minutes after a cold start), and
// far below what moves a polar-scope reticle by a visible step.
//
// A witness counts only when it can know. A GPS counts while it sees the sky (see
// TGpsdState) and gives a believable date; a kernel counts when its bound on the
// error is a bound. A GPS that has found the clock wrong is remembered: the clock
// does not mend itself when the receiver is unplugged.
//
// Two parts: JudgeClock, the rule and its French texts, takes the witnesses as
// values and is tested as a table; TClockEvidence gathers them (the kernel, the
// system clocks, gpsd's state, the remembered measurement) for the window and the
// tool alike.

#include "Gpsd.h"
#include "KernelClock.h"
#include "Warnings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The kernel counts its clock synchronised while its maximum error stays below
// 16 s; it raises the bound at every tick without a time service and stops at the
// ceiling. (The STA_UNSYNC flag alone misleads: a time service may keep it set to
// leave the hardware clock alone.) A bound that is negative or not a number is no
// bound (the kernel never gives one; a broken shim might).
inline constexpr double kKernelErrorCeilingSeconds = 16.0;
bool KernelSynchronised(const TKernelClockState& kernel);

// An offset of the GPS time from the system clock of this size or more, on a clock
// no time service keeps, condemns the clock.
inline constexpr double kWrongClockSeconds = 60.0;

// A GPS date this far from the computer's, or earlier than the program's sources, is
// no evidence: a receiver with the week-number rollover fault dates itself 1024
// weeks (19.6 years) back, which gpsd may carry into another wrong date.
inline constexpr double kBelievableGpsOffsetSeconds = 20 * 365.25 * 86400;
// The sources' date is the time of their last commit, read on the committer's clock,
// and a build may run minutes after it: a GPS date earlier than it by up to a day
// is still believable (a GPS ten minutes behind a computer built five minutes ago
// measures a clock ten minutes fast). A rollover is years back, far beyond this.
inline constexpr double kSourcesDateMarginSeconds = 86400;

// A measurement by the GPS kept after the GPS stopped giving it.
struct TKeptMeasurement {
    double gpsAheadSeconds = 0; // as measured
    double ageSeconds = 0;      // since it was measured
};

// What the judgement rests on.
struct TClockWitnesses {
    TKernelClockState kernel;
    // What gpsd says now; its fix's gpsAheadSeconds is GPS time minus the system
    // clock at the reception of the fix (positive: the computer is behind).
    TGpsdState gps;
    // The last GPS measurement that condemned the clock, when the GPS gives none now
    // and nothing has ended it (see TClockEvidence).
    std::optional<TKeptMeasurement> kept;
    // The system clock (Unix seconds) and the date of the program's sources (Unix
    // seconds; nothing when the build did not know it): a clock that reads earlier
    // than the sources was never set.
    std::int64_t systemSeconds = 0;
    std::optional<std::int64_t> sourcesDateSeconds;
};

enum class TClockVerdict { Reliable, Unverified, Wrong };

struct TClockJudgement {
    TClockVerdict verdict = TClockVerdict::Unverified;
    std::string word;   // "fiable", "non vérifiée", "fausse"
    std::string reason; // French sentences: where the time comes from, and why
};

// The GPS's measure of the clock, when it is evidence: a fix of a receiver that sees
// the sky, whose date is believable (finite, within kBelievableGpsOffsetSeconds of
// the system clock, not before the sources' date).
std::optional<double> GpsClockOffset(const TClockWitnesses& witnesses);

TClockJudgement JudgeClock(const TClockWitnesses& witnesses);

// The clocks the evidence is read from. Each one left empty is the system's own;
// tests set them to step the clocks and to choose the kernel's answer.
struct TClockSources {
    std::function<TKernelClockState()> kernel;
    std::function<TSystemClocks()> clocks;
    std::optional<std::int64_t> sourcesDateSeconds = SourcesDateSeconds();
};

// A step of the system clock against the boot clock of more than this ends a kept
// measurement: someone set the clock, and what the GPS measured before no longer
// holds. Above the one second of a leap second.
inline constexpr double kClockStepSeconds = 2.0;

// The one gatherer of the clock's evidence, for the window (again at every change
// of gpsd's state and once a minute) and for the tool (once).
//
// A GPS measurement that finds the clock wrong is kept when the GPS then stops
// giving one (gpsd gone, the fix or the satellites lost): the verdict stays "fausse",
// with the measurement's age, until a newer measurement, the kernel reporting
// synchronisation, or a step of the system clock ends it.
class TClockEvidence {
public:
    explicit TClockEvidence(TClockSources sources = {});

    // Reads the kernel and the clocks now and judges them with what gpsd says.
    TClockJudgement Judge(const TGpsdState& gps);

private:
    struct TCondemning {
        double gpsAheadSeconds = 0;
        std::int64_t boottimeMs = 0;      // when measured
        std::int64_t realMinusBootMs = 0; // the system clock against the boot clock then
    };
    TClockSources sources_;
    std::optional<TCondemning> condemning_;
};

// The tool's whole question (quorvel-tick --clock): the kernel and, unless gpsd is
// turned off (nothing), what gpsd at `gpsd` says within `timeoutMs`.
TClockJudgement JudgeSystemClock(const std::optional<TGpsdAddress>& gpsd, int timeoutMs = 3000);

// A length of time as an observer reads it, whole seconds, no part that is zero:
// "45 s", "10 min 3 s", "10 min", "2 h 14 min", "3 j 4 h", "3 j"; under half a
// second "moins d'une seconde". `seconds` of any sign (its magnitude is written);
// beyond a million years, or not a number, "plus d'un million d'années".
std::string DurationText(double seconds);

// The window's words for a judgement, for its tooltips: "Heure fausse : d'après...".
std::string ClockTooltip(const TClockJudgement& judgement);

// The judgement as the polar-scope view repeats it beneath its reading: "heure
// fausse" (red, and the reading too: every position follows the clock) or "heure non
// vérifiée" (said in the ordinary ink: nothing says it is wrong); nothing when the
// clock is reliable. The reason is ClockTooltip's.
std::optional<TWarning> ClockWarning(const TClockJudgement& judgement);

// The tool's one line for a judgement: "horloge : fausse — d'après le GPS, ...".
std::string ClockLine(const TClockJudgement& judgement);

// The tool's exit status for a verdict: 0 fiable, 3 non vérifiée, 4 fausse.
int ClockExitStatus(TClockVerdict verdict);
