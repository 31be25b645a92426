/*
 * Turns a clock reading and the observer's choices into the sky of date and ready-to-paint reticle
 * pictures. ObserverSkyOf first fixes the universal instant and the longitude, then computes the
 * requested parts from them and hands the star places to TipDial or ViewPicture. The pictures
 * share SetDial, which reads the rotation and the pattern flag, so these must be set before it
 * runs; SetWarnings appends to the place's note, so it comes after that note is written. The one
 * thing kept between calls is a table of engraved distances, guarded by a mutex.
 */
#include "ObserverSky.h"

#include "Angles.h"
#include "ObserverChoices.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

namespace {

constexpr int kDialHours = 12;
constexpr double kDegreesPerDialHour = 30.0;
constexpr double kClockRingArcmin = 45.0; // what a clock reticle's ring stands for, at least
constexpr double kClockSpare = 1.2;       // ring over the farthest star or circle, clock reticles
constexpr double kPatternSpare = 1.15;    // ring over the farthest star, star reticles
constexpr double kSmallestRingArcmin = 1.0;
// The year circles' labels: the first 35 deg clockwise from the reticle's 12, each
// next one 22 deg further round, so that the labels of close circles stand apart.
constexpr double kFirstYearLabelDegrees = 35.0;
constexpr double kYearLabelStepDegrees = 22.0;

// The dial of a reticle turned `rotationDegrees`: a tick every hour (only the
// quarters on the star-pattern reticles), the quarter numerals, the cross.
void SetDial(TPolarPicture& picture)
{
    // Marks are appended, so this runs once per picture. Angles are not wrapped: with a rotation
    // of 300, the 9 stands at 300 + 270 = 570 degrees, which is the same direction as 210.
    const double top = picture.rotationDegrees; // where the reticle's 12 stands
    for (int hour = 0; hour < kDialHours; ++hour) {
        const bool quarter = hour % 3 == 0;
        if (picture.starPattern && !quarter)
            continue;
        picture.ticks.push_back({top + hour * kDegreesPerDialHour, quarter});
    }
    // Hour 0 is written as 12; the quarters get their numerals on the star-pattern reticles too.
    for (int hour = 0; hour < kDialHours; hour += 3)
        picture.numerals.push_back({top + hour * kDegreesPerDialHour, std::to_string(hour == 0 ? kDialHours : hour)});
    picture.crossAngleDegrees = top;
}

// Polar distances of a star on 1 January of the years a reticle's circles are
// engraved for. They do not change with the night: computed once per star and kept.
std::vector<double> EngravedDistances(const TCatalogueStar& star)
{
    static std::mutex guard;
    // Keyed by the star's address, not its contents: pass a catalogue object that lives as long as
    // the program, since a temporary's address could be reused by another star.
    static std::map<const TCatalogueStar*, std::vector<double>> kept;
    // Held while the distances are computed as well, so two threads asking for the same star do
    // not both fill its entry.
    const std::lock_guard<std::mutex> lock(guard);
    // A star not met before gets an empty vector here, and emptiness is what marks it as still to
    // compute.
    std::vector<double>& distances = kept[&star];
    if (distances.empty())
        for (const int year : YearCircleYears())
            distances.push_back(PolarDistanceOnNewYear(star, year));
    // The copy is made before the lock is released, so the caller never reads the shared vector
    // itself.
    return distances;
}

} // namespace

std::string PlaceNoteText(const TObserverPlace& place)
{
    if (!place.latitudeDegrees)
        return "Latitude inconnue : pôle nord, sans correction de réfraction";
    std::string from = "saisie";
    // A latitude without a recorded source is treated as one from the file, and both read
    // "saisie", as a typed one does.
    switch (place.latitudeSource.value_or(TPlaceSource::File)) {
    case TPlaceSource::Gps:
        from = "GPS";
        break;
    case TPlaceSource::Mount:
        from = "monture";
        break;
    case TPlaceSource::CommandLine:
        from = "ligne de commande";
        break;
    case TPlaceSource::Typed:
    case TPlaceSource::File:
        break;
    }
    return "latitude (" + from + ") : " + LatitudeShortText(*place.latitudeDegrees) + ", réfraction comprise";
}

