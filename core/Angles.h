#pragma once

// Angles brought back into one turn: one normaliser for each range the program
// reads an angle in, used wherever an angle is wrapped. An angle already in range
// comes back unchanged.

#include <cstdint>

// `degrees` less whole turns, in [0, 360): a direction counted round the whole circle
// (a star's angle on the polar-scope view, a longitude counted eastward as INDI keeps
// it). A negative angle takes a turn more, rounded to the nearest double: one so
// small that this gives 360 gives 0 instead; -0 gives +0. NaN and the infinities give
// NaN.
double WrapDegrees(double degrees);

// The same for whole degrees (the engraved reticle's turn), in 0..359.
constexpr int WrapDegrees(int degrees)
{
    const int turned = degrees % 360;
    return turned < 0 ? turned + 360 : turned;
}

// `degrees` less whole turns, in [-180, 180]: a longitude, east positive, or the
// difference of two. An angle already within [-180, 180] comes back as it is, so that
// 180° west stays -180 and 180° east stays 180, as the observer or the instrument gave
// them; beyond, an angle on the antimeridian keeps its sign (540 gives 180, -540 gives
// -180). Exact: the result differs from `degrees` by whole turns, unrounded. NaN and
// the infinities give NaN.
double WrapSignedDegrees(double degrees);

// Whole hours less whole days, in 0..23: an hour of the clock's dial, sidereal or
// universal, from a sum that may have run past midnight either way.
constexpr std::int32_t WrapHours(std::int32_t hours)
{
    const std::int32_t wrapped = hours % 24;
    return wrapped < 0 ? wrapped + 24 : wrapped;
}
