#pragma once

// The sky of date: the universal instant of a wall-clock reading, the exact local
// sidereal time (mean and apparent), and the pole star where it really stands
// tonight, as a polar scope's reticle shows it.
//
// Everything here leans on ERFA (the open C port of the IAU's SOFA library) and is
// in double precision: unlike the clock's six texts, these values are not defined
// by an operation-by-operation recipe but by the IAU models themselves. ERFA's types
// and calls stay inside this folder; what leaves it is the small structs below,
// with their units in their names or comments.
//
// Time scales, for every routine that takes a TUtcInstant:
//   UTC -> TAI -> TT through ERFA's leap-second table (eraDtf2d, eraUtctai,
//   eraTaitt). ERFA 2.0.0 answers "dubious year" (status +1) for dates from 2027 on,
//   beyond its table's reach, and before 1960, before UTC existed: the routines
//   accept it and go on with the last (or no) leap second. A leap second announced
//   after the library was built would put TT off by that second, which moves the
//   stars' places of date by a few micro-arcseconds: nothing that shows.
//   UT1 is taken equal to UTC. The two never differ by more than 0.9 s, so the
//   sidereal times below may be off by as much as 0.9 s of time. The hour angles
//   also leave polar motion out (below): about 3 s of time in all for Polaris (the
//   dial by 1.5 s of its own hour, far below its minute). Everything else is
//   far more precise than that. UT1 = UTC means the clock's reading taken on a plain
//   86,400-s day: ERFA's UTC quasi Julian date stretches a day that ends with a leap
//   second to 86,401 s, and read as UT1 it would put the sidereal times 1 s behind
//   by the end of such a day (2016-12-31 and the 27 others back to 1959-12-31).
//   Polar motion (a few tenths of an arc second, some 0.3") is left out: it moves
//   the true pole, and a star 40' from it turns about it by 0.3"/40' of a radian,
//   some 2 s of hour angle.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// One reading of the local wall clock, with the offsets that lead from it to
// universal time: UTC = local - zoneHours - summerHours.
struct TWallClock {
    std::int32_t year = 2000;     // Gregorian calendar
    std::int32_t month = 1;       // 1..12
    std::int32_t day = 1;         // 1..31
    std::int32_t hour = 0;        // local wall-clock hour 0..23
    std::int32_t minute = 0;      // 0..59
    std::int32_t second = 0;      // 0..59, fraction dropped
    std::int32_t zoneHours = 0;   // time zone, hours east of Greenwich
    std::int32_t summerHours = 0; // summer-time offset, hours
};

// A UTC instant as calendar fields (Gregorian, hour 0..23).
struct TUtcInstant {
    std::int32_t year = 2000;
    std::int32_t month = 1;
    std::int32_t day = 1;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;

    bool operator==(const TUtcInstant&) const = default;
};

// Raised when ERFA refuses a date (years before -4799, a day that does not exist).
class TSkyDateError : public std::domain_error {
public:
    using std::domain_error::domain_error;
};

// The universal instant of a wall-clock reading: the local time of day minus the
// zone and summer offsets, carried properly into the calendar (00:30 local on
// 1 July in zone +1 with one hour of summer time is 22:30 UTC on 30 June; offsets
// of any size carry over as many days as they span). Exact, whole seconds.
// Raises TSkyDateError when the local date is not a date ERFA's calendar knows.
TUtcInstant UniversalInstant(const TWallClock& clock);

// Local sidereal times of an instant, hours of sidereal time, 0 <= h < 24.
struct TSiderealTimes {
    double meanHours = 0;     // local mean sidereal time
    double apparentHours = 0; // local apparent ("true") sidereal time: mean + equation of the equinoxes
};

// Local mean and apparent sidereal time of `instant` at east longitude
// `eastLongitudeDegrees` (any value; east positive).
// Mean: Greenwich mean sidereal time, IAU 2006 (eraGmst06, consistent with the
// IAU 2006 precession), plus longitude / 15 hours. Apparent: Greenwich apparent
// sidereal time, IAU 2006/2000A (eraGst06a: Earth rotation angle minus the equation
// of the origins), plus the longitude. Reference: Capitaine, Wallace & Chapront
// 2005, A&A 432, 355; IERS Conventions 2010, ch. 5.
// Precision: the models agree with the IAU definition to microseconds; the result
// is limited by UT1 = UTC, at most 0.9 s of time (see the top of this file).
// Raises TSkyDateError when ERFA refuses the date.
TSiderealTimes LocalSiderealTimes(const TUtcInstant& instant, double eastLongitudeDegrees);

// A star's catalogue place (ICRS, epoch J2000.0), in the units catalogues print.
struct TCatalogueStar {
    const char* name;               // as the observer reads it, UTF-8
    double rightAscensionDegrees;   // alpha
    double declinationDegrees;      // delta
    double properMotionRaCosDecMas; // mu_alpha * cos(delta), milli-arcseconds per Julian year
    double properMotionDecMas;      // mu_delta, milli-arcseconds per Julian year
    double parallaxMas;             // milli-arcseconds
    double radialVelocityKmPerS;    // km/s, positive receding
    bool south;                     // near the south celestial pole (the dial turns the other way)
};