namespace {

// The warnings beneath the reading; a position drawn for a GPS's latitude and a
// longitude that the same GPS contradicts says so where the latitude's source is said.
void SetWarnings(TPolarPicture& picture, const std::vector<TWarning>& warnings)
{
    // Separators go in only once the line holds something, so the texts keep the order of the
    // warnings. The two flags are only ever raised: one warning is enough, and a later one cannot
    // clear it.
    for (const TWarning& warning : warnings) {
        picture.warningLine += (picture.warningLine.empty() ? "" : " · ") + warning.headline;
        picture.warningReasons += (picture.warningReasons.empty() ? "" : "\n\n") + warning.reason;
        picture.warningRed = picture.warningRed || warning.wrong;
        picture.readingUntrusted = picture.readingUntrusted || warning.positionAtStake;
    }
    // An absent source compares unequal to Gps, so the note below is added only for a latitude
    // known to come from the GPS.
    const bool gpsLatitude = picture.place.latitudeSource == TPlaceSource::Gps;
    const bool gpsContradicts = std::any_of(warnings.begin(), warnings.end(), [](const TWarning& warning) {
        return warning.kind == TWarningKind::GpsLongitude;
    });
    if (gpsLatitude && gpsContradicts)
        picture.placeNote += "\nposition : latitude du GPS, mais longitude saisie que le GPS contredit";
}

// The view's picture of the stars tonight.
TPolarPicture ViewPicture(const TReticleView& view, const TObserverPlace& place,
                          const std::vector<TReticleStarPlace>& stars, const TSkyRequest& request)
{
    TPolarPicture picture;
    // Without a latitude this is false, so the northern reticles are shown.
    const bool south = SouthernHemisphere(place.latitudeDegrees);
    picture.reticle = ReticleForHemisphere(view.reticle, south);
    picture.orientation = view.orientation;
    picture.rotationDegrees = view.rotationDegrees;
    // Taken from the reticle after the hemisphere is applied, not from the one chosen, and set
    // before SetDial, which leaves out the hour ticks when it is true.
    picture.starPattern = IsStarPattern(picture.reticle);
    picture.place = place;
    picture.legend = ViewLegend(picture.reticle, view.orientation, view.rotationDegrees);
    picture.placeNote = PlaceNoteText(place);
    SetDial(picture);

    // The pole star first (HemisphereStars' order); on the clock reticles only it.
    for (const TReticleStarPlace& star : stars) {
        // Compares addresses, which works because the loop takes references to the elements.
        // `stars` must not be empty: front() is also used after the loop.
        const bool chosen = &star == &stars.front();
        if (!picture.starPattern && !chosen)
            continue;
        const TPoleStarPlace& at = star.ofDate.place;
        picture.stars.push_back({chosen ? TStarRole::Chosen : TStarRole::Pattern,
                                 ViewAngleDegrees(at.hourAngleHours, star.star->star->south, view.orientation),
                                 at.polarDistanceArcmin, star.star->magnitude, star.star->label, picture.starPattern});
    }
    const TReticleStar& poleStar = *stars.front().star;
    if (picture.reticle == TReticleChoice::ClockAndYears) {
        // Both lists follow YearCircleYears' order, so one index serves both. At rotation 0 the
        // six labels stand at 35, 57, 79, 101, 123 and 145 degrees.
        const std::vector<int> years = YearCircleYears();
        const std::vector<double> distances = EngravedDistances(*poleStar.star);
        for (std::size_t i = 0; i < years.size(); ++i)
            picture.yearCircles.push_back(
                {years[i], distances[i],
                 view.rotationDegrees + kFirstYearLabelDegrees + kYearLabelStepDegrees * static_cast<double>(i)});
    }
    // The Octant's trapezoid: sigma, tau, upsilon, chi and back (the stars come as
    // sigma, tau, chi, upsilon).
    if (picture.reticle == TReticleChoice::Octant && picture.stars.size() == 4)
        picture.outline = {0, 1, 3, 2};

    // The pole star was pushed first, whatever the reticle. This is a reference into the vector,
    // so nothing may be added to picture.stars from here on.
    const TStarDot& chosen = picture.stars.front();
    if (!picture.starPattern)
        picture.dottedCircleArcmin = chosen.distanceArcmin;
    // The ring must enclose whatever is drawn by distance, so the year circles count as well as
    // the stars.
    double farthest = 0;
    for (const TStarDot& star : picture.stars)
        farthest = std::max(farthest, star.distanceArcmin);
    for (const TYearCircle& circle : picture.yearCircles)
        farthest = std::max(farthest, circle.distanceArcmin);
    // On a clock reticle a farthest distance of 30 gives 36, raised to 45, while 50 gives 60. A
    // star pattern has no such minimum and simply takes 15 % more than its farthest star.
    const double extent =
        picture.starPattern ? farthest * kPatternSpare : std::max(kClockRingArcmin, farthest * kClockSpare);
    // Matters only for star patterns, as the clock's extent is already 45 or more; it keeps the
    // ring from standing for zero, which could not be scaled to a radius.
    picture.ringArcmin = std::max(extent, kSmallestRingArcmin);

    const TPoleStarPlace& pole = stars.front().ofDate.place;
    // The rotation is taken off before reading: a star at 131 degrees reads 4 h 22 on an unturned
    // reticle and 3 h 22 on one turned by 30.
    picture.reading = ReadingText(ReticleReadingHours(chosen.angleDegrees, view.rotationDegrees));
    picture.details = std::string(poleStar.label) + "\nangle horaire : " + HourAngleText(pole.hourAngleHours)
                      + "\ndistance polaire : " + PolarDistanceText(pole.polarDistanceArcmin, request.decimalSeparator);
    // Last, because it may add a line to the place's note set above.
    SetWarnings(picture, request.warnings);
    return picture;
}

// The tips' dial: a clock reticle seen inverted, as the straight-through polar scope
// and the clock's hour angle count it; the star tonight and, faint, where the
// displayed hour angle would put it.
TPolarPicture TipDial(const TPoleStarPlace& star, std::optional<double> displayedHourAngleHours)
{
    // The defaults are what this dial needs: clock reticle, inverted view, no rotation, so SetDial
    // can run at once and gives all twelve ticks.
    TPolarPicture dial;
    SetDial(dial);
    dial.ringArcmin = std::max(kClockRingArcmin, star.polarDistanceArcmin * kClockSpare);
    dial.dottedCircleArcmin = star.polarDistanceArcmin;
    // The catalogue entry may be null: the name then stays empty, and below the star counts as
    // northern.
    const std::string name = star.star != nullptr ? star.star->name : "";
    // Pushed before the real star so that the faint dot is painted beneath it. Both use the same
    // polar distance, so they differ by angle alone and lie on the dotted circle.
    if (displayedHourAngleHours) {
        const bool south = star.star != nullptr && star.star->south;
        dial.stars.push_back({TStarRole::Displayed,
                              ReticleDialHours(*displayedHourAngleHours, south) * kDegreesPerDialHour,
                              star.polarDistanceArcmin, 0.0, name, false});
    }
    dial.stars.push_back(
        {TStarRole::Chosen, star.dialHours * kDegreesPerDialHour, star.polarDistanceArcmin, 0.0, name, false});
    dial.reading = DialText(star.dialHours);
    dial.legend = "point plein : position actuelle de l'étoile ;\n"
                  "point pâle : position d'après l'angle horaire affiché\n"
                  "vue renversée du viseur";
    return dial;
}

} // namespace

