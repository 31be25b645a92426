#include "PolarSvg.h"

#include "DialSizes.h"
#include "LabelPlace.h"
#include "WebPage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace {

constexpr double kMargin = 22.0;      // room for the numerals outside the ring, units
constexpr double kNumeralRoom = 11.0; // from the ring to a numeral's centre, units
constexpr double kLabelRoom = 5.0;    // from a circle or a dot's ring to its text, units
// The page's texts on the picture are 9 units high (its style): a name's box, as the
// browser sets it in DejaVu Sans, about 0.62 of that a character.
constexpr double kTextHeight = 10.8;
constexpr double kCharacterWidth = 5.6;
constexpr int kRingSegments = 90; // the ring as the names see it: 4 deg chords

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

// Characters of UTF-8 text (each byte that does not continue one).
std::size_t Characters(const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

TLabelBox BoxAbout(TPoint centre, double width, double height)
{
    return {centre.x - width / 2.0, centre.y - height / 2.0, width, height};
}

TLabelLine Segment(TPoint a, TPoint b)
{
    return {a.x, a.y, b.x, b.y};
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
    // What is drawn, for the stars' names to keep clear of (LabelPlace.h).
    std::vector<TLabelLine> drawn;
    std::vector<TLabelBox> taken;
    svg += Circle({}, kRingUnits, picture.starPattern ? "pale" : "trait");
    for (int step = 0; step < kRingSegments; ++step)
        drawn.push_back(
            Segment(At(step * 360.0 / kRingSegments, kRingUnits), At((step + 1) * 360.0 / kRingSegments, kRingUnits)));
    for (const TDialTick& tick : picture.ticks) {
        const TPoint outer = At(tick.angleDegrees, kRingUnits);
        const TPoint inner =
            At(tick.angleDegrees, kRingUnits * (1.0 - (tick.quarter ? kDialLongTick : kDialShortTick)));
        svg += Line(outer, inner);
        drawn.push_back(Segment(outer, inner));
    }
    for (const TDialNumeral& numeral : picture.numerals) {
        const TPoint at = At(numeral.angleDegrees, kRingUnits + kNumeralRoom);
        svg += Text(at, numeral.text, "chiffre");
        taken.push_back(BoxAbout(at, kCharacterWidth * static_cast<double>(Characters(numeral.text)), kTextHeight));
    }
    const double arm = kDialCrossArm * kRingUnits;
    const double cross = picture.crossAngleDegrees;
    svg += "<g id=\"pole\">" + Line(At(cross, arm), At(cross + 180.0, arm), "croix")
           + Line(At(cross + 90.0, arm), At(cross + 270.0, arm), "croix") + "</g>";
    drawn.push_back(Segment(At(cross, arm), At(cross + 180.0, arm)));
    drawn.push_back(Segment(At(cross + 90.0, arm), At(cross + 270.0, arm)));

    for (const TYearCircle& circle : picture.yearCircles) {
        const double radius = circle.distanceArcmin * perArcmin;
        svg += Circle({}, radius, "pale");
        svg += Text(At(circle.labelAngleDegrees, radius + kLabelRoom), std::to_string(circle.year), "nom");
    }
    if (picture.dottedCircleArcmin)
        svg += Circle({}, *picture.dottedCircleArcmin * perArcmin, "pointille");

    if (!picture.outline.empty()) {
        std::string points;
        std::vector<TPoint> corners;
        for (const std::size_t index : picture.outline) {
            corners.push_back(place(picture.stars.at(index)));
            points += (points.empty() ? "" : " ") + Units(corners.back().x) + ',' + Units(corners.back().y);
        }
        for (std::size_t i = 0; i < corners.size(); ++i)
            drawn.push_back(Segment(corners[i], corners[(i + 1) % corners.size()]));
        svg += "<polygon class=\"pale\" points=\"" + points + "\"/>";
    }

    // The stars, faint ones first; the chosen one ringed, with the page's fixed id.
    const bool ringed = DialRingsChosenStar(picture);
    double clearance = 0;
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
        clearance = std::max(clearance, reach);
        taken.push_back(BoxAbout(at, 2.0 * reach, 2.0 * reach));
    }
    // Their names, each where it covers nothing, as the view places them.
    const TLabelBox bounds{-extent, -extent, 2.0 * extent, 2.0 * extent};
    for (const TStarDot& star : picture.stars) {
        if (!star.named)
            continue;
        const TPoint at = place(star);
        const TLabelBox box = PlaceLabelBox(kCharacterWidth * static_cast<double>(Characters(star.name)), kTextHeight,
                                            at.x, at.y, clearance + kLabelRoom / 2.0, taken, drawn, bounds);
        svg += Text({box.left + box.width / 2.0, box.top + box.height / 2.0}, star.name, "nom");
        taken.push_back(box);
    }
    return svg + "</svg>";
}
