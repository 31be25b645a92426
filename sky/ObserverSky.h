#pragma once

// The observer's sky: one door through which the window's tips, the polar-scope view
// and the tool's JSON (and any other front end) get everything they show of the sky of
// date, as plain values: texts in French, angles in degrees, distances in arc minutes.
// Nothing here knows Qt; a front end only paints or prints what comes out.
//
// The chain is the clock's own: the clock reading under the observer's zone and summer
// offsets gives the universal instant of the six display texts, and the observer's
// longitude (degrees + minutes / 60, east or west as chosen) and place (latitude, with
// where it came from: core/ObserverPlace.h) give the sky of date for that instant, so
// that the exact values stand beside the displayed ones.
//
// Usage:
//   TSkyRequest request;                  // ask only for what is shown: nothing else
//   request.polarPicture = TReticleView{  //   is computed
//       TReticleChoice::ClockAndYears, TViewOrientation::Inverted, 0};
//   const TObserverSky sky = ObserverSkyOf(reading, choices, candidates.Place(), request);
//   paint(*sky.picture);                  // the view; sky.lines.poleStar for a tip ...
// ObserverSkyOf raises as the routines of SkyOfDate.h do (TSkyDateError for a date
// ERFA refuses; std::invalid_argument for a latitude outside -90..90, which a place
// built by TPlaceCandidates never holds).
//
// The polar picture: angles on the picture are degrees clockwise from its top, as the
// observer's eye meets the sky in the chosen orientation (ReticleStars.h); distances
// are arc minutes from the true celestial pole, at the picture's centre. A painter
// scales `ringArcmin` to its ring's radius in pixels and draws, in this order:
//   the ring (faint on the star-pattern reticles), the ticks, the numerals outside
//   the ring, the pole's cross, the year circles with their labels, the dotted circle
//   of the chosen star, the outline through the pattern's stars, the stars (faint
//   ones first), and the names of the stars that carry one.
// The tips' dial (TObserverSky::dial) and the view's picture (TObserverSky::picture)
// are both such pictures: one painter draws either.

#include "ClockFields.h"
#include "ObserverChoices.h"
#include "ObserverPlace.h"
#include "ReticleChoice.h"
#include "ReticleStars.h"
#include "SkyOfDate.h"
#include "SkyTexts.h"
#include "Warnings.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The wall clock of a reading under the observer's selectors, with the offsets the
// displayed universal time subtracts: zone item i is i - 12 hours (-13 h when no
// item is selected, index -1), the summer item index is its hours (-1 when none).
TWallClock WallClockOf(const TClockReading& reading, const TObserverInputs& inputs);

// The observer's longitude in degrees, east positive, brought into -180..+180:
// degrees + minutes / 60 as typed (unbounded), negative unless the east/west choice
// is "est" (index 0): "ouest" and no choice count as west, as the display counts them.
double EastLongitudeOf(const TObserverInputs& inputs);

// The polar-scope view's choices: the reticle chosen (the picture shows the one of
// the place's hemisphere: ReticleForHemisphere), how the eye meets the sky, and how
// far the engraved reticle is turned (whole degrees clockwise, 0..359).
struct TReticleView {
    TReticleChoice reticle = TReticleChoice::Clock;
    TViewOrientation orientation = TViewOrientation::Inverted;
    int rotationDegrees = 0;

    bool operator==(const TReticleView&) const = default;
};

// What a front end shows, so that only that is computed.
struct TSkyRequest {
    bool sidereal = false;     // the mean and apparent sidereal times, and their two lines
    bool poleStar = false;     // the hemisphere's pole star, its lines and the tips' dial
    bool reticleStars = false; // every star of the hemisphere's reticles, of date
    // The clock's displayed hour angle (hours of time): with poleStar, the dial shows
    // faint where it would put the star. None before the clock's first tick.
    std::optional<double> displayedHourAngleHours;
    // The view's choices: the polar picture for them. None: no picture.
    std::optional<TReticleView> polarPicture;
    std::string decimalSeparator = ","; // the locale's, for the lines' decimals
    // The warnings the clock shows now (and the view's own), for the picture to carry
    // beneath its reading.
    std::vector<TWarning> warnings;
};

// One hour mark of the reticle's dial.
struct TDialTick {
    double angleDegrees = 0; // on the picture
    bool quarter = false;    // at 12, 3, 6 or 9: longer
};

// A numeral of the dial ("12", "3", "6", "9"), written centred just outside the ring.
struct TDialNumeral {
    double angleDegrees = 0;
    std::string text;
};

// A circle engraved for the pole star's distance on 1 January of a year, labelled with
// the year at `labelAngleDegrees` on the circle.
struct TYearCircle {
    int year = 0;
    double distanceArcmin = 0;
    double labelAngleDegrees = 0;
};

