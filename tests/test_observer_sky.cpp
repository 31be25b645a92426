// The one door to the observer's sky: which latitude counts among the witnesses that
// give one, and the pictures the view and the tips draw, computed without a widget:
// the stars where the test's own ERFA computation (ViewReference.h) sees them, the
// reticle's marks for each reticle and rotation, the texts beside the picture, and
// nothing computed that was not asked for.

#include "ObserverPlace.h"
#include "ObserverSky.h"
#include "ReticleStars.h"
#include "SkyTexts.h"
#include "ViewReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using S = TPlaceSource;

// ------------------------------------------------------------------ the place

TEST(ObserverPlace, ALatitudeIsUsableOnlyFiniteAndStrictlyWithinTheQuarterTurn)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> given;
        bool usable;
    };
    const Case cases[] = {
        {48.85, true},  {-33.87, true},   {0.0, true},   {89.9999, true},    {-89.9999, true},    {90.0, false},
        {-90.0, false}, {90.0001, false}, {kNaN, false}, {kInfinity, false}, {-kInfinity, false}, {std::nullopt, false},
    };
    for (const Case& c : cases) {
        const std::optional<double> usable = UsableLatitude(c.given);
        EXPECT_EQ(usable.has_value(), c.usable) << (c.given ? std::to_string(*c.given) : "none");
        if (usable) {
            EXPECT_EQ(*usable, *c.given);
        }
    }
}

// Witnesses give and withdraw their latitudes in turn; after each step the place that
// counts is the first of typed, GPS, mount, command line, file that holds one.
TEST(ObserverPlace, TheFirstWitnessInOrderCounts)
{
    struct Step {
        S source;
        std::optional<double> given;
        std::optional<double> latitude; // the place's after the step
        std::optional<S> from;
        bool changed;
    };
    const Step steps[] = {
        {S::File, 48.85, 48.85, S::File, true},
        {S::CommandLine, -33.87, -33.87, S::CommandLine, true},
        {S::Mount, 10.0, 10.0, S::Mount, true},
        {S::Gps, 45.0, 45.0, S::Gps, true},
        {S::Gps, 45.0, 45.0, S::Gps, false},
        {S::Typed, 40.0, 40.0, S::Typed, true},
        {S::Gps, 46.0, 40.0, S::Typed, false}, // the GPS moves under a typed latitude
        {S::Typed, std::nullopt, 46.0, S::Gps, true},
        {S::Gps, 90.0, 10.0, S::Mount, true}, // a fix at the pole is no place
        {S::Mount, std::numeric_limits<double>::quiet_NaN(), -33.87, S::CommandLine, true},
        {S::CommandLine, std::nullopt, 48.85, S::File, true},
        {S::File, std::nullopt, std::nullopt, std::nullopt, true},
    };
    TPlaceCandidates candidates;
    EXPECT_EQ(candidates.Place(), TObserverPlace{});
    int row = 0;
    for (const Step& step : steps) {
        ++row;
        EXPECT_EQ(candidates.Offer(step.source, step.given), step.changed) << "step " << row;
        const TObserverPlace place = candidates.Place();
        EXPECT_EQ(place.latitudeDegrees, step.latitude) << "step " << row;
        EXPECT_EQ(place.latitudeSource, step.from) << "step " << row;
    }
}

TEST(ObserverPlace, AFrontEndCanFollowSomeWitnessesOnly)
{
    TPlaceCandidates candidates;
    candidates.Offer(S::File, 48.85);
    candidates.Offer(S::Typed, -20.0);
    EXPECT_EQ(candidates.PlaceAmong({S::Gps}), TObserverPlace{});
    candidates.Offer(S::Gps, 45.0);
    EXPECT_EQ(candidates.PlaceAmong({S::Gps}), PlaceOfLatitude(45.0, S::Gps));
    // The order of the rule, not the list's.
    EXPECT_EQ(candidates.PlaceAmong({S::File, S::Typed}), PlaceOfLatitude(-20.0, S::Typed));
    EXPECT_EQ(candidates.Candidate(S::File), 48.85);
}

// ------------------------------------------------------------------ the pictures

const TClockReading kLocal{2026, 12, 16, 21, 15, 0};  // 20:15:00 UTC
const TObserverInputs kParisChoices{13, 0, 2, 20, 0}; // zone +1, summer +0, 2° 20' east
constexpr double kEastLongitude = 2.0 + 20.0 / 60.0;

