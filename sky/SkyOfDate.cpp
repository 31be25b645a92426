#include "SkyOfDate.h"

#include "Angles.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstdint>

const TCatalogueStar kPolaris = {
    "Polaris",
    37.95456067, // alpha, deg
    89.26410897, // delta, deg
    44.48,       // mu_alpha cos(delta), mas/yr
    -11.85,      // mu_delta, mas/yr
    7.54,        // parallax, mas
    -16.42,      // radial velocity, km/s
    false,
};

const TCatalogueStar kSigmaOctantis = {
    "σ Octantis",
    (21.0 + 8.0 / 60.0 + 46.83929 / 3600.0) * 15.0, // alpha 21 h 08 min 46.83929 s, deg
    -(88.0 + 57.0 / 60.0 + 23.3966 / 3600.0),       // delta -88 deg 57' 23.3966", deg
    25.75,                                          // mu_alpha cos(delta), mas/yr
    4.98,                                           // mu_delta, mas/yr
    11.61,                                          // parallax, mas
    11.9,                                           // radial velocity, km/s
    true,
};

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kSecondsPerHour = 3600;
constexpr double kHoursPerRadian = 12.0 / ERFA_DPI;
constexpr double kMasToRadians = ERFA_DAS2R / 1000.0; // milli-arcseconds to radians
constexpr double kArcminPerDegree = 60.0;

// Observed place: a site at sea level, the standard sea-level pressure, a mild
// night's temperature and humidity, light from the middle of the visual band.
constexpr double kSiteHeightMetres = 0.0;
constexpr double kPressureHpa = 1013.25;
constexpr double kTemperatureCelsius = 10.0;
constexpr double kRelativeHumidity = 0.5; // 0..1
constexpr double kWavelengthMicrometres = 0.55;

// The two-part Julian dates of one instant on the scales the models want.
struct TJulianDates {
    double utc1 = 0, utc2 = 0; // UTC, ERFA's quasi Julian date
    double ut11 = 0, ut12 = 0; // UT1, taken equal to UTC
    double tt1 = 0, tt2 = 0;   // TT (also used for TDB: they differ by under 2 ms)
};

// Day count and the remaining seconds, floor division (the remainder is 0..86399).
void SplitSeconds(std::int64_t seconds, std::int64_t& days, std::int64_t& secondOfDay)
{
    days = seconds / kSecondsPerDay;
    secondOfDay = seconds % kSecondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
}

TJulianDates JulianDatesOf(const TUtcInstant& instant)
{
    TJulianDates dates;
    // Status +1 (dubious year: before 1960 or beyond the leap-second table) is
    // accepted, as the header says; only a refusal (negative status) stops here.
    const int status = eraDtf2d("UTC", instant.year, instant.month, instant.day, instant.hour, instant.minute,
                                static_cast<double>(instant.second), &dates.utc1, &dates.utc2);
    if (status < 0)
        throw TSkyDateError("date refusée par le calcul du ciel");
    double tai1 = 0, tai2 = 0;
    if (eraUtctai(dates.utc1, dates.utc2, &tai1, &tai2) < 0)
        throw TSkyDateError("date refusée par le calcul du ciel");
    eraTaitt(tai1, tai2, &dates.tt1, &dates.tt2);
    // UT1 = UTC: the same clock reading on a day of 86,400 s. Any scale name other
    // than "UTC" gives that day; ERFA's UTC day is longer by a leap second where one
    // ends it, and taken as UT1 it would lag by up to that second by 23:59:59.
    if (eraDtf2d("UT1", instant.year, instant.month, instant.day, instant.hour, instant.minute,
                 static_cast<double>(instant.second), &dates.ut11, &dates.ut12)
        < 0)
        throw TSkyDateError("date refusée par le calcul du ciel");
    return dates;
}

double HoursOfAngle(double radians) // any angle, into 0 <= h < 24
{
    double hours = eraAnp(radians) * kHoursPerRadian;
    if (hours >= 24.0) // eraAnp can return a value that rounds to 2 pi
        hours -= 24.0;
    return hours;
}

double DegreesToRadians(double degrees)
{
    return degrees * ERFA_DD2R;
}