// A star on the picture.
enum class TStarRole {
    Chosen,    // the star the observer places (the pole star): largest, ringed on the view
    Pattern,   // another star of a star-pattern reticle: a dot sized by its magnitude
    Displayed, // faint: where the clock's displayed hour angle would put the pole star
};
struct TStarDot {
    TStarRole role = TStarRole::Chosen;
    double angleDegrees = 0;   // on the picture
    double distanceArcmin = 0; // from the pole
    double magnitude = 0;      // Johnson V
    std::string name;          // "σ Oct", UTF-8
    bool named = false;        // the name is written beside the dot (star-pattern reticles)
};

// Everything a reticle picture holds.
struct TPolarPicture {
    TReticleChoice reticle = TReticleChoice::Clock; // as shown, for the hemisphere
    TViewOrientation orientation = TViewOrientation::Inverted;
    int rotationDegrees = 0;
    bool starPattern = false; // a star-pattern reticle: faint ring, named stars
    double ringArcmin = 0;    // what the dial's ring stands for, from the pole
    std::vector<TDialTick> ticks;
    std::vector<TDialNumeral> numerals;
    double crossAngleDegrees = 0; // the pole's cross turns with the reticle
    std::vector<TYearCircle> yearCircles;
    std::optional<double> dottedCircleArcmin; // the chosen star's circle (clock reticles)
    std::vector<std::size_t> outline;         // indices into `stars`, a closed outline
    std::vector<TStarDot> stars;              // faint ones first; the chosen one among them

    std::string reading;   // the chosen star's reading on the turned dial: "4 h 22"
    std::string details;   // its name, hour angle and polar distance, three lines
    std::string legend;    // what the picture is: ViewLegend
    std::string placeNote; // the latitude and where it came from, or its absence
    TObserverPlace place;

    // The warnings, beneath the reading: their headlines on one line ("heure fausse ·
    // est et ouest inversés ?"), their reasons for its tooltip, one paragraph each;
    // both empty when nothing is wrong or unchecked.
    std::string warningLine;
    std::string warningReasons;
    bool warningRed = false;       // one of them is wrong (not only unchecked): the line red
    bool readingUntrusted = false; // the position rests on one of them: the reading red too
};

// The sky of date of one clock reading, as far as it was asked for.
struct TObserverSky {
    TUtcInstant instant;                         // the universal instant of the six lines
    double eastLongitudeDegrees = 0;             // the observer's, -180..180
    TObserverPlace place;                        // as given
    std::optional<TSiderealTimes> sidereal;      // with TSkyRequest::sidereal
    std::optional<TPoleStarPlace> poleStar;      // with poleStar
    std::vector<TReticleStarPlace> reticleStars; // with reticleStars (and for the picture)
    TSkyOfDateLines lines;                       // the lines of the parts asked, the others empty
    std::optional<TPolarPicture> dial;           // with poleStar: the tips' dial, inverted
    std::optional<TPolarPicture> picture;        // with polarPicture
};

TObserverSky ObserverSkyOf(const TClockReading& reading, const TObserverInputs& choices, const TObserverPlace& place,
                           const TSkyRequest& request);

// The picture a view shows when the sky could not be computed for the clock reading
// (a clock set far outside the calendar): an empty clock dial, the legend and the
// place's note, and `problem` where the star's details stand; the warnings as ever.
TPolarPicture PictureWithoutSky(const TReticleView& view, const TObserverPlace& place, const std::string& problem,
                                const std::vector<TWarning>& warnings = {});

// The words of the choices, as the view's legend and its menu write them.
std::string ReticleName(TReticleChoice reticle); // "horloge", "horloge et années", "trois étoiles", "Octant"
std::string OrientationName(TViewOrientation orientation); // "vue renversée", "vue droite", "vue en miroir"

// The engraved reticle's turn as the observer reads it (SignedRotation): "0°", "+30°",
// "−30°" (a true minus sign), "+180°".
std::string RotationText(int rotationDegrees);

// The view's legend: "réticule horloge · vue renversée · rotation −30°".
std::string ViewLegend(TReticleChoice reticle, TViewOrientation orientation, int rotationDegrees);

// Where the latitude the sky is drawn for comes from, as the view and the page say it:
// "latitude (GPS) : 48° 51′ N, réfraction comprise", or without one "Latitude
// inconnue : pôle nord, sans correction de réfraction".
std::string PlaceNoteText(const TObserverPlace& place);

// A latitude for the observer, short, as the view writes it: "48° 51′ N".
std::string LatitudeShortText(double latitudeDegrees);

// The sky of date of the six lines' instant: the sidereal times and the pole star.
// Without a latitude: Polaris's apparent place, no refraction. With one (decimal
// degrees, north positive, strictly between -90 and 90): the hemisphere's pole star
// at its observed place, refracted. Raises as the routines of SkyOfDate.h do.
struct TSkyOfDate {
    TUtcInstant instant;     // the universal instant of the six lines
    TSiderealTimes sidereal; // local mean and apparent sidereal times
    TPoleStarPlace star;     // the pole star of date
};
TSkyOfDate SkyOfDateFor(const TClockReading& reading, const TObserverInputs& inputs,
                        std::optional<double> latitudeDegrees = std::nullopt);
