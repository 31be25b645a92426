#include "PolarSvg.h"

#include "DialSizes.h"
#include "WebPage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace {

constexpr double kMargin = 22.0;      // room for the numerals outside the ring, units
constexpr double kNumeralRoom = 11.0; // from the ring to a numeral's centre, units
constexpr double kLabelRoom = 5.0;    // from a circle or a dot's ring to its text, units

// Two decimals are a hundredth of a percent of the ring: enough for any screen.
std::string Units(double value)
{
    char text[32];
    const double rounded = std::round(value * 100.0) / 100.0;
    const auto [end, error] = std::to_chars(text, text + sizeof text, rounded == 0.0 ? 0.0 : rounded);
    return error == std::errc() ? std::string(text, end) : "0";
}

struct TPoint {
    double x = 0;
    double y = 0;
};

// A point at `distance` units from the pole, `degrees` clockwise from the top.
TPoint At(double degrees, double distance)
{
    const double radians = degrees * std::numbers::pi / 180.0;
    return {std::sin(radians) * distance, -std::cos(radians) * distance};
}

std::string Line(TPoint a, TPoint b, const char* type = "trait")
{
    return "<line class=\"" + std::string(type) + "\" x1=\"" + Units(a.x) + "\" y1=\"" + Units(a.y) + "\" x2=\""
           + Units(b.x) + "\" y2=\"" + Units(b.y) + "\"/>";
}

std::string Circle(TPoint c, double r, const char* type, const char* id = nullptr)
{
    return "<circle" + (id != nullptr ? " id=\"" + std::string(id) + "\"" : std::string()) + " class=\"" + type
           + "\" cx=\"" + Units(c.x) + "\" cy=\"" + Units(c.y) + "\" r=\"" + Units(r) + "\"/>";
}

std::string Text(TPoint at, const std::string& text, const char* type)
{
    return "<text class=\"" + std::string(type) + "\" x=\"" + Units(at.x) + "\" y=\"" + Units(at.y) + "\">"
           + HtmlText(text) + "</text>";
}

} // namespace

std::string PolarSvg(const TPolarPicture& picture)
{
    const double extent = kRingUnits + kMargin;
    const std::string box = Units(-extent) + ' ' + Units(-extent) + ' ' + Units(2 * extent) + ' ' + Units(2 * extent);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + box
                      + "\" role=\"img\" aria-label=\"réticule du viseur polaire\">";
    const double perArcmin = kRingUnits / std::max(picture.ringArcmin, 1.0);
    const auto place = [&](const TStarDot& star) { return At(star.angleDegrees, star.distanceArcmin * perArcmin); };

    // The engraved reticle, turned: ring, ticks, quarter numerals, the pole's cross.
    svg += Circle({}, kRingUnits, picture.starPattern ? "pale" : "trait");
    for (const TDialTick& tick : picture.ticks)
        svg += Line(At(tick.angleDegrees, kRingUnits),
                    At(tick.angleDegrees, kRingUnits * (1.0 - (tick.quarter ? kDialLongTick : kDialShortTick))));
    for (const TDialNumeral& numeral : picture.numerals)
        svg += Text(At(numeral.angleDegrees, kRingUnits + kNumeralRoom), numeral.text, "chiffre");
    const double arm = kDialCrossArm * kRingUnits;
    const double cross = picture.crossAngleDegrees;
    svg += "<g id=\"pole\">" + Line(At(cross, arm), At(cross + 180.0, arm), "croix")
           + Line(At(cross + 90.0, arm), At(cross + 270.0, arm), "croix") + "</g>";

    for (const TYearCircle& circle : picture.yearCircles) {
        const double radius = circle.distanceArcmin * perArcmin;
        svg += Circle({}, radius, "pale");
        svg += Text(At(circle.labelAngleDegrees, radius + kLabelRoom), std::to_string(circle.year), "nom");
    }
    if (picture.dottedCircleArcmin)
        svg += Circle({}, *picture.dottedCircleArcmin * perArcmin, "pointille");

    if (!picture.outline.empty()) {
        std::string points;
        for (const std::size_t index : picture.outline) {
            const TPoint corner = place(picture.stars.at(index));
            points += (points.empty() ? "" : " ") + Units(corner.x) + ',' + Units(corner.y);
        }
        svg += "<polygon class=\"pale\" points=\"" + points + "\"/>";
    }

    // The stars, faint ones first; the chosen one ringed, with the page's fixed id.
    const bool ringed = DialRingsChosenStar(picture);
    for (const TStarDot& star : picture.stars) {
        const TPoint at = place(star);
        const bool chosen = star.role == TStarRole::Chosen;
        const double radius = DialDotRadius(star) * kRingUnits;
        svg += Circle(at, radius, star.role == TStarRole::Displayed ? "etoile pale" : "etoile",
                      chosen ? "etoile-polaire" : nullptr);
        double reach = radius;
        if (chosen && ringed) {
            reach = kDialChosenRing * kRingUnits;
            svg += Circle(at, reach, "anneau");
        }
        if (star.named)
            svg += Text({at.x, at.y + reach + kLabelRoom}, star.name, "nom");
    }
    return svg + "</svg>";
}
