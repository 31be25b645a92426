#pragma once

// The observer's choices of the polar-scope view's reticle and orientation: kept in
// the options file (settings/ViewOptions.h), drawn by the sky's picture
// (sky/ObserverSky.h).

#include "Angles.h"

// The reticle engraved in the observer's polar scope: a 12-hour clock dial; the same
// with the circles of the pole star's distance in 2015 ... 2040; the northern pattern
// of Polaris, delta UMi and 51 Cep; the southern trapezoid of the Octant.
enum class TReticleChoice { Clock, ClockAndYears, ThreeStars, Octant };

// How the eye meets the sky (sky/ReticleStars.h says what each does to the picture):
// through a straight-through polar scope (inverted), with the naked eye or an erecting
// scope (straight), through a star diagonal (mirror).
enum class TViewOrientation { Inverted, Straight, Mirror };

// The star-pattern reticles, whose stars are drawn named and whose hour ticks are
// the quarters only.
constexpr bool IsStarPattern(TReticleChoice reticle)
{
    return reticle == TReticleChoice::ThreeStars || reticle == TReticleChoice::Octant;
}

// The reticle shown for a choice in a hemisphere: the star-pattern reticles belong to
// their hemisphere, so "trois étoiles" south of the equator shows the Octant's and the
// Octant north of it shows the three stars; the clock reticles serve both.
constexpr TReticleChoice ReticleForHemisphere(TReticleChoice choice, bool south)
{
    if (south && choice == TReticleChoice::ThreeStars)
        return TReticleChoice::Octant;
    if (!south && choice == TReticleChoice::Octant)
        return TReticleChoice::ThreeStars;
    return choice;
}

// The orientation after `orientation` in the order renversée, droite, miroir, and round.
constexpr TViewOrientation NextOrientation(TViewOrientation orientation)
{
    switch (orientation) {
    case TViewOrientation::Inverted:
        return TViewOrientation::Straight;
    case TViewOrientation::Straight:
        return TViewOrientation::Mirror;
    case TViewOrientation::Mirror:
        break;
    }
    return TViewOrientation::Inverted;
}

// A turn of the engraved reticle (whole degrees clockwise, any value; the options file
// keeps it as 0..359) as the observer reads it: -179..+180, a quarter turn back being
// -90 rather than 270.
constexpr int SignedRotation(int degrees)
{
    const int rotation = WrapDegrees(degrees);
    return rotation > 180 ? rotation - 360 : rotation;
}
