#pragma once

// The kernel's view of the system clock, and the system clock itself.

#include <cstdint>
#include <optional>

// The kernel's view of its own clock (ntp_adjtime).
struct TKernelClockState {
    bool known = false;             // the kernel answered
    double maximumErrorSeconds = 0; // its bound on the clock's error
    double estimatedErrorSeconds = 0;
};

// Asks the kernel (ntp_adjtime with no change) for its bounds on the clock's error.
// Only the system clock (CLOCK_REALTIME) has such bounds: this never judges a
// clock a test injects nor an instant given on a command line.
TKernelClockState ReadKernelClock();

// The system clock (CLOCK_REALTIME), Unix time in milliseconds.
std::int64_t SystemClockMilliseconds();

// Two clocks read together: the system clock, which a time service, the observer or
// a script may set, and the kernel's count since boot (CLOCK_BOOTTIME), which nobody
// sets and which goes on through a suspend. Both run at the same rate (a time
// service's slewing moves both), so their difference changes only when the system
// clock is stepped.
struct TSystemClocks {
    std::int64_t realtimeMs = 0; // Unix time, milliseconds
    std::int64_t boottimeMs = 0; // since boot, milliseconds
};
TSystemClocks ReadSystemClocks();

// The date of the program's sources (Unix seconds) as the build knew it, if it did.
std::optional<std::int64_t> SourcesDateSeconds();
