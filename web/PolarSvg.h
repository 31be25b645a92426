#pragma once

// The polar picture (sky/ObserverSky.h) as inline SVG, for the page: the reticle
// centred on the true celestial pole, drawn from the same picture as the polar-scope
// view and at the same sizes (sky/DialSizes.h), in one frame: the pole at the origin,
// the ring's radius kRingUnits, angles clockwise from the top as the picture gives them.
// The browser scales the whole to the phone, as the view scales its ring.
//
// Ids: "pole" (the cross at the centre) and "etoile-polaire" (the chosen star's dot).
// Colours come from the page's style through classes: trait (lines), pale (faint
// lines: a star-pattern reticle's ring, the year circles, a pattern's outline),
// pointille (the chosen star's circle), chiffre and nom (texts), etoile (dots), anneau
// (the ring around the chosen star), croix (the pole).

#include "ObserverSky.h"

#include <string>

inline constexpr double kRingUnits = 100.0;

std::string PolarSvg(const TPolarPicture& picture);