const ViewReferenceStar kPolaris = {37.95456067, 89.26410897, 44.48, -11.85, 7.54, -16.42};
const ViewReferenceStar kSigmaOct = {
    15 * (21 + 8 / 60.0 + 46.83929 / 3600), -(88 + 57 / 60.0 + 23.3966 / 3600), 25.75, 4.98, 11.61, 11.9};

TPolarPicture PictureFor(const TReticleView& view, const TObserverPlace& place)
{
    TSkyRequest request;
    request.polarPicture = view;
    return *ObserverSkyOf(kLocal, kParisChoices, place, request).picture;
}

// The pole star where the observer's eye meets it, in each orientation, as the view
// draws it; its reading on the turned reticle.
TEST(PolarPicture, ThePoleStarStandsWhereTheSkyPutsIt)
{
    struct Case {
        double latitude;
        TViewOrientation orientation;
        int orientationIndex; // as OrientedAngle counts
        int rotation;
    };
    const Case cases[] = {
        {48.85, TViewOrientation::Inverted, 0, 0},  {48.85, TViewOrientation::Straight, 1, 0},
        {48.85, TViewOrientation::Mirror, 2, 0},    {48.85, TViewOrientation::Inverted, 0, 40},
        {-33.87, TViewOrientation::Inverted, 0, 0}, {-33.87, TViewOrientation::Straight, 1, 0},
        {-33.87, TViewOrientation::Mirror, 2, 300},
    };
    for (const Case& c : cases) {
        const std::string row = std::to_string(c.latitude) + ", orientation " + std::to_string(c.orientationIndex)
                                + ", rotation " + std::to_string(c.rotation);
        const TPolarPicture picture =
            PictureFor({TReticleChoice::Clock, c.orientation, c.rotation}, PlaceOfLatitude(c.latitude, S::Gps));
        const ViewReferencePlace reference =
            ViewReferenceOf(c.latitude < 0 ? kSigmaOct : kPolaris, 2026, 12, 16, 20, 15, 0, kEastLongitude, c.latitude);
        const double expected = OrientedAngle(reference.straightAngleDegrees, c.orientationIndex);
        ASSERT_EQ(picture.stars.size(), 1u) << row;
        const TStarDot& star = picture.stars.front();
        EXPECT_EQ(star.role, TStarRole::Chosen) << row;
        EXPECT_LE(std::fabs(std::remainder(star.angleDegrees - expected, 360.0)), 0.01) << row;
        EXPECT_NEAR(star.distanceArcmin, reference.poleDistanceArcmin, 0.01) << row;
        const double reading = std::fmod(std::fmod(expected - c.rotation, 360.0) + 360.0, 360.0) / 30.0;
        EXPECT_EQ(picture.reading, ReadingText(reading)) << row;
        EXPECT_EQ(
            picture.details,
            std::string(c.latitude < 0 ? "σ Oct" : "Polaris") + "\nangle horaire : "
                + HourAngleText(ObservedPoleStar({2026, 12, 16, 20, 15, 0}, kEastLongitude, c.latitude).hourAngleHours)
                + "\ndistance polaire : " + PolarDistanceText(star.distanceArcmin, ","))
            << row;
    }
}