// Catalogue units to ERFA's: radians, d(alpha)/dt and d(delta)/dt in radians per
// Julian year, parallax in arc seconds.
struct TErfaStar {
    double rc, dc, pr, pd, px, rv;
};

TErfaStar ErfaStar(const TCatalogueStar& star)
{
    TErfaStar s;
    s.rc = DegreesToRadians(star.rightAscensionDegrees);
    s.dc = DegreesToRadians(star.declinationDegrees);
    // The catalogue's first proper motion is mu_alpha * cos(delta), a true angle on
    // the sky; ERFA wants the rate of the coordinate alpha itself. Near the pole
    // the difference is large: 1 / cos(89.26 deg) = 77.
    s.pr = star.properMotionRaCosDecMas * kMasToRadians / std::cos(s.dc);
    s.pd = star.properMotionDecMas * kMasToRadians;
    s.px = star.parallaxMas / 1000.0;
    s.rv = star.radialVelocityKmPerS;
    return s;
}

TPoleStarPlace PlaceFrom(const TCatalogueStar& star, double hourAngleRadians, double declinationRadians, bool refracted)
{
    TPoleStarPlace place;
    place.star = &star;
    place.hourAngleHours = HoursOfAngle(hourAngleRadians);
    place.declinationDegrees = declinationRadians / ERFA_DD2R;
    place.polarDistanceArcmin = (90.0 - std::fabs(place.declinationDegrees)) * kArcminPerDegree;
    place.dialHours = ReticleDialHours(place.hourAngleHours, star.south);
    place.refracted = refracted;
    return place;
}

} // namespace

TUtcInstant UniversalInstant(const TWallClock& clock)
{
    double djm0 = 0, djm = 0;
    if (eraCal2jd(clock.year, clock.month, clock.day, &djm0, &djm) != 0)
        throw TSkyDateError("date refusée par le calcul du ciel");

    const std::int64_t localSeconds = static_cast<std::int64_t>(clock.hour) * kSecondsPerHour
                                      + static_cast<std::int64_t>(clock.minute) * 60 + clock.second;
    const std::int64_t offsetSeconds =
        (static_cast<std::int64_t>(clock.zoneHours) + clock.summerHours) * kSecondsPerHour;
    std::int64_t dayShift = 0, secondOfDay = 0;
    SplitSeconds(localSeconds - offsetSeconds, dayShift, secondOfDay);

    // The calendar carry: the Julian day of the local date moved by whole days, back
    // to a calendar date (whole days are exact in a double).
    int year = 0, month = 0, day = 0;
    double fraction = 0;
    if (eraJd2cal(djm0, djm + static_cast<double>(dayShift), &year, &month, &day, &fraction) != 0)
        throw TSkyDateError("date refusée par le calcul du ciel");

    TUtcInstant instant;
    instant.year = year;
    instant.month = month;
    instant.day = day;
    instant.hour = static_cast<std::int32_t>(secondOfDay / kSecondsPerHour);
    instant.minute = static_cast<std::int32_t>(secondOfDay / 60 % 60);
    instant.second = static_cast<std::int32_t>(secondOfDay % 60);
    return instant;
}

TSiderealTimes LocalSiderealTimes(const TUtcInstant& instant, double eastLongitudeDegrees)
{
    const TJulianDates dates = JulianDatesOf(instant);
    const double longitude = DegreesToRadians(WrapSignedDegrees(eastLongitudeDegrees));
    TSiderealTimes times;
    times.meanHours = HoursOfAngle(eraGmst06(dates.ut11, dates.ut12, dates.tt1, dates.tt2) + longitude);
    times.apparentHours = HoursOfAngle(eraGst06a(dates.ut11, dates.ut12, dates.tt1, dates.tt2) + longitude);
    return times;
}

TPoleStarPlace PoleStarOfDate(const TUtcInstant& instant, double eastLongitudeDegrees)
{
    const TJulianDates dates = JulianDatesOf(instant);
    const double longitude = DegreesToRadians(WrapSignedDegrees(eastLongitudeDegrees));
    const TErfaStar s = ErfaStar(kPolaris);
    double ri = 0, di = 0, eo = 0;
    eraAtci13(s.rc, s.dc, s.pr, s.pd, s.px, s.rv, dates.tt1, dates.tt2, &ri, &di, &eo);
    // The CIRS right ascension counts from the celestial intermediate origin, as the
    // Earth rotation angle does: their difference is the Greenwich hour angle.
    const double hourAngle = eraEra00(dates.ut11, dates.ut12) + longitude - ri;
    return PlaceFrom(kPolaris, hourAngle, di, false);
}

