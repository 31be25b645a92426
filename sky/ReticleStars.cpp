#include "ReticleStars.h"

#include "Angles.h"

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

// delta Ursae Minoris (Yildun), HIP 85822 (HR 6789).
const TCatalogueStar kDeltaUmi = {
    "δ Ursae Minoris", Hms(17, 32, 12.99671), Dms(1, 86, 35, 11.2584), 10.17, 53.97, 18.95, -7.6, false,
};

// 51 Cephei (OV Cep), HIP 37391 (HR 2609, HD 51802), the third star of three-star
// reticles, 3 deg from the pole at 7 h 40 min of right ascension. Its place is the
// Bright Star Catalogue's (5th revised ed., Hoffleit & Warren 1991, J2000.0, FK5), to
// 0.0001 h and 0.0001 deg (about 0.4"), not yet the Hipparcos new reduction's; the proper
// motion is Hipparcos's (-51.10, -27.00 mas/yr: 2" over the forty years from 2000);
// parallax (5.7 mas) and radial velocity left at zero, which moves it by less than
// 0.01" on the reticle.
const TCatalogueStar k51Cep = {
    "51 Cephei", 7.6751 * 15.0, 87.0200, -51.10, -27.00, 0.0, 0.0, false,
};

// tau Octantis, HIP 115836 (HR 8862).
const TCatalogueStar kTauOct = {
    "τ Octantis", Hms(23, 28, 3.78961), Dms(-1, 87, 28, 55.9695), 16.83, 11.56, 6.71, 31.0, true,
};

// chi Octantis, HIP 92824 (HR 6721).
const TCatalogueStar kChiOct = {
    "χ Octantis", Hms(18, 54, 47.13316), Dms(-1, 87, 36, 21.0337), -36.88, -134.96, 12.70, 33.6, true,
};

// upsilon Octantis, HIP 111196 (HR 8505).
const TCatalogueStar kUpsilonOct = {
    "υ Octantis", Hms(22, 31, 37.52015), Dms(-1, 85, 58, 2.1108), -37.08, 61.28, 10.06, 19.0, true,
};

// Magnitudes: Johnson V from the Bright Star Catalogue (5th revised ed.).
const TReticleStar kNorthStars[] = {
    {&kPolaris, 11767, 2.02, "Polaris"},
    {&kDeltaUmi, 85822, 4.36, "δ UMi"},
    {&k51Cep, 37391, 5.07, "51 Cep"},
};

const TReticleStar kSouthStars[] = {
    {&kSigmaOctantis, 104382, 5.47, "σ Oct"},
    {&kTauOct, 115836, 5.49, "τ Oct"},
    {&kChiOct, 92824, 5.28, "χ Oct"},
    {&kUpsilonOct, 111196, 5.77, "υ Oct"},
};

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
        return WrapDegrees(straight);
    case TViewOrientation::Mirror:
        return WrapDegrees(-straight);
    case TViewOrientation::Inverted:
        break;
    }
    return WrapDegrees(straight + kTurn / 2.0);
}

double ReticleReadingHours(double viewAngleDegrees, int rotationDegrees)
{
    const double hours = WrapDegrees(viewAngleDegrees - rotationDegrees) / kDegreesPerReadingHour;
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
