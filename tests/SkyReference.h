#pragma once

// An independent computation of the sky of date for the tests, the classical,
// equinox-based way with ERFA's building blocks, from its own calendar arithmetic and
// its own copy of the star catalogue: space motion to the date (eraPmsafe), annual
// parallax, light deflection by the Sun and annual aberration (eraEpv00, eraLdsun,
// eraAb), precession-nutation to the true equator and equinox of date (eraPnm06a),
// and the Greenwich apparent sidereal time (eraGst06a) for the hour angle; the mean
// sidereal time from the IAU 1982 model (eraGmst82), a model of its own. With a
// latitude it adds the observer's diurnal aberration, turns the place into altitude
// and azimuth, refracts it by the exact inverse of the A tan z + B tan^3 z model
// (eraRefco's coefficients, sea-level standard atmosphere: 1013.25 hPa, 10 deg C,
// 50 %, 0.55 micrometre) and turns it back. UT1 is taken equal to UTC.
//
// The program's sky/ goes the CIO-based way (eraAtci13 / eraAtco13 and the Earth
// rotation angle); the two agree to a few milliseconds of time.

#include <erfa.h>
#include <erfam.h>

#include <chrono>
#include <cmath>
#include <optional>

// The catalogue as the observer's star atlas prints it (ICRS, epoch J2000.0).
struct ReferenceStar {
    const char* name;
    double alphaDegrees, deltaDegrees;
    double muAlphaCosDeltaMas, muDeltaMas, parallaxMas, radialVelocityKmS;
    bool south; // the dial turns the southern way
};
inline const ReferenceStar kReferencePolaris = {"Polaris", 37.95456067, 89.26410897, 44.48,
                                                -11.85,    7.54,        -16.42,      false};
inline const ReferenceStar kReferenceSigmaOct = {"σ Octantis",
                                                 15.0 * (21 + 8 / 60.0 + 46.83929 / 3600),
                                                 -(88 + 57 / 60.0 + 23.3966 / 3600),
                                                 25.75,
                                                 4.98,
                                                 11.61,
                                                 11.9,
                                                 true};

// A local wall-clock reading.
struct ReferenceClock {
    int year, month, day, hour, minute, second;
};

// Universal time from the local reading by whole-second calendar arithmetic.
struct ReferenceInstant {
    double ut1, ut2; // UTC = UT1, two-part Julian date
    double tt1, tt2; // TT
};

inline ReferenceInstant ReferenceInstantOf(const ReferenceClock& local, int offsetHours)
{
    using namespace std::chrono;
    const sys_days localDay = year_month_day{year{local.year}, month{static_cast<unsigned>(local.month)},
                                             day{static_cast<unsigned>(local.day)}};
    const sys_seconds utc =
        localDay + hours{local.hour} + minutes{local.minute} + seconds{local.second} - hours{offsetHours};
    const sys_days utcDay = floor<days>(utc);
    const year_month_day ymd{utcDay};
    const double secondOfDay = static_cast<double>((utc - utcDay).count());

    ReferenceInstant r;
    double djm0 = 0, djm = 0;
    eraCal2jd(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()), &djm0, &djm);
    r.ut1 = djm0;
    r.ut2 = djm + secondOfDay / ERFA_DAYSEC;
    double taiMinusUtc = 0;
    eraDat(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()), secondOfDay / ERFA_DAYSEC, &taiMinusUtc);
    r.tt1 = r.ut1;
    r.tt2 = r.ut2 + (taiMinusUtc + 32.184) / ERFA_DAYSEC;
    return r;
}

struct ReferenceSky {
    double meanHours, apparentHours; // local sidereal times
    double hourAngleHours;           // of the star, 0..24
    double declinationDegrees;
    double polarDistanceArcmin;
    double dialHours;           // an inverted polar scope's 12-hour dial, 0 at the top, 0..12
    double altitudeDegrees = 0; // observed (refracted), with a latitude only
};

