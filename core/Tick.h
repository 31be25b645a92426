#pragma once

// One whole tick: from one clock reading, the locale's forms and the observer's
// choices to the six display texts, in the order the window shows them.

#include "ClockFields.h"
#include "SiderealTime.h"

#include <string>

struct TTickTexts {
    std::string localTimeLine;     // "heure locale : 21:30:15"
    std::string universalTimeLine; // "heure TU : 20:30:15"
    std::string dateLine;          // "date : 15/02/2021"
    std::string julianDayLine;     // "JJ : 2459261,354340"
    std::string siderealTime;      // "06:23:49"
    std::string hourAngle;         // "03:52:01"

    bool operator==(const TTickTexts&) const = default;
};

// hourAngle, when given, receives the hour angle the text shows, as numbers: what reads
// it further (the reticle's tip) never parses the text back.
TTickTexts ComputeTick(const TClockReading& reading, const TLocaleForms& forms, const TObserverInputs& inputs,
                       THourMinuteSecond* hourAngle = nullptr);
