#pragma once

// What the window tests give a window for the computer's zone, the kernel's clock and
// gpsd: a computer on UTC whose clock no time service keeps, and no gpsd, so that
// neither the machine's zone nor a gpsd running on it reaches a test. A test that
// needs others sets them before it makes its window.

#include "Unit1.h"

inline TWindowSources QuietWindowSources()
{
    TWindowSources sources;
    sources.zoneOffsets = [] { return TZoneOffsets{0, 0}; };
    sources.kernelClock = [] {
        return TKernelClockState{true, kKernelErrorCeilingSeconds, kKernelErrorCeilingSeconds};
    };
    sources.gpsd = std::nullopt;
    return sources;
}