// Each reticle's marks: the ticks (all hours, or the quarters on the star patterns),
// the numerals and the cross turned with it, the year circles, the dotted circle, the
// Octant's outline, and how far the ring reaches.
TEST(PolarPicture, EachReticleCarriesItsOwnMarks)
{
    struct Case {
        TReticleChoice chosen;
        double latitude;
        int rotation;
        TReticleChoice shown;
        std::size_t ticks, stars, circles;
        bool dotted;
        std::vector<std::size_t> outline;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {TReticleChoice::Clock, 48.85, 0, TReticleChoice::Clock, 12, 1, 0, true, {}, {}},
        {TReticleChoice::ClockAndYears, -33.87, 15, TReticleChoice::ClockAndYears, 12, 1, 6, true, {}, {}},
        {TReticleChoice::ThreeStars,
         48.85,
         40,
         TReticleChoice::ThreeStars,
         4,
         3,
         0,
         false,
         {},
         {"Polaris", "δ UMi", "51 Cep"}},
        // A pattern belongs to its hemisphere: the three stars asked for in the south
        // show the Octant, and the reverse.
        {TReticleChoice::ThreeStars,
         -33.87,
         300,
         TReticleChoice::Octant,
         4,
         4,
         0,
         false,
         {0, 1, 3, 2},
         {"σ Oct", "τ Oct", "χ Oct", "υ Oct"}},
        {TReticleChoice::Octant,
         48.85,
         0,
         TReticleChoice::ThreeStars,
         4,
         3,
         0,
         false,
         {},
         {"Polaris", "δ UMi", "51 Cep"}},
    };
    for (const Case& c : cases) {
        const std::string row = ReticleName(c.chosen) + " at " + std::to_string(c.latitude);
        const TPolarPicture picture =
            PictureFor({c.chosen, TViewOrientation::Inverted, c.rotation}, PlaceOfLatitude(c.latitude, S::Typed));
        EXPECT_EQ(picture.reticle, c.shown) << row;
        EXPECT_EQ(picture.starPattern, !c.names.empty()) << row;
        ASSERT_EQ(picture.ticks.size(), c.ticks) << row;
        for (std::size_t i = 0; i < c.ticks; ++i) {
            const int hour = static_cast<int>(c.ticks == 12 ? i : 3 * i);
            EXPECT_DOUBLE_EQ(picture.ticks[i].angleDegrees, c.rotation + 30.0 * hour) << row;
            EXPECT_EQ(picture.ticks[i].quarter, hour % 3 == 0) << row;
        }
        ASSERT_EQ(picture.numerals.size(), 4u) << row;
        const char* const numerals[] = {"12", "3", "6", "9"};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(picture.numerals[i].text, numerals[i]) << row;
            EXPECT_DOUBLE_EQ(picture.numerals[i].angleDegrees, c.rotation + 90.0 * static_cast<double>(i)) << row;
        }
        EXPECT_EQ(picture.crossAngleDegrees, c.rotation) << row;
        ASSERT_EQ(picture.stars.size(), c.stars) << row;
        EXPECT_EQ(picture.stars.front().role, TStarRole::Chosen) << row;
        double farthest = 0;
        for (std::size_t i = 0; i < picture.stars.size(); ++i) {
            const TStarDot& star = picture.stars[i];
            farthest = std::max(farthest, star.distanceArcmin);
            EXPECT_EQ(star.named, picture.starPattern) << row;
            if (i > 0) {
                EXPECT_EQ(star.role, TStarRole::Pattern) << row;
            }
            if (!c.names.empty()) {
                EXPECT_EQ(star.name, c.names[i]) << row;
            }
        }
        ASSERT_EQ(picture.yearCircles.size(), c.circles) << row;
        for (std::size_t i = 0; i < c.circles; ++i) {
            const TYearCircle& circle = picture.yearCircles[i];
            EXPECT_EQ(circle.year, 2015 + 5 * static_cast<int>(i)) << row;
            EXPECT_DOUBLE_EQ(circle.distanceArcmin, PolarDistanceOnNewYear(kSigmaOctantis, circle.year)) << row;
            EXPECT_DOUBLE_EQ(circle.labelAngleDegrees, c.rotation + 35.0 + 22.0 * static_cast<double>(i)) << row;
            farthest = std::max(farthest, circle.distanceArcmin);
        }
        EXPECT_EQ(picture.dottedCircleArcmin.has_value(), c.dotted) << row;
        if (c.dotted) {
            EXPECT_EQ(*picture.dottedCircleArcmin, picture.stars.front().distanceArcmin) << row;
        }
        EXPECT_EQ(picture.outline, c.outline) << row;
        // The ring stands 15 % beyond the farthest star of a pattern; a clock's at least
        // 45' and 20 % beyond its farthest star or circle.
        EXPECT_DOUBLE_EQ(picture.ringArcmin, picture.starPattern ? farthest * 1.15 : std::max(45.0, farthest * 1.2))
            << row;
    }
}

