#pragma once

// The polar picture as inline SVG, for the page: the reticle centred on the true
// celestial pole, as the polar-scope view draws it, in one coordinate frame set up
// once (the ring's radius is kRingUnits, angles clockwise from the top).
//
// Ids: "pole" (the cross at the centre) and "etoile-polaire" (the chosen star's dot).
// Colours come from the page's style through classes: trait (lines), pointille (the
// chosen star's circle), chiffre and nom (texts), etoile (dots), anneau (the ring
// around the chosen star), croix (the pole).

#include <optional>
#include <string>
#include <vector>

struct TSvgStar {
    std::string name;          // "δ UMi", UTF-8
    double angleDegrees = 0;   // on the view, clockwise from the top
    double distanceArcmin = 0; // from the pole
    double magnitude = 0;      // Johnson V: the dot's size
    bool chosen = false;       // the star the observer places
};

struct TSvgPicture {
    bool starPattern = false; // a star-pattern reticle: ring faint, quarter ticks only, names written
    bool octant = false;      // the Octant's trapezoid through the four stars (sigma, tau, chi, upsilon)
    int rotationDegrees = 0;  // where the engraved 12 stands, clockwise from the top
    double ringArcmin = 45;   // what the ring stands for, from the pole
    std::vector<std::pair<int, double>> yearCircles; // year, arc minutes
    std::optional<double> dottedCircleArcmin;        // the chosen star's circle (clock reticles)
    std::vector<TSvgStar> stars;
};

inline constexpr double kRingUnits = 100.0;

std::string PolarSvg(const TSvgPicture& picture);
