#pragma once

// The stars a polar scope's reticle is engraved for, and where the observer sees them
// around the true celestial pole (the axis of a well-aligned mount).
//
// Catalogue: the Hipparcos catalogue (ESA 1997, SP-1200) in its new reduction (van
// Leeuwen 2007, A&A 474, 653): positions at epoch J2000.0 in the ICRS, propagated from
// the catalogue's epoch J1991.25, proper motions and parallaxes, as SIMBAD listed them
// in 2018, with SIMBAD's radial velocities; ERFA's eraAtci13 / eraAtco13 carry them to
// the date as they do Polaris (SkyOfDate.h). Each star is named by its HIP number (and
// its Bright Star Catalogue HR number, by which the tests check every place against
// that older, independent catalogue). Where a value comes from elsewhere, the star's
// entry says so. Proper motions and parallaxes move these stars by well under an arc
// second over the years a reticle serves: their precision is not what limits the view.

// Orientation: the view draws the sky as the observer's eye meets it at the eyepiece.
// Angles on the view are counted in degrees clockwise from the top of the view.
// - Straight (naked eye, erecting scope): facing the pole, a star at hour angle 0
//   stands above it (at the top); northern stars then turn anticlockwise (west is on
//   the left when facing north), southern stars clockwise.
// - Inverted (a straight-through polar scope): the straight view turned by 180 deg.
//   Its 12-hour reading is the one the clock's tooltip and quorvel-tick print.
// - Mirror (a star diagonal): the straight view flipped left for right.
// The rotation (whole degrees, clockwise) turns the engraved reticle, not the sky:
// a reticle whose 12 stands r degrees clockwise from the top reads every star r / 30
// hours earlier.

#include "ReticleChoice.h"
#include "SkyOfDate.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

// A reticle star: its catalogue place, its Hipparcos number and visual magnitude.
struct TReticleStar {
    const TCatalogueStar* star;
    int hipparcos;     // HIP number
    double magnitude;  // Johnson V
    const char* label; // short name drawn beside the dot, UTF-8 ("δ UMi")
};

// The stars of a hemisphere's reticles, the pole star first: north Polaris, δ UMi,
// 51 Cep; south σ, τ, χ and υ Octantis.
std::span<const TReticleStar> HemisphereStars(bool south);

// The hemisphere the view turns to: south strictly south of the equator; north at the
// equator and without a latitude.
bool SouthernHemisphere(std::optional<double> latitudeDegrees);

// One reticle star tonight.
struct TReticleStarPlace {
    const TReticleStar* star = nullptr;
    TStarOfDate ofDate;
};

// Every star of the hemisphere's reticles at `instant`, as StarOfDate places them,
// in the order of HemisphereStars.
std::vector<TReticleStarPlace> ReticleStarsOfDate(const TUtcInstant& instant, double eastLongitudeDegrees,
                                                  std::optional<double> latitudeDegrees);

// Angle on the view, degrees clockwise from the top, 0 <= a < 360, of a star at
// `hourAngleHours` (any value) about the `south` or northern pole, seen in `orientation`.
double ViewAngleDegrees(double hourAngleHours, bool south, TViewOrientation orientation);

// Reading on a 12-hour reticle turned `rotationDegrees` clockwise, of a star at
// `viewAngleDegrees`: 0 < h <= 12, 12 at the reticle's top (a reading that would be
// 0 is 12, as the dial is engraved).
double ReticleReadingHours(double viewAngleDegrees, int rotationDegrees);

// The years of the circles engraved on reticles that carry them: 2015, 2020 ... 2040.
std::vector<int> YearCircleYears();

// Polar distance of `star` at 0 h UTC on 1 January of `year`, arc minutes: its
// apparent place, unrefracted, as the year circles of a reticle are engraved.
double PolarDistanceOnNewYear(const TCatalogueStar& star, int year);

// A reticle reading written for the observer, to the nearest minute: "4 h 05",
// "12 h 06" (the top of the dial is 12, and a reading that rounds to 0 h 00 is
// "12 h 00"). `readingHours` any value (taken modulo 12).
std::string ReadingText(double readingHours);
