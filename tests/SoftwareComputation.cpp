// Entry points into the computation built with the software extended format; this
// file is compiled only into that build (see SoftwareComputation.h).

#include "SoftwareComputation.h"

#include "JulianDay.h"

#include <type_traits>

static_assert(std::is_same_v<Extended, TSoftExtended>, "built only with QUORVEL_SOFTWARE_EXTENDED");

namespace software_extended {

TExtendedParts ComputeJulianDay(TClockFields& fields, std::int32_t universalHour)
{
    return ExtendedParts(::ComputeJulianDay(fields, universalHour));
}

std::string JulianDayText(const TExtendedParts& julianDay, std::string_view decimalSeparator)
{
    return ::JulianDayText(ExtendedFromParts(julianDay), decimalSeparator);
}

THourMinuteSecond ComputeSiderealTime(const TExtendedParts& julianDay, const TObserverInputs& inputs,
                                      const TClockFields& fields, std::int32_t universalHour)
{
    return ::ComputeSiderealTime(ExtendedFromParts(julianDay), inputs, fields, universalHour);
}

TTickTexts ComputeTick(const TClockReading& reading, const TLocaleForms& forms, const TObserverInputs& inputs)
{
    return ::ComputeTick(reading, forms, inputs);
}

} // namespace software_extended
