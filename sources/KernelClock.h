#pragma once

// The kernel's view of the system clock, and the system clock itself.

#include "ClockVerdict.h"

#include <cstdint>

// Asks the kernel (ntp_adjtime with no change) for its bounds on the clock's error.
// Only the system clock (CLOCK_REALTIME) has such bounds: this never judges a
// clock a test injects nor an instant given on a command line.
TKernelClockState ReadKernelClock();

// The system clock (CLOCK_REALTIME), Unix time in milliseconds.
std::int64_t SystemClockMilliseconds();

// The date of the program's sources (Unix seconds) as the build knew it, if it did.
std::optional<std::int64_t> SourcesDateSeconds();
