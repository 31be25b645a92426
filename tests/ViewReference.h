#pragma once

// Where a star stands about the celestial pole as the observer's eye meets it, worked
// out in the test from ERFA's observed azimuth and altitude (eraAtco13, the standard
// sea-level atmosphere the program uses) rather than from hour angles: the pole is
// the point at altitude |latitude| due north (south of the equator due south), "up"
// on the view is the way from the pole towards the zenith, and facing the pole the
// right hand points east in the north, west in the south.

#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <cmath>

struct ViewReferenceStar {
    double alphaDegrees, deltaDegrees, muAlphaCosDeltaMas, muDeltaMas, parallaxMas, radialVelocityKmS;
};

struct ViewReferencePlace {
    double straightAngleDegrees; // naked eye, clockwise from the top, 0..360
    double altitudeDegrees;      // observed
    double poleDistanceArcmin;   // from the true pole, along the sky
};

inline ViewReferencePlace ViewReferenceOf(const ViewReferenceStar& star, int year, int month, int day, int hour,
                                          int minute, int second, double eastLongitudeDegrees, double latitudeDegrees)
{
    double utc1 = 0, utc2 = 0;
    eraDtf2d("UTC", year, month, day, hour, minute, second, &utc1, &utc2);
    const double delta = star.deltaDegrees * ERFA_DD2R;
    const double masToRad = ERFA_DAS2R / 1000;
    double azimuth = 0, zenith = 0, ha = 0, dec = 0, ra = 0, eo = 0;
    eraAtco13(star.alphaDegrees * ERFA_DD2R, delta, star.muAlphaCosDeltaMas * masToRad / std::cos(delta),
              star.muDeltaMas * masToRad, star.parallaxMas / 1000, star.radialVelocityKmS, utc1, utc2, 0.0,
              eastLongitudeDegrees * ERFA_DD2R, latitudeDegrees * ERFA_DD2R, 0.0, 0.0, 0.0, 1013.25, 10.0, 0.5, 0.55,
              &azimuth, &zenith, &ha, &dec, &ra, &eo);
    const double altitude = ERFA_DPI / 2 - zenith;
    // East, north, up.
    const double s[3] = {std::sin(azimuth) * std::cos(altitude), std::cos(azimuth) * std::cos(altitude),
                         std::sin(altitude)};
    const double phi = std::fabs(latitudeDegrees) * ERFA_DD2R;
    const double north = latitudeDegrees < 0 ? -1.0 : 1.0;
    const double p[3] = {0.0, north * std::cos(phi), std::sin(phi)};
    // Up: the zenith less its part along the pole; right: pole x up.
    double up[3] = {-p[2] * p[0], -p[2] * p[1], 1.0 - p[2] * p[2]};
    const double norm = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    for (double& c : up)
        c /= norm;
    const double right[3] = {p[1] * up[2] - p[2] * up[1], p[2] * up[0] - p[0] * up[2], p[0] * up[1] - p[1] * up[0]};
    const double x = s[0] * right[0] + s[1] * right[1] + s[2] * right[2];
    const double y = s[0] * up[0] + s[1] * up[1] + s[2] * up[2];
    double angle = std::atan2(x, y) / ERFA_DD2R;
    if (angle < 0)
        angle += 360;
    const double along = std::acos(std::clamp(s[0] * p[0] + s[1] * p[1] + s[2] * p[2], -1.0, 1.0));
    return {angle, altitude / ERFA_DD2R, along / ERFA_DD2R * 60};
}

// The straight angle turned into the view's orientation: inverted 180 deg round,
// mirror flipped left for right.
inline double OrientedAngle(double straightDegrees, int orientation /* 0 inverted, 1 straight, 2 mirror */)
{
    double angle = orientation == 0 ? straightDegrees + 180 : orientation == 2 ? -straightDegrees : straightDegrees;
    angle = std::fmod(angle, 360.0);
    return angle < 0 ? angle + 360 : angle;
}
