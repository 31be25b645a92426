#include "ReticleStars.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kDegreesPerHourAngleHour = 15.0;
constexpr double kDegreesPerReadingHour = 30.0; // 12 hours make a turn
constexpr double kTurn = 360.0;

constexpr double Hms(double h, double m, double s)
{
    return (h + m / 60.0 + s / 3600.0) * 15.0;
}

constexpr double Dms(double sign, double d, double m, double s)
{
    return sign * (d + m / 60.0 + s / 3600.0);
}

// delta Ursae Minoris (Yildun), HIP 85822.
const TCatalogueStar kDeltaUmi = {
    "δ Ursae Minoris", Hms(17, 32, 12.99671), Dms(1, 86, 35, 11.2584), 10.17, 53.97, 18.95, -7.6, false,
};

// 51 Cephei: place from the Yale Bright Star Catalogue (5th ed.), not yet checked
// against the Hipparcos entry; proper motion and parallax left at zero (under half an
// arc second on the reticle over the years it serves).
const TCatalogueStar k51Cep = {
    "51 Cephei", Hms(6, 46, 14.15), Dms(1, 87, 4, 14.6), 0.0, 0.0, 0.0, 0.0, false,
};

// tau Octantis, HIP 115836: place, proper motion and parallax from Gaia DR3 as SIMBAD
// lists them, radial velocity from the Pulkovo compilation (Gontcharov 2006).
const TCatalogueStar kTauOct = {
    "τ Octantis", Hms(23, 28, 3.7855), Dms(-1, 87, 28, 55.967), 16.782, 11.957, 6.8009, 31.0, true,
};

// chi Octantis, HIP 92824: as tau Octantis (Gaia EDR3).
const TCatalogueStar kChiOct = {
    "χ Octantis", Hms(18, 54, 47.14062), Dms(-1, 87, 36, 21.0359), -36.555, -135.715, 12.5114, 33.6, true,
};

// upsilon Octantis: place from the Yale Bright Star Catalogue, not yet checked against
// the Hipparcos entry; proper motion and parallax left at zero as for 51 Cep.
const TCatalogueStar kUpsilonOct = {
    "υ Octantis", Hms(22, 20, 0.0), Dms(-1, 85, 47, 0.0), 0.0, 0.0, 0.0, 0.0, true,
};

const TReticleStar kNorthStars[] = {
    {&kPolaris, 11767, 1.98, "Polaris"},
    {&kDeltaUmi, 85822, 4.36, "δ UMi"},
    {&k51Cep, 32439, 5.21, "51 Cep"}, // HIP number as remembered, to be checked with the place
};

const TReticleStar kSouthStars[] = {
    {&kSigmaOctantis, 104382, 5.47, "σ Oct"},
    {&kTauOct, 115836, 5.50, "τ Oct"},
    {&kChiOct, 92824, 5.28, "χ Oct"},
    {&kUpsilonOct, 0, 5.77, "υ Oct"}, // 0: HIP number not yet looked up
};

double IntoTurn(double degrees)
{
    double angle = std::fmod(degrees, kTurn);
    if (angle < 0.0)
        angle += kTurn;
    if (angle >= kTurn)
        angle -= kTurn;
    return angle;
}

} // namespace

std::span<const TReticleStar> HemisphereStars(bool south)
{
    if (south)
        return kSouthStars;
    return kNorthStars;
}

bool SouthernHemisphere(std::optional<double> latitudeDegrees)
{
    return latitudeDegrees && *latitudeDegrees < 0.0;
}

std::vector<TReticleStarPlace> ReticleStarsOfDate(const TUtcInstant& instant, double eastLongitudeDegrees,
                                                  std::optional<double> latitudeDegrees)
{
    std::vector<TReticleStarPlace> places;
    for (const TReticleStar& star : HemisphereStars(SouthernHemisphere(latitudeDegrees)))
        places.push_back({&star, StarOfDate(*star.star, instant, eastLongitudeDegrees, latitudeDegrees)});
    return places;
}

double ViewAngleDegrees(double hourAngleHours, bool south, TViewOrientation orientation)
{
    // Straight view: a star turns about the northern pole anticlockwise, about the
    // southern one clockwise, from the top at its upper culmination.
    const double turned = hourAngleHours * kDegreesPerHourAngleHour;
    const double straight = south ? turned : -turned;
    switch (orientation) {
    case TViewOrientation::Straight:
        return IntoTurn(straight);
    case TViewOrientation::Mirror:
        return IntoTurn(-straight);
    case TViewOrientation::Inverted:
        break;
    }
    return IntoTurn(straight + kTurn / 2.0);
}

double ReticleReadingHours(double viewAngleDegrees, int rotationDegrees)
{
    const double hours = IntoTurn(viewAngleDegrees - rotationDegrees) / kDegreesPerReadingHour;
    return hours <= 0.0 ? 12.0 : hours;
}

std::vector<int> YearCircleYears()
{
    std::vector<int> years;
    for (int year = 2015; year <= 2040; year += 5)
        years.push_back(year);
    return years;
}

double PolarDistanceOnNewYear(const TCatalogueStar& star, int year)
{
    TUtcInstant newYear;
    newYear.year = year;
    return StarOfDate(star, newYear, 0.0, std::nullopt).place.polarDistanceArcmin;
}

std::string ReadingText(double readingHours)
{
    constexpr long kMinutesPerTurn = 12 * 60;
    long minutes = std::lround(readingHours * 60.0) % kMinutesPerTurn;
    if (minutes < 0)
        minutes += kMinutesPerTurn;
    long hours = minutes / 60;
    if (hours == 0)
        hours = 12;
    char text[16];
    std::snprintf(text, sizeof text, "%ld h %02ld", hours, minutes % 60);
    return text;
}
