#include "ObserverSky.h"

#include "ObserverChoices.h"

TWallClock WallClockOf(const TClockReading& reading, const TObserverInputs& inputs)
{
    TWallClock clock;
    clock.year = reading.year;
    clock.month = reading.month;
    clock.day = reading.day;
    clock.hour = reading.hour;
    clock.minute = reading.minute;
    clock.second = reading.second;
    clock.zoneHours = ZoneOffsetOfItem(inputs.zoneIndex);
    clock.summerHours = inputs.summerIndex;
    return clock;
}

double EastLongitudeOf(const TObserverInputs& inputs)
{
    const double degrees = static_cast<double>(inputs.degrees) + static_cast<double>(inputs.minutes) / 60.0;
    return NormalisedLongitudeDegrees(inputs.eastWestIndex == 0 ? degrees : -degrees);
}

TSkyOfDate SkyOfDateFor(const TClockReading& reading, const TObserverInputs& inputs,
                        std::optional<double> latitudeDegrees)
{
    TSkyOfDate sky;
    sky.instant = UniversalInstant(WallClockOf(reading, inputs));
    const double longitude = EastLongitudeOf(inputs);
    sky.sidereal = LocalSiderealTimes(sky.instant, longitude);
    sky.star = latitudeDegrees ? ObservedPoleStar(sky.instant, longitude, *latitudeDegrees)
                               : PoleStarOfDate(sky.instant, longitude);
    return sky;
}