// Polaris, alpha Ursae Minoris (HIP 11767), from the Hipparcos new reduction
// (van Leeuwen 2007) as SIMBAD listed it in 2018.
extern const TCatalogueStar kPolaris;
// sigma Octantis (HIP 104382), the southern pole star, from the same catalogue and list.
extern const TCatalogueStar kSigmaOctantis;

// Where the pole star stands at an instant, seen from a site.
struct TPoleStarPlace {
    const TCatalogueStar* star = nullptr;
    double hourAngleHours = 0;      // hours of time, 0 <= h < 24, growing westward
    double declinationDegrees = 0;  // of date (CIRS, or observed when refracted)
    double polarDistanceArcmin = 0; // 90 deg - |declination|, arc minutes
    double dialHours = 0;           // reading of a polar scope's 12-hour dial, 0 <= h < 12, 0 at the top
    bool refracted = false;         // true when a latitude was given and refraction applied
    double altitudeDegrees = 0;     // observed (refracted) altitude above the horizon, when refracted
};

// Polaris's geocentric apparent place of date, without refraction, for an observer
// at east longitude `eastLongitudeDegrees` (any value).
// Chain: eraAtci13 takes the catalogue place through proper motion, parallax,
// light deflection by the Sun, annual aberration and precession-nutation
// (IAU 2006/2000A) to the CIRS place of date (ERFA wants the proper motion in right
// ascension as d(alpha)/dt, so the catalogue's mu_alpha * cos(delta) is divided by
// cos(delta)); the hour angle is the Earth rotation angle (eraEra00, UT1 = UTC) plus
// the longitude minus the CIRS right ascension, brought into 0..24 h.
// Reference: Kaplan 2005, USNO Circular 179; ERFA's eraAtci13, eraEra00.
// Precision: the place of date to a few milli-arcseconds; the hour angle to about
// 3 s of time, from UT1 = UTC (at most 0.9 s) and polar motion left out (some 2 s
// at 40' from the pole). There a second of hour angle moves the star by 0.17",
// so the dial is good to far better than its minute. Raises TSkyDateError when ERFA
// refuses the date.
TPoleStarPlace PoleStarOfDate(const TUtcInstant& instant, double eastLongitudeDegrees);

// The pole star of the observer's hemisphere (Polaris at latitude 0 and north,
// sigma Octantis south of the equator) at its observed place, with refraction, for
// a site at sea level at `latitudeDegrees` (north positive, strictly between -90 and
// 90) and east longitude `eastLongitudeDegrees`.
// Chain: eraAtco13 (as above, plus the observer's diurnal aberration and the
// atmospheric refraction of a standard sea-level atmosphere: 1013.25 hPa, 10 deg C,
// 50 % relative humidity, wavelength 0.55 micrometre); the hour angle and the
// declination are its observed ones, that is, where the refracted star stands
// relative to the true celestial pole, which is where a mount aligned on the pole
// must see it. Refraction lifts the star by about 1' at 45 deg altitude, which
// shifts the star on the reticle by up to that much.
// Precision: as PoleStarOfDate for the place of date; the refraction model
// (A tan z + B tan^3 z with eraRefco's coefficients) follows a full model atmosphere
// to a fraction of an arc second down to about 15 deg altitude, and the real
// weather changes refraction by a few per cent of itself (about 2" at 45 deg).
// Raises TSkyDateError when ERFA refuses the date, std::invalid_argument when the
// latitude is not strictly between -90 and 90.
TPoleStarPlace ObservedPoleStar(const TUtcInstant& instant, double eastLongitudeDegrees, double latitudeDegrees);

// Below this observed altitude ERFA's refraction model (which caps its zenith
// distance near the horizon) drifts from a real atmosphere's: at latitude 0.5 deg the
// polar distance it gives is 11' from a realistic one.
inline constexpr double kRefractionReliableAltitudeDegrees = 5.0;

// Reading of a polar scope's 12-hour dial (12 at the top) for a pole star at
// `hourAngleHours`. The scope shows the sky upside down; the star turns once a
// sidereal day, so the dial (12 hours a turn) moves half as fast as the hour angle.
// North: 6 h - HA / 2 (at hour angle 0 the star stands above the pole, which the
// inverted view puts at the bottom, 6 h). South: 6 h + HA / 2, the southern sky
// turning the other way around its pole. Result in 0 <= h < 12.
double ReticleDialHours(double hourAngleHours, bool south);

// Any catalogue star where the reticle must show it: without a latitude at its
// apparent place of date, unrefracted (the chain of PoleStarOfDate); with one at its
// observed place, refracted (the chain and atmosphere of ObservedPoleStar), with its
// observed altitude. The dial reading counts the star's own hemisphere's way
// (TCatalogueStar::south). Raises as those two routines do.
struct TStarOfDate {
    TPoleStarPlace place;
    bool hasAltitude = false;   // true with a latitude
    double altitudeDegrees = 0; // observed altitude above the horizon, degrees
};
TStarOfDate StarOfDate(const TCatalogueStar& star, const TUtcInstant& instant, double eastLongitudeDegrees,
                       std::optional<double> latitudeDegrees);
