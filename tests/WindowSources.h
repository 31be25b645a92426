#pragma once

// What the window tests give a window for the computer's zone, the kernel's clock,
// gpsd and INDI: a computer on UTC whose clock no time service keeps, no gpsd and no
// INDI server, so that neither the machine's zone nor a gpsd or a mount on it reaches
// a test. A test that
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
    sources.indi = std::nullopt;
    return sources;
}