TPoleStarPlace ObservedPoleStar(const TUtcInstant& instant, double eastLongitudeDegrees, double latitudeDegrees)
{
    if (!(latitudeDegrees > -90.0 && latitudeDegrees < 90.0))
        throw std::invalid_argument("latitude hors de ]-90 ; 90[");
    const TJulianDates dates = JulianDatesOf(instant);
    const double longitude = DegreesToRadians(WrapSignedDegrees(eastLongitudeDegrees));
    const TCatalogueStar& star = latitudeDegrees < 0.0 ? kSigmaOctantis : kPolaris;
    const TErfaStar s = ErfaStar(star);
    double azimuth = 0, zenithDistance = 0, hourAngle = 0, declination = 0, rightAscension = 0, eo = 0;
    // UT1 - UTC = 0 and no polar motion, as everywhere in this file.
    const int status = eraAtco13(s.rc, s.dc, s.pr, s.pd, s.px, s.rv, dates.utc1, dates.utc2, 0.0, longitude,
                                 DegreesToRadians(latitudeDegrees), kSiteHeightMetres, 0.0, 0.0, kPressureHpa,
                                 kTemperatureCelsius, kRelativeHumidity, kWavelengthMicrometres, &azimuth,
                                 &zenithDistance, &hourAngle, &declination, &rightAscension, &eo);
    if (status < 0)
        throw TSkyDateError("date refusée par le calcul du ciel");
    // The observed hour angle and declination: the refracted star's place about the
    // true pole, which is what the reticle, centred on that pole, must show.
    TPoleStarPlace place = PlaceFrom(star, hourAngle, declination, true);
    place.altitudeDegrees = 90.0 - zenithDistance / ERFA_DD2R;
    return place;
}

double ReticleDialHours(double hourAngleHours, bool south)
{
    const double half = hourAngleHours / 2.0;
    double dial = std::fmod(south ? 6.0 + half : 6.0 - half, 12.0);
    if (dial < 0.0)
        dial += 12.0;
    if (dial >= 12.0)
        dial -= 12.0;
    return dial;
}

TStarOfDate StarOfDate(const TCatalogueStar& star, const TUtcInstant& instant, double eastLongitudeDegrees,
                       std::optional<double> latitudeDegrees)
{
    if (latitudeDegrees && !(*latitudeDegrees > -90.0 && *latitudeDegrees < 90.0))
        throw std::invalid_argument("latitude hors de ]-90 ; 90[");
    const TJulianDates dates = JulianDatesOf(instant);
    const double longitude = DegreesToRadians(WrapSignedDegrees(eastLongitudeDegrees));
    const TErfaStar s = ErfaStar(star);
    TStarOfDate result;
    if (!latitudeDegrees) {
        double ri = 0, di = 0, eo = 0;
        eraAtci13(s.rc, s.dc, s.pr, s.pd, s.px, s.rv, dates.tt1, dates.tt2, &ri, &di, &eo);
        result.place = PlaceFrom(star, eraEra00(dates.ut11, dates.ut12) + longitude - ri, di, false);
        return result;
    }
    double azimuth = 0, zenithDistance = 0, hourAngle = 0, declination = 0, rightAscension = 0, eo = 0;
    const int status = eraAtco13(s.rc, s.dc, s.pr, s.pd, s.px, s.rv, dates.utc1, dates.utc2, 0.0, longitude,
                                 DegreesToRadians(*latitudeDegrees), kSiteHeightMetres, 0.0, 0.0, kPressureHpa,
                                 kTemperatureCelsius, kRelativeHumidity, kWavelengthMicrometres, &azimuth,
                                 &zenithDistance, &hourAngle, &declination, &rightAscension, &eo);
    if (status < 0)
        throw TSkyDateError("date refusée par le calcul du ciel");
    result.place = PlaceFrom(star, hourAngle, declination, true);
    result.hasAltitude = true;
    result.altitudeDegrees = 90.0 - zenithDistance / ERFA_DD2R;
    return result;
}
