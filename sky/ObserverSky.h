#pragma once

// The sky of date for the clock's own observer: the same clock reading, the same
// zone and summer offsets and the same longitude as the six display texts use, so
// that the exact values stand beside the displayed ones for the same instant.

#include "ClockFields.h"
#include "ObserverChoices.h"
#include "SkyOfDate.h"

#include <optional>

// The wall clock of a reading under the observer's selectors, with the offsets the
// displayed universal time subtracts: zone item i is i - 12 hours (-13 h when no
// item is selected, index -1), the summer item index is its hours (-1 when none).
TWallClock WallClockOf(const TClockReading& reading, const TObserverInputs& inputs);

// The observer's longitude in degrees, east positive, brought into -180..+180:
// degrees + minutes / 60 as typed (unbounded), negative unless the east/west choice
// is "est" (index 0): "ouest" and no choice count as west, as the display counts them.
double EastLongitudeOf(const TObserverInputs& inputs);

struct TSkyOfDate {
    TUtcInstant instant;     // the universal instant of the six lines
    TSiderealTimes sidereal; // local mean and apparent sidereal times
    TPoleStarPlace star;     // the pole star of date
};

// Everything the sky of date shows for one reading. Without a latitude: Polaris's
// apparent place, no refraction. With one (decimal degrees, north positive, strictly
// between -90 and 90): the hemisphere's pole star at its observed place, refracted.
// Raises as the routines of SkyOfDate.h do.
TSkyOfDate SkyOfDateFor(const TClockReading& reading, const TObserverInputs& inputs,
                        std::optional<double> latitudeDegrees = std::nullopt);
