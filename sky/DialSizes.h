#pragma once

// How large the marks of a polar picture (ObserverSky.h) are drawn, the same on every
// front end: the tips' dial, the polar-scope view and the page's SVG. A polar scope's
// reticle is engraved glass: seen larger, all of it is larger, so every size here is a
// fraction of the dial ring's radius and a painter multiplies it by its ring. A
// painter sets its frame up once (the pole at the origin, the ring's radius as its
// unit) and draws each mark at these sizes in that frame; lines stay one device pixel
// wide whatever the scale, as an engraved line stays thin.
//
// Stars are not engraved: they are points of light, drawn as discs the eye finds. Their
// discs scale with the picture too, but never shrink below a few pixels, so that on the
// tips' small dial (a ring of about 57 pixels) tonight's star is still a disc of 4 pixels.

#include "ObserverSky.h"

#include <algorithm>

inline constexpr double kDialLongTick = 0.10;   // at 12, 3, 6 and 9, inward from the ring
inline constexpr double kDialShortTick = 0.05;  // at the other hours
inline constexpr double kDialCrossArm = 0.08;   // each arm of the pole's cross, from the pole
inline constexpr double kDialChosenDot = 0.05;  // the star the observer places: the largest dot
inline constexpr double kDialChosenRing = 0.09; // the ring around it, on pictures with no faint star
inline constexpr double kDialFaintDot = 0.045;  // where the displayed hour angle would put the star
inline constexpr double kDialFaintShare = 0.5;  // faint ink: half-way from the background to the ink

// A pattern star's dot by its magnitude (Johnson V): a second-magnitude star as large as
// the chosen one, each magnitude fainter a hundredth of the ring smaller, down to a
// fifth-magnitude star's.
inline constexpr double kDialBrightestDotMagnitude = 2.0;
inline constexpr double kDialDotPerMagnitude = 0.01;
inline constexpr double kDialSmallestDot = 0.02;

// The smallest discs, in pixels, whatever the ring.
inline constexpr double kSmallestChosenDotPixels = 4.0;
inline constexpr double kSmallestFaintDotPixels = 3.5;
inline constexpr double kSmallestPatternDotPixels = 2.0;

// The radius of a star's dot, in ring radii, on a ring of `ringPixels` (a picture that
// scales freely, as an SVG does, passes none: no floor).
inline double DialDotRadius(const TStarDot& star, double ringPixels = 0)
{
    double radius = kDialChosenDot;
    double smallestPixels = kSmallestChosenDotPixels;
    switch (star.role) {
    case TStarRole::Chosen:
        break;
    case TStarRole::Displayed:
        radius = kDialFaintDot;
        smallestPixels = kSmallestFaintDotPixels;
        break;
    case TStarRole::Pattern:
        radius = std::clamp(kDialChosenDot - (star.magnitude - kDialBrightestDotMagnitude) * kDialDotPerMagnitude,
                            kDialSmallestDot, kDialChosenDot);
        smallestPixels = kSmallestPatternDotPixels;
        break;
    }
    return ringPixels > 0 ? std::max(radius, smallestPixels / ringPixels) : radius;
}
// Whether the chosen star is ringed: on every picture but one that also shows the
// faint star of the displayed hour angle, which stands so close on the tips' dial (in
// 2026 nine degrees of the dial apart) that a ring would run through it; there the
// background's rim alone keeps the two apart.
inline bool DialRingsChosenStar(const TPolarPicture& picture)
{
    return std::none_of(picture.stars.begin(), picture.stars.end(),
                        [](const TStarDot& star) { return star.role == TStarRole::Displayed; });
}