// Geocentric apparent place of date on the true equator and equinox, as a unit vector.
inline void TrueOfDateDirection(const ReferenceStar& star, const ReferenceInstant& t, double p[3])
{
    const double alpha = star.alphaDegrees * ERFA_DD2R;
    const double delta = star.deltaDegrees * ERFA_DD2R;
    const double masToRad = ERFA_DAS2R / 1000;
    double ra = 0, dec = 0, pmr = 0, pmd = 0, px = 0, rv = 0, norm = 0;
    eraPmsafe(alpha, delta, star.muAlphaCosDeltaMas * masToRad / std::cos(delta), star.muDeltaMas * masToRad,
              star.parallaxMas / 1000, star.radialVelocityKmS, ERFA_DJ00, 0.0, t.tt1, t.tt2, &ra, &dec, &pmr, &pmd, &px,
              &rv);
    double barycentric[3];
    eraS2c(ra, dec, barycentric);

    double pvh[2][3], pvb[2][3];
    eraEpv00(t.tt1, t.tt2, pvh, pvb);
    // Annual parallax: seen from the Earth, not from the barycentre.
    double geocentric[3];
    for (int i = 0; i < 3; ++i)
        geocentric[i] = barycentric[i] - px * ERFA_DAS2R * pvb[0][i];
    eraPn(geocentric, &norm, geocentric);
    // Light deflection by the Sun.
    double sunToEarth[3], sunDistance = 0, deflected[3];
    eraPn(pvh[0], &sunDistance, sunToEarth);
    eraLdsun(geocentric, sunToEarth, sunDistance, deflected);
    // Annual aberration, the Earth's barycentric velocity in units of c.
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = pvb[1][i] * ERFA_AULT / ERFA_DAYSEC;
    const double bm1 = std::sqrt(1 - eraPm(v) * eraPm(v));
    double apparent[3];
    eraAb(deflected, v, sunDistance, bm1, apparent);
    // GCRS to the true equator and equinox of date.
    double rnpb[3][3];
    eraPnm06a(t.tt1, t.tt2, rnpb);
    eraRxp(rnpb, apparent, p);
}

inline ReferenceSky ReferenceSkyOf(const ReferenceStar& star, const ReferenceClock& local, int offsetHours,
                                   double eastLongitudeDegrees, std::optional<double> latitudeDegrees)
{
    const ReferenceInstant t = ReferenceInstantOf(local, offsetHours);
    const double longitude = eastLongitudeDegrees * ERFA_DD2R;
    const double gast = eraGst06a(t.ut1, t.ut2, t.tt1, t.tt2);
    const double localApparent = gast + longitude;

    double p[3];
    TrueOfDateDirection(star, t, p);

    if (latitudeDegrees) {
        const double phi = *latitudeDegrees * ERFA_DD2R;
        // Diurnal aberration: the site moves due east at omega * R * cos(phi).
        constexpr double kEarthRotation = 7.292115e-5;  // rad/s
        constexpr double kEquatorialRadius = 6378137.0; // m
        const double speed = kEarthRotation * kEquatorialRadius * std::cos(phi) / ERFA_CMPS;
        double v[3] = {-std::sin(localApparent) * speed, std::cos(localApparent) * speed, 0};
        const double pv = eraPdp(p, v);
        double moved[3];
        for (int i = 0; i < 3; ++i)
            moved[i] = p[i] + v[i] - pv * p[i];
        double norm = 0;
        eraPn(moved, &norm, p);
    }

    double alpha = 0, delta = 0;
    eraC2s(p, &alpha, &delta);
    double hourAngle = localApparent - alpha;
    double observedAltitude = 0;

    if (latitudeDegrees) {
        const double phi = *latitudeDegrees * ERFA_DD2R;
        double azimuth = 0, altitude = 0;
        eraHd2ae(hourAngle, delta, phi, &azimuth, &altitude);
        double refa = 0, refb = 0;
        eraRefco(1013.25, 10.0, 0.5, 0.55, &refa, &refb);
        // The model gives the true zenith distance from the observed one:
        // z = zo + A tan zo + B tan^3 zo. Solve it for zo by Newton's method.
        const double z = ERFA_DPI / 2 - altitude;
        double zo = z;
        for (int i = 0; i < 20; ++i) {
            const double tz = std::tan(zo);
            const double f = zo + refa * tz + refb * tz * tz * tz - z;
            const double df = 1 + (refa + 3 * refb * tz * tz) * (1 + tz * tz);
            zo -= f / df;
        }
        observedAltitude = ERFA_DPI / 2 - zo;
        eraAe2hd(azimuth, observedAltitude, phi, &hourAngle, &delta);
    }

    ReferenceSky sky;
    sky.meanHours = eraAnp(eraGmst82(t.ut1, t.ut2) + longitude) * 12 / ERFA_DPI;
    sky.apparentHours = eraAnp(localApparent) * 12 / ERFA_DPI;
    sky.hourAngleHours = eraAnp(hourAngle) * 12 / ERFA_DPI;
    sky.declinationDegrees = delta / ERFA_DD2R;
    sky.polarDistanceArcmin = (90 - std::fabs(sky.declinationDegrees)) * 60;
    sky.altitudeDegrees = observedAltitude / ERFA_DD2R;
    // At hour angle 0 the star stands above the pole, at the bottom of the inverted
    // view (6 h); the dial turns half as fast as the hour angle, each hemisphere its way.
    const double half = sky.hourAngleHours / 2;
    sky.dialHours = std::fmod((star.south ? 6 + half : 18 - half), 12.0);
    return sky;
}