// The texts beside the picture: the legend names what is drawn; the note the latitude
// and where it came from.
TEST(PolarPicture, TheLegendAndTheNoteSayWhatIsDrawnAndForWhere)
{
    struct Case {
        TReticleView view;
        TObserverPlace place;
        const char* legend;
        const char* note;
    };
    const Case cases[] = {
        {{},
         {},
         "réticule horloge · vue renversée · rotation 0°",
         "Latitude inconnue : pôle nord, sans correction de réfraction"},
        {{TReticleChoice::ClockAndYears, TViewOrientation::Straight, 5},
         PlaceOfLatitude(45.0, S::Gps),
         "réticule horloge et années · vue droite · rotation +5°",
         "latitude (GPS) : 45° 00′ N, réfraction comprise"},
        {{TReticleChoice::ThreeStars, TViewOrientation::Mirror, 300},
         PlaceOfLatitude(-33.87, S::CommandLine),
         "réticule Octant · vue en miroir · rotation −60°",
         "latitude (ligne de commande) : 33° 52′ S, réfraction comprise"},
        {{},
         PlaceOfLatitude(48.85, S::Typed),
         "réticule horloge · vue renversée · rotation 0°",
         "latitude (saisie) : 48° 51′ N, réfraction comprise"},
        {{},
         PlaceOfLatitude(48.85, S::File),
         "réticule horloge · vue renversée · rotation 0°",
         "latitude (saisie) : 48° 51′ N, réfraction comprise"},
        {{},
         PlaceOfLatitude(-0.5, S::Mount),
         "réticule horloge · vue renversée · rotation 0°",
         "latitude (monture) : 0° 30′ S, réfraction comprise"},
    };
    for (const Case& c : cases) {
        const TPolarPicture picture = PictureFor(c.view, c.place);
        EXPECT_EQ(picture.legend, c.legend);
        EXPECT_EQ(picture.placeNote, c.note);
        EXPECT_EQ(picture.place, c.place);
        // Without the sky (a date ERFA refuses), the same words, no star.
        const TPolarPicture none = PictureWithoutSky(c.view, c.place, "date refusée");
        EXPECT_EQ(none.legend, c.legend);
        EXPECT_EQ(none.placeNote, c.note);
        EXPECT_EQ(none.details, "date refusée");
        EXPECT_TRUE(none.stars.empty());
        EXPECT_TRUE(none.reading.empty());
    }
}

// The engraved reticle's turn as the observer reads it: -179 ... +180, a true minus.
TEST(PolarPicture, TheRotationReadsFromMinus179ToPlus180)
{
    const std::pair<int, const char*> cases[] = {{0, "0°"},      {1, "+1°"},    {180, "+180°"},
                                                 {181, "−179°"}, {330, "−30°"}, {359, "−1°"},
                                                 {-30, "−30°"},  {720, "0°"},   {-180, "+180°"}};
    for (const auto& [degrees, text] : cases)
        EXPECT_EQ(RotationText(degrees), text) << degrees;
}

