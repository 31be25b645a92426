#pragma once

// The computation of core/ compiled a second time with the software extended format
// (QUORVEL_SOFTWARE_EXTENDED) into a shared library of its own, every symbol hidden
// but these entry points: one test binary on x86-64 then runs the hardware format
// (the ordinary functions) and the software one (these) side by side. Extended
// values cross between the two as their parts.

#include "ClockFields.h"
#include "Extended.h"
#include "SiderealTime.h"
#include "Tick.h"

#include <cstdint>
#include <string>
#include <string_view>

#define QUORVEL_SOFTWARE_ENTRY __attribute__((visibility("default")))

namespace software_extended {

QUORVEL_SOFTWARE_ENTRY TExtendedParts ComputeJulianDay(TClockFields& fields, std::int32_t universalHour);
QUORVEL_SOFTWARE_ENTRY std::string JulianDayText(const TExtendedParts& julianDay, std::string_view decimalSeparator);
QUORVEL_SOFTWARE_ENTRY THourMinuteSecond ComputeSiderealTime(const TExtendedParts& julianDay,
                                                             const TObserverInputs& inputs, const TClockFields& fields,
                                                             std::int32_t universalHour);
QUORVEL_SOFTWARE_ENTRY TTickTexts ComputeTick(const TClockReading& reading, const TLocaleForms& forms,
                                              const TObserverInputs& inputs);

} // namespace software_extended
