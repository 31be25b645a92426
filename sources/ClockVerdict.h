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
// Standard library only: the states are handed in, so that the rule and its French
// texts are tested as a table.

#include <cstdint>
#include <optional>
#include <string>

// The kernel's view of its own clock (ntp_adjtime).
struct TKernelClockState {
    bool known = false;             // the kernel answered
    double maximumErrorSeconds = 0; // its bound on the clock's error
    double estimatedErrorSeconds = 0;
};

// The kernel counts its clock synchronised while its maximum error stays below
// 16 s; it raises the bound at every tick without a time service and stops at the
// ceiling. (The STA_UNSYNC flag alone misleads: a time service may keep it set to
// leave the hardware clock alone.)
inline constexpr double kKernelErrorCeilingSeconds = 16.0;
bool KernelSynchronised(const TKernelClockState& kernel);

// An offset of the GPS time from the system clock of this size or more, on a clock
// no time service keeps, condemns the clock.
inline constexpr double kWrongClockSeconds = 60.0;

// What the judgement rests on.
struct TClockWitnesses {
    TKernelClockState kernel;
    // GPS time minus the system clock at the reception of the fix, seconds (positive:
    // the computer is behind); nothing without a fix.
    std::optional<double> gpsAheadSeconds;
    // The system clock (Unix seconds) and the date of the program's sources (Unix
    // seconds; nothing when the build did not know it): a clock that reads earlier
    // than the sources was never set.
    std::int64_t systemSeconds = 0;
    std::optional<std::int64_t> sourcesDateSeconds;
    // Where gpsd was asked ("localhost:2947"); empty when the observer turned it off.
    std::string gpsdAddress;
};

enum class TClockVerdict { Sure, Unverified, Wrong };

struct TClockJudgement {
    TClockVerdict verdict = TClockVerdict::Unverified;
    std::string word;   // "sûre", "non vérifiée", "fausse"
    std::string reason; // French, for the tooltips: where the time comes from, and why
};

TClockJudgement JudgeClock(const TClockWitnesses& witnesses);

// A length of time as an observer reads it, whole seconds: "45 s", "10 min 3 s",
// "2 h 14 min", "3 j 4 h". `seconds` of any sign (its magnitude is written).
std::string DurationText(double seconds);

// The tool's one line for a judgement: "horloge : fausse — d'après le GPS, ...".
std::string ClockLine(const TClockJudgement& judgement);

// The tool's exit status for a verdict: 0 sûre, 3 non vérifiée, 4 fausse.
int ClockExitStatus(TClockVerdict verdict);