TWallClock WallClockOf(const TClockReading& reading, const TObserverInputs& inputs)
{
    TWallClock clock;
    clock.year = reading.year;
    clock.month = reading.month;
    clock.day = reading.day;
    clock.hour = reading.hour;
    clock.minute = reading.minute;
    clock.second = reading.second;
    clock.zoneHours = ZoneOffsetOfItem(inputs.zoneIndex);
    clock.summerHours = inputs.summerIndex;
    return clock;
}

double EastLongitudeOf(const TObserverInputs& inputs)
{
    const double degrees = static_cast<double>(inputs.degrees) + static_cast<double>(inputs.minutes) / 60.0;
    // Only index 0 is east. 2 degrees 30 minutes gives 2.5 there and -2.5 for any other index; 190
    // east wraps to -170.
    return WrapSignedDegrees(inputs.eastWestIndex == 0 ? degrees : -degrees);
}

TObserverSky ObserverSkyOf(const TClockReading& reading, const TObserverInputs& choices, const TObserverPlace& place,
                           const TSkyRequest& request)
{
    TObserverSky sky;
    // The parts below all start from this one instant and longitude, so they agree with each
    // other.
    sky.instant = UniversalInstant(WallClockOf(reading, choices));
    sky.eastLongitudeDegrees = EastLongitudeOf(choices);
    sky.place = place;
    const std::optional<double>& latitude = place.latitudeDegrees;
    if (request.sidereal)
        sky.sidereal = LocalSiderealTimes(sky.instant, sky.eastLongitudeDegrees);
    if (request.poleStar) {
        // With a latitude, the star of that hemisphere where it is seen, refracted.
        sky.poleStar = latitude ? ObservedPoleStar(sky.instant, sky.eastLongitudeDegrees, *latitude)
                                : PoleStarOfDate(sky.instant, sky.eastLongitudeDegrees);
        // Needs the pole star just stored, which is why the dial comes with that request and not
        // on its own.
        sky.dial = TipDial(*sky.poleStar, request.displayedHourAngleHours);
    }
    // The picture is drawn from these stars, so asking for it alone fills them too; they must be
    // ready before ViewPicture, which needs at least one.
    if (request.reticleStars || request.polarPicture)
        sky.reticleStars = ReticleStarsOfDate(sky.instant, sky.eastLongitudeDegrees, latitude);
    if (request.polarPicture)
        sky.picture = ViewPicture(*request.polarPicture, place, sky.reticleStars, request);
    // Runs whatever was requested, after the parts it reads: those not asked for are still empty
    // optionals here.
    sky.lines = SkyOfDateLines(sky.sidereal, sky.poleStar, request.decimalSeparator);
    return sky;
}