// The clock's warnings beneath the reading: their headlines on one line, their reasons
// in its tooltip; red when one is wrong, the reading red when the position rests on
// one; a position from a GPS's latitude and a longitude the GPS contradicts says so.
TEST(PolarPicture, TheWarningsGoBeneathTheReading)
{
    const TWarning unverified{TWarningKind::Clock, "heure non vérifiée", "Heure non vérifiée : pourquoi.", false,
                              false};
    const TWarning wrong{TWarningKind::Clock, "heure fausse", "Heure fausse : pourquoi.", true, true};
    const TWarning eastWest{TWarningKind::EastWest, "est et ouest inversés ?", "loin du fuseau", true, false};
    const TWarning gps{TWarningKind::GpsLongitude, "longitude contredite par le GPS", "longitudes", true, true};
    struct Case {
        const char* what;
        std::vector<TWarning> warnings;
        TObserverPlace place;
        const char* line;
        const char* reasons;
        bool red;
        bool untrusted;
        bool gpsNote;
    };
    const Case cases[] = {
        {"none", {}, {}, "", "", false, false, false},
        {"only unchecked",
         {unverified},
         {},
         "heure non vérifiée",
         "Heure non vérifiée : pourquoi.",
         false,
         false,
         false},
        {"a suspicion", {eastWest}, {}, "est et ouest inversés ?", "loin du fuseau", true, false, false},
        {"a wrong clock and a suspicion",
         {wrong, eastWest},
         {},
         "heure fausse · est et ouest inversés ?",
         "Heure fausse : pourquoi.\n\nloin du fuseau",
         true,
         true,
         false},
        {"the GPS's latitude, its longitude refused",
         {gps},
         PlaceOfLatitude(48.85, S::Gps),
         "longitude contredite par le GPS",
         "longitudes",
         true,
         true,
         true},
        {"a typed latitude, the GPS's longitude refused",
         {gps},
         PlaceOfLatitude(48.85, S::Typed),
         "longitude contredite par le GPS",
         "longitudes",
         true,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSkyRequest request;
        request.polarPicture = TReticleView{};
        request.warnings = c.warnings;
        const TPolarPicture picture = *ObserverSkyOf(kLocal, kParisChoices, c.place, request).picture;
        const TPolarPicture none = PictureWithoutSky(TReticleView{}, c.place, "date refusée", c.warnings);
        for (const TPolarPicture* p : {&picture, &none}) {
            EXPECT_EQ(p->warningLine, c.line);
            EXPECT_EQ(p->warningReasons, c.reasons);
            EXPECT_EQ(p->warningRed, c.red);
            EXPECT_EQ(p->readingUntrusted, c.untrusted);
            EXPECT_EQ(p->placeNote.find("longitude saisie que le GPS contredit") != std::string::npos, c.gpsNote)
                << p->placeNote;
        }
    }
}

// The tips' dial: the star tonight at its dial reading, on its dotted circle, and
// faint where the clock's displayed hour angle would put it; the legend under it.
TEST(PolarPicture, TheTipsDialShowsTonightsStarAndTheDisplayedOne)
{
    for (const std::optional<double> latitude : {std::optional<double>(), std::optional<double>(-33.87)}) {
        TSkyRequest request;
        request.poleStar = true;
        request.displayedHourAngleHours = 3.25;
        const TObserverSky sky = ObserverSkyOf(kLocal, kParisChoices, PlaceOfLatitude(latitude, S::Gps), request);
        ASSERT_TRUE(sky.poleStar && sky.dial);
        const TPoleStarPlace& star = *sky.poleStar;
        EXPECT_EQ(star.star->south, latitude.has_value());
        const TPolarPicture& dial = *sky.dial;
        EXPECT_EQ(dial.ticks.size(), 12u);
        EXPECT_DOUBLE_EQ(dial.ringArcmin, std::max(45.0, star.polarDistanceArcmin * 1.2));
        EXPECT_EQ(dial.dottedCircleArcmin, star.polarDistanceArcmin);
        ASSERT_EQ(dial.stars.size(), 2u);
        EXPECT_EQ(dial.stars[0].role, TStarRole::Displayed); // drawn first: tonight's stays on top
        EXPECT_DOUBLE_EQ(dial.stars[0].angleDegrees, ReticleDialHours(3.25, star.star->south) * 30.0);
        EXPECT_EQ(dial.stars[1].role, TStarRole::Chosen);
        EXPECT_DOUBLE_EQ(dial.stars[1].angleDegrees, star.dialHours * 30.0);
        EXPECT_EQ(
            dial.legend,
            "point plein : position actuelle de l'étoile ;\npoint pâle : position d'après l'angle horaire affiché\n"
            "vue renversée du viseur");
        // The tip's lines are the pole star's only.
        EXPECT_TRUE(sky.lines.meanSiderealTime.empty());
        EXPECT_EQ(sky.lines.dial, "réticule : " + DialText(star.dialHours));
    }
    // Before the clock's first tick there is no displayed hour angle: no faint star.
    TSkyRequest request;
    request.poleStar = true;
    EXPECT_EQ(ObserverSkyOf(kLocal, kParisChoices, {}, request).dial->stars.size(), 1u);
}

// Nothing is computed that was not asked for.
TEST(ObserverSky, OnlyWhatIsAskedIsComputed)
{
    TSkyRequest request;
    const TObserverSky none = ObserverSkyOf(kLocal, kParisChoices, {}, request);
    EXPECT_FALSE(none.sidereal || none.poleStar || none.dial || none.picture);
    EXPECT_TRUE(none.reticleStars.empty());
    EXPECT_EQ(JoinedLines(none.lines), "");
    EXPECT_EQ(none.instant, (TUtcInstant{2026, 12, 16, 20, 15, 0}));
    EXPECT_DOUBLE_EQ(none.eastLongitudeDegrees, kEastLongitude);

    request.sidereal = true;
    const TObserverSky sidereal = ObserverSkyOf(kLocal, kParisChoices, {}, request);
    EXPECT_TRUE(sidereal.sidereal && !sidereal.poleStar && !sidereal.picture);
    EXPECT_EQ(JoinedLines(sidereal.lines), JoinedLines(SkyOfDateLines(sidereal.sidereal, std::nullopt, ",")));
}

} // namespace
