#include "PolarSvg.h"

#include "WebPage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace {

constexpr double kMargin = 22.0; // room for the numerals outside the ring, units
constexpr double kNumeralRadius = 111.0;
constexpr double kLongTick = 9.0; // at 12, 3, 6 and 9
constexpr double kShortTick = 4.5;
constexpr double kCrossArm = 7.0;
constexpr double kChosenRadius = 4.5;
constexpr double kChosenRing = 8.0;
constexpr int kDialHours = 12;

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

// A point at `distance` units from the centre, `degrees` clockwise from the top.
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

// A dot's radius from the star's magnitude, as the view sizes them.
double DotRadius(double magnitude)
{
    return std::clamp(6.0 - magnitude, 1.8, 4.0);
}

} // namespace

std::string PolarSvg(const TSvgPicture& picture)
{
    const double extent = kRingUnits + kMargin;
    const std::string box = Units(-extent) + ' ' + Units(-extent) + ' ' + Units(2 * extent) + ' ' + Units(2 * extent);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + box
                      + "\" role=\"img\" aria-label=\"réticule du viseur polaire\">";
    const double scale = kRingUnits / std::max(picture.ringArcmin, 1.0);
    const double top = picture.rotationDegrees;

    svg += Circle({}, kRingUnits, "trait");
    for (int hour = 0; hour < kDialHours; ++hour) {
        const bool quarter = hour % 3 == 0;
        if (picture.starPattern && !quarter)
            continue;
        const double angle = top + hour * 30.0;
        svg += Line(At(angle, kRingUnits), At(angle, kRingUnits - (quarter ? kLongTick : kShortTick)));
    }
    for (int hour = 0; hour < kDialHours; hour += 3)
        svg += Text(At(top + hour * 30.0, kNumeralRadius), std::to_string(hour == 0 ? kDialHours : hour), "chiffre");
    svg += "<g id=\"pole\">" + Line(At(top, kCrossArm), At(top + 180.0, kCrossArm), "croix")
           + Line(At(top + 90.0, kCrossArm), At(top + 270.0, kCrossArm), "croix") + "</g>";

    for (std::size_t i = 0; i < picture.yearCircles.size(); ++i) {
        const auto& [year, arcmin] = picture.yearCircles[i];
        svg += Circle({}, arcmin * scale, "pointille");
        svg += Text(At(top + 35.0 + 22.0 * static_cast<double>(i), arcmin * scale + 5.0), std::to_string(year), "nom");
    }
    if (picture.dottedCircleArcmin)
        svg += Circle({}, *picture.dottedCircleArcmin * scale, "pointille");

    const auto place = [&](const TSvgStar& star) { return At(star.angleDegrees, star.distanceArcmin * scale); };
    if (picture.octant && picture.stars.size() == 4) {
        const TPoint corners[] = {place(picture.stars[0]), place(picture.stars[1]), place(picture.stars[3]),
                                  place(picture.stars[2])};
        std::string points;
        for (const TPoint& corner : corners)
            points += (points.empty() ? "" : " ") + Units(corner.x) + ',' + Units(corner.y);
        svg += "<polygon class=\"pointille\" points=\"" + points + "\"/>";
    }
    for (const TSvgStar& star : picture.stars) {
        const TPoint at = place(star);
        if (star.chosen) {
            svg += Circle(at, kChosenRadius, "etoile", "etoile-polaire");
            svg += Circle(at, kChosenRing, "anneau");
        } else {
            svg += Circle(at, DotRadius(star.magnitude), "etoile");
        }
        if (picture.starPattern)
            svg += Text({at.x, at.y + kChosenRing + 5.0}, star.name, "nom");
    }
    return svg + "</svg>";
}