TPolarPicture PictureWithoutSky(const TReticleView& view, const TObserverPlace& place, const std::string& problem,
                                const std::vector<TWarning>& warnings)
{
    TPolarPicture picture;
    // Set by hand because there is no star to size the ring from, and the default is zero.
    picture.ringArcmin = kClockRingArcmin;
    // Rotation and pattern flag are left at their defaults, so the dial is an upright clock
    // whatever the view's choices; only the legend below names those. The star list and the
    // reading stay empty, which a painter has to accept.
    SetDial(picture);
    picture.place = place;
    picture.legend = ViewLegend(ReticleForHemisphere(view.reticle, SouthernHemisphere(place.latitudeDegrees)),
                                view.orientation, view.rotationDegrees);
    picture.placeNote = PlaceNoteText(place);
    picture.details = problem;
    SetWarnings(picture, warnings);
    return picture;
}

std::string RotationText(int rotationDegrees)
{
    // The sign is written apart from the digits because std::to_string would give a hyphen, not
    // the true minus. 330 becomes -30 and reads "−30°"; zero carries no sign.
    const int rotation = SignedRotation(rotationDegrees);
    const std::string sign = rotation > 0 ? "+" : rotation < 0 ? "−" : "";
    return sign + std::to_string(rotation < 0 ? -rotation : rotation) + "°";
}

std::string ViewLegend(TReticleChoice reticle, TViewOrientation orientation, int rotationDegrees)
{
    // Writes the reticle exactly as given, so callers apply ReticleForHemisphere first.
    return "réticule " + ReticleName(reticle) + " · " + OrientationName(orientation) + " · rotation "
           + RotationText(rotationDegrees);
}

std::string ReticleName(TReticleChoice reticle)
{
    // Clock leaves the switch for the final return, so every value yields a word; with no default
    // case, a compiler can warn when a new choice is not handled.
    switch (reticle) {
    case TReticleChoice::ClockAndYears:
        return "horloge et années";
    case TReticleChoice::ThreeStars:
        return "trois étoiles";
    case TReticleChoice::Octant:
        return "Octant";
    case TReticleChoice::Clock:
        break;
    }
    return "horloge";
}

std::string OrientationName(TViewOrientation orientation)
{
    switch (orientation) {
    case TViewOrientation::Straight:
        return "vue droite";
    case TViewOrientation::Mirror:
        return "vue en miroir";
    case TViewOrientation::Inverted:
        break;
    }
    return "vue renversée";
}

std::string LatitudeShortText(double latitudeDegrees)
{
    // The hemisphere travels as its own flag because whole degrees could not carry it: half a
    // degree south is 0° 30′ S.
    const TLatitudeParts parts = LatitudePartsOf(latitudeDegrees);
    // "90° 00′ N" takes 12 bytes in UTF-8, the degree and minute signs being two and three bytes
    // long.
    char text[32];
    std::snprintf(text, sizeof text, "%d° %02d′ %s", parts.degrees, parts.minutes, parts.south ? "S" : "N");
    return text;
}

TSkyOfDate SkyOfDateFor(const TClockReading& reading, const TObserverInputs& inputs,
                        std::optional<double> latitudeDegrees)
{
    // Both flags are required: the return below dereferences both optionals.
    TSkyRequest request;
    request.sidereal = true;
    request.poleStar = true;
    // The source would only word the place's note of a picture; none is requested, so it does not
    // reach the result.
    const TObserverSky sky =
        ObserverSkyOf(reading, inputs, PlaceOfLatitude(latitudeDegrees, TPlaceSource::CommandLine), request);
    return {sky.instant, *sky.sidereal, *sky.poleStar};
}
