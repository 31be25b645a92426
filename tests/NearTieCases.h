#pragma once

// Inputs whose sidereal second hangs on the last bit of the 64-bit significand.
#include "ClockFields.h"

#include <string>

struct NearTieCase {
    TClockReading local;
    TObserverInputs observer;
    std::string julianDayLine;
    std::string siderealTime;
    std::string hourAngle;
};

inline const NearTieCase kNearTieCases[] = {
    {{2020, 8, 19, 19, 39, 40}, {13, 0, 5, 24, 1}, "JJ : 2459081,277546", "16:12:25", "13:40:37"},
};
