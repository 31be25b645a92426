// The reticle stars where the observer sees them, against the test's own computation
// from ERFA's observed azimuth and altitude (ViewReference.h), north and south, in
// each orientation and a few rotations; the readings' texts; and the JSON for scripts
// parsed back and held against the lines the tool prints.

#include "ObserverSky.h"
#include "ReticleStars.h"
#include "ScriptJson.h"
#include "SkyTexts.h"
#include "Tick.h"
#include "ViewReference.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace {

// The catalogue as the test's own star atlas prints it (ICRS, J2000.0), in the order
// of HemisphereStars.
const ViewReferenceStar kNorthAtlas[] = {
    {37.95456067, 89.26410897, 44.48, -11.85, 7.54, -16.42},                                               // Polaris
    {15 * (17 + 32 / 60.0 + 12.99671 / 3600), 86 + 35 / 60.0 + 11.2584 / 3600, 10.17, 53.97, 18.95, -7.6}, // δ UMi
    {7.6751 * 15, 87.0200, -51.10, -27.00, 0, 0},                                                          // 51 Cep
};
// Right ascensions are turned from hours to degrees: 21 h 8 min 46.83929 s is 21.146344 h, times
// 15 gives 317.19516. The minus of a declination stands outside the parentheses so that minutes
// and seconds also count southwards: -(88 + 57/60 + 23.3966/3600) = -88.956499. The first row must
// stay the southern pole star, since the JSON test takes its reference altitude from index 0.
const ViewReferenceStar kSouthAtlas[] = {
    {15 * (21 + 8 / 60.0 + 46.83929 / 3600), -(88 + 57 / 60.0 + 23.3966 / 3600), 25.75, 4.98, 11.61, 11.9},
    {15 * (23 + 28 / 60.0 + 3.78961 / 3600), -(87 + 28 / 60.0 + 55.9695 / 3600), 16.83, 11.56, 6.71, 31.0},
    {15 * (18 + 54 / 60.0 + 47.13316 / 3600), -(87 + 36 / 60.0 + 21.0337 / 3600), -36.88, -134.96, 12.70, 33.6},
    {15 * (22 + 31 / 60.0 + 37.52015 / 3600), -(85 + 58 / 60.0 + 2.1108 / 3600), -37.08, 61.28, 10.06, 19.0},
};

// The same stars in an older, independent catalogue: the Bright Star Catalogue (5th
// revised ed., Hoffleit & Warren 1991; J2000.0 places on the FK5), by HIP and HR
// number. Its places agree with the Hipparcos ones to a fraction of an arc second; a
// star copied from the wrong line of a catalogue, or a place remembered, lands
// arc minutes away.
struct BrightStarEntry {
    // The key of the lookup: it must equal the hipparcos number of a reticle star.
    int hip;
    // Serves only the failure message, to find the row in the printed catalogue.
    int hr;
    // In hours, unlike the atlas above; the comparison multiplies by 15 (2.5302 h is 37.953
    // degrees).
    double rightAscensionHours;
    double declinationDegrees;
    double magnitude; // V
};
// Both hemispheres share this table. Rows are found by number, so their order is free, but a star
// added to either hemisphere needs a row here or the catalogue test stops.
const BrightStarEntry kBrightStars[] = {
    {11767, 424, 2.5302, 89.2642, 2.02},     // Polaris
    {85822, 6789, 17.5369, 86.5864, 4.36},   // delta UMi
    {37391, 2609, 7.6751, 87.0200, 5.07},    // 51 Cep
    {104382, 7228, 21.1462, -88.9564, 5.47}, // sigma Oct
    {115836, 8862, 23.4677, -87.4822, 5.49}, // tau Oct
    {92824, 6721, 18.9130, -87.6058, 5.28},  // chi Oct
    {111196, 8505, 22.5271, -85.9672, 5.77}, // upsilon Oct
};

// A place and a moment at which the reticle is computed twice, by the program and by the
// reference.
struct SiteCase {
    const char* site;
    TUtcInstant instant;
    // Degrees, positive to the east; the two American sites are negative.
    double eastLongitude;
    // Degrees, negative in the south; the sign alone decides which atlas the stars are held
    // against.
    double latitude;
};

// The four sites cover each pairing of signs: north-east, south-east, north-west, south-west. An
// error in the sign of the longitude or in the choice of the pole therefore shows in at least one
// of them.
const SiteCase kSites[] = {
    {"Paris, a winter evening", {2026, 12, 16, 20, 15, 0}, 2.35, 48.85},
    {"Sydney, an autumn night", {2025, 4, 3, 11, 42, 7}, 151.21, -33.87},
    {"near the equator, north", {2024, 7, 1, 2, 0, 30}, -78.5, 4.0},
    {"Ushuaia, a summer morning", {2027, 1, 20, 8, 5, 59}, -68.3, -54.8},
};

// The order matters: OrientedAngle is given the index into this array, not the enumerator, so
// moving an entry would compare two different orientations.
const TViewOrientation kOrientations[] = {TViewOrientation::Inverted, TViewOrientation::Straight,
                                          TViewOrientation::Mirror};
// Degrees. The large ones exceed many star angles, so that angle minus rotation goes below zero
// and has to be wrapped.
const int kRotations[] = {0, 17, 200, 359};

// The difference a - b brought to the nearest turn, between -180 and 180. Angles on either side of
// zero then compare as neighbours: 359.9995 and 0.0002 give -0.0007, not 359.9993.
double WrappedDegrees(double a, double b)
{
    return std::remainder(a - b, 360.0);
}

// For each site the program's places are compared star by star with the reference: first distance
// and altitude, then the view angle in each orientation, and last the reading for each rotation of
// that angle. The later steps build on the earlier ones, so the first failure of a row is the one
// to look at.
TEST(ReticleStars, EveryStarStandsWhereTheAltitudeAndAzimuthPutIt)
{
    for (const SiteCase& site : kSites) {
        const bool south = site.latitude < 0;
        const auto places = ReticleStarsOfDate(site.instant, site.eastLongitude, site.latitude);
        // The two arrays differ in length and so in type; the spans give the conditional one
        // common type. The reference keeps the temporary span alive to the end of the loop body.
        const auto& atlas =
            south ? std::span<const ViewReferenceStar>(kSouthAtlas) : std::span<const ViewReferenceStar>(kNorthAtlas);
        // Stops here on a mismatch, because the loop below uses one index for both lists and would
        // read past the shorter atlas.
        ASSERT_EQ(places.size(), atlas.size()) << site.site;
        for (std::size_t i = 0; i < places.size(); ++i) {
            const TUtcInstant& t = site.instant;
            const ViewReferencePlace reference = ViewReferenceOf(atlas[i], t.year, t.month, t.day, t.hour, t.minute,
                                                                 t.second, site.eastLongitude, site.latitude);
            const TStarOfDate& star = places[i].ofDate;
            const std::string row = std::string(site.site) + ", " + places[i].star->label;
            // In arc minutes: 0.001 is 0.06 arc seconds.
            EXPECT_NEAR(star.place.polarDistanceArcmin, reference.poleDistanceArcmin, 0.001) << row;
            // A latitude was given, so an altitude must be there; the next line reads it only once
            // that is established.
            ASSERT_TRUE(star.hasAltitude) << row;
            EXPECT_NEAR(star.altitudeDegrees, reference.altitudeDegrees, 1e-6) << row;
            for (int o = 0; o < 3; ++o) {
                const double angle = ViewAngleDegrees(star.place.hourAngleHours, south, kOrientations[o]);
                const double expected = OrientedAngle(reference.straightAngleDegrees, o);
                EXPECT_NEAR(WrappedDegrees(angle, expected), 0.0, 0.001) << row << ", orientation " << o;
                for (const int rotation : kRotations) {
                    const double reading = ReticleReadingHours(angle, rotation);
                    // The top of the reticle reads 12, never 0, hence the open bound below and the
                    // closed one above.
                    EXPECT_GT(reading, 0.0) << row;
                    EXPECT_LE(reading, 12.0) << row;
                    // An hour of the dial is 30 degrees. With an expected angle of 10 and a
                    // rotation of 17 the difference is -7; the reading is 353 / 30 = 11.7667 h,
                    // and 353 - (-7) = 360 wraps to 0.
                    EXPECT_NEAR(WrappedDegrees(reading * 30.0, expected - rotation), 0.0, 0.001)
                        << row << ", orientation " << o << ", rotation " << rotation;
                }
            }
        }
    }
}

// The angle between two places given in degrees, by the spherical law of cosines. Near the pole a
// difference in right ascension weighs little, being scaled by the cosines of the declinations;
// this is why the table's coarse hours suffice.
double SeparationArcsec(double ra1, double dec1, double ra2, double dec2)
{
    constexpr double kRadian = 3.14159265358979323846 / 180.0;
    const double c = std::sin(dec1 * kRadian) * std::sin(dec2 * kRadian)
                     + std::cos(dec1 * kRadian) * std::cos(dec2 * kRadian) * std::cos((ra1 - ra2) * kRadian);
    // Rounding can lift the cosine of two nearly equal places just above 1, where acos gives NaN
    // and the comparison would fail. One rounding step below 1 is about 0.003 arc seconds, far
    // finer than the 1.5 asked for.
    return std::acos(std::min(1.0, c)) / kRadian * 3600.0;
}

TEST(ReticleStars, EveryStarIsTheOneTheBrightStarCatalogueHasUnderItsNumber)
{
    for (const bool south : {false, true}) {
        for (const TReticleStar& star : HemisphereStars(south)) {
            // Stays null when no row carries the number, which the assertion below catches before
            // the pointer is used.
            const BrightStarEntry* entry = nullptr;
            for (const BrightStarEntry& e : kBrightStars)
                if (e.hip == star.hipparcos)
                    entry = &e;
            ASSERT_NE(entry, nullptr) << star.label << ": HIP " << star.hipparcos << " is not that star";
            // The rounding of the table (0.0001 h and deg) and the older catalogue's own
            // errors stay under 1".
            EXPECT_LT(SeparationArcsec(star.star->rightAscensionDegrees, star.star->declinationDegrees,
                                       entry->rightAscensionHours * 15.0, entry->declinationDegrees),
                      1.5)
                << star.label << " (HR " << entry->hr << ")";
            // Both magnitudes have to agree to the two decimals the table gives.
            EXPECT_NEAR(star.magnitude, entry->magnitude, 0.005) << star.label;
            EXPECT_EQ(star.star->south, south) << star.label;
        }
    }
}

// Hour angle and dial hours come from the same observed place; turning the first into a reading,
// inverted and with no rotation, must give the second.
TEST(ReticleStars, TheInvertedReadingIsTheDialOfTheTooltip)
{
    for (const SiteCase& site : kSites) {
        const TPoleStarPlace pole = ObservedPoleStar(site.instant, site.eastLongitude, site.latitude);
        const double reading = ReticleReadingHours(
            ViewAngleDegrees(pole.hourAngleHours, site.latitude < 0, TViewOrientation::Inverted), 0);
        // Taken modulo 12, so that a top written as 0 on one side and 12 on the other still
        // agrees.
        EXPECT_NEAR(std::remainder(reading - pole.dialHours, 12.0), 0.0, 1e-9) << site.site;
    }
}

// With no latitude there is no hemisphere to choose and no horizon: the northern list is used, and
// its first star must equal PoleStarOfDate exactly, without a tolerance.
TEST(ReticleStars, WithoutLatitudeTheNorthernPoleStarUnrefracted)
{
    const TUtcInstant instant{2026, 3, 1, 22, 0, 0};
    const auto places = ReticleStarsOfDate(instant, 10.0, std::nullopt);
    ASSERT_EQ(places.size(), 3u);
    const TPoleStarPlace polaris = PoleStarOfDate(instant, 10.0);
    EXPECT_EQ(places[0].ofDate.place.hourAngleHours, polaris.hourAngleHours);
    EXPECT_EQ(places[0].ofDate.place.polarDistanceArcmin, polaris.polarDistanceArcmin);
    EXPECT_FALSE(places[0].ofDate.hasAltitude);
    // The equator itself counts as north; only a latitude below zero is south.
    EXPECT_FALSE(SouthernHemisphere(0.0));
    EXPECT_TRUE(SouthernHemisphere(-0.01));
}

TEST(ReticleStars, YearCirclesShrinkAsPolarisNearsThePole)
{
    // Polaris closes on the pole by about a quarter of an arc minute a year until 2100;
    // nutation and aberration add a few tenths either way on a given day.
    const std::vector<int> years = YearCircleYears();
    // The bounds below hold for steps of five years, so the list is checked first.
    ASSERT_EQ(years, (std::vector<int>{2015, 2020, 2025, 2030, 2035, 2040}));
    for (std::size_t i = 1; i < years.size(); ++i) {
        const double before = PolarDistanceOnNewYear(*HemisphereStars(false)[0].star, years[i - 1]);
        const double after = PolarDistanceOnNewYear(*HemisphereStars(false)[0].star, years[i]);
        // Five years at about 0.25 arc minutes make 1.25; the bounds leave room for the few tenths
        // of the day. A positive lower bound also proves that each circle lies inside the one
        // before.
        EXPECT_GT(before - after, 0.7) << years[i];
        EXPECT_LT(before - after, 1.6) << years[i];
    }
}

TEST(ReticleStars, ReadingsOnATurnedReticle)
{
    struct Case {
        double angle;
        int rotation;
        double reading; // 0 < h <= 12, the top of the reticle being 12
    };
    // The reading is (angle - rotation) wrapped to a turn, over 30. For angle 0 and rotation 90,
    // -90 becomes 270 and reads 9. For 180 and 359, -179 becomes 181 and reads 6 h 02. A
    // difference of zero reads 12.
    const Case cases[] = {
        {0, 0, 12}, {30, 30, 12}, {90, 0, 3}, {0, 90, 9}, {359.5, 0, 11.0 + 59.0 / 60}, {180, 359, 6.0 + 2.0 / 60},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ReticleReadingHours(c.angle, c.rotation), c.reading, 1e-9) << c.angle << " " << c.rotation;
}

TEST(ReticleStars, ReadingTexts)
{
    struct Case {
        double hours;
        const char* text;
    };
    // Rounding goes to the nearest minute and may carry into the hour: 11.999 h is 719.94 minutes,
    // so 720 and "12 h 00", while 11.99 h is 719.4 and stays "11 h 59". Values outside the dial
    // are wrapped (-1 to 11, 13.25 to 1 h 15), and a zero hour is written 12.
    const Case cases[] = {
        {4.0 + 5.0 / 60, "4 h 05"}, {12.0, "12 h 00"}, {0.1, "12 h 06"},       {11.999, "12 h 00"}, {11.99, "11 h 59"},
        {-1.0, "11 h 00"},          {6.5, "6 h 30"},   {1.0 - 1e-9, "1 h 00"}, {13.25, "1 h 15"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadingText(c.hours), c.text) << c.hours;
}

// ---------------------------------------------------------------------------------

std::string ValueOfLine(const std::string& line)
{
    // Splits at the first colon with a space on each side; a line without one is returned whole.
    const std::size_t at = line.find(" : ");
    return at == std::string::npos ? line : line.substr(at + 3);
}

// One clock reading with its observer, given alike to ScriptJson and to the functions behind the
// printed lines.
struct JsonCase {
    const char* name;
    TClockReading reading;
    TObserverInputs observer; // zone item, summer, degrees, minutes, east/west
    // When false, the JSON holds the six strings alone and the sky is not compared.
    bool ofDate;
    // Absent: northern stars without altitudes. Negative: the southern list.
    std::optional<double> latitude;
};

const JsonCase kJsonCases[] = {
    {"the clock's worked example, lines only", {2021, 2, 15, 21, 30, 15}, {13, 0, 2, 20, 0}, false, std::nullopt},
    {"of date without latitude", {2021, 2, 15, 21, 30, 15}, {13, 0, 2, 20, 0}, true, std::nullopt},
    {"Paris, refracted", {2026, 12, 16, 23, 59, 59}, {13, 0, 2, 21, 0}, true, 48.85},
    {"Sydney, the southern stars", {2025, 4, 3, 22, 42, 7}, {22, 0, 151, 12, 0}, true, -33.87},
    {"west of Greenwich", {2024, 7, 1, 0, 0, 0}, {7, 1, 78, 30, 1}, true, 4.0},
};

// The JSON is parsed back and each value is held against the same quantity computed for the
// printed lines: the strings directly, the numbers by passing them through the text functions
// again.
TEST(ScriptJson, EveryValueAgreesWithItsLine)
{
    const TLocaleForms forms = FrenchLocaleForms();
    for (const JsonCase& c : kJsonCases) {
        const std::string json = ScriptJson(c.reading, forms, c.observer, c.ofDate, c.latitude);
        ASSERT_EQ(json.back(), '\n') << c.name;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << c.name << ": " << json;
        const QJsonObject object = document.object();

        const TTickTexts texts = ComputeTick(c.reading, forms, c.observer);
        // The first four come from labelled lines, whose label is cut off; the last two are
        // already bare values.
        const std::pair<const char*, std::string> strings[] = {
            {"heure_locale", ValueOfLine(texts.localTimeLine)},
            {"heure_tu", ValueOfLine(texts.universalTimeLine)},
            {"date", ValueOfLine(texts.dateLine)},
            {"jour_julien", ValueOfLine(texts.julianDayLine)},
            {"heure_siderale", texts.siderealTime},
            {"angle_horaire", texts.hourAngle},
        };
        // A missing key gives an empty string here, so it fails against the expected text.
        for (const auto& [key, value] : strings)
            EXPECT_EQ(object.value(QLatin1String(key)).toString().toStdString(), value) << c.name << ", " << key;
        if (!c.ofDate) {
            EXPECT_EQ(object.size(), 6) << c.name;
            continue;
        }

        const TSkyOfDate sky = SkyOfDateFor(c.reading, c.observer, c.latitude);
        const TSkyOfDateLines lines = SkyOfDateLines(sky.sidereal, sky.star, forms.decimalSeparator);
        ASSERT_TRUE(object.value("tsl_moyen_h").isDouble()) << c.name;
        // Exact equality: the JSON must write enough digits for the same double to be read back.
        EXPECT_EQ(object.value("tsl_moyen_h").toDouble(), sky.sidereal.meanHours) << c.name; // full precision
        EXPECT_EQ(object.value("tsl_vrai_h").toDouble(), sky.sidereal.apparentHours) << c.name;
        EXPECT_EQ(SiderealTimeText(object.value("tsl_moyen_h").toDouble(), ","), ValueOfLine(lines.meanSiderealTime));
        EXPECT_EQ(SiderealTimeText(object.value("tsl_vrai_h").toDouble(), ","),
                  ValueOfLine(lines.apparentSiderealTime));

        const QJsonArray stars = object.value("etoiles").toArray();
        const bool south = c.latitude && *c.latitude < 0;
        const auto hemisphere = HemisphereStars(south);
        ASSERT_EQ(stars.size(), static_cast<qsizetype>(hemisphere.size())) << c.name;
        for (qsizetype i = 0; i < stars.size(); ++i) {
            const QJsonObject star = stars[i].toObject();
            EXPECT_EQ(star.value("nom").toString().toStdString(), hemisphere[i].star->name) << c.name;
            const double cadran = star.value("cadran_h").toDouble();
            EXPECT_GT(cadran, 0.0) << c.name;
            EXPECT_LE(cadran, 12.0) << c.name;
            // The altitude is left out, not written as zero or null, when there is no latitude.
            EXPECT_EQ(star.contains("hauteur_deg"), c.latitude.has_value()) << c.name;
            for (const char* key : {"angle_horaire_h", "cadran_h", "distance_arcmin"})
                EXPECT_TRUE(star.value(QLatin1String(key)).isDouble()) << c.name << ", " << key;
        }
        // The pole star's numbers give the printed lines.
        const QJsonObject pole = stars[0].toObject();
        // Relies on the pole star standing first in the array, as in HemisphereStars.
        EXPECT_EQ(ValueOfLine(lines.poleStar), pole.value("nom").toString().toStdString()) << c.name;
        EXPECT_EQ(HourAngleText(pole.value("angle_horaire_h").toDouble()), ValueOfLine(lines.hourAngle)) << c.name;
        EXPECT_EQ(DialText(pole.value("cadran_h").toDouble()), ValueOfLine(lines.dial)) << c.name;
        EXPECT_EQ(PolarDistanceText(pole.value("distance_arcmin").toDouble(), ","), ValueOfLine(lines.polarDistance))
            << c.name;
        EXPECT_EQ(pole.value("distance_arcmin").toDouble(), sky.star.polarDistanceArcmin) << c.name;
        if (c.latitude) {
            // The reference takes universal time, so it gets the instant derived from the reading
            // and not the clock's own local time.
            const TUtcInstant& t = sky.instant;
            const ViewReferencePlace reference =
                ViewReferenceOf(south ? kSouthAtlas[0] : kNorthAtlas[0], t.year, t.month, t.day, t.hour, t.minute,
                                t.second, EastLongitudeOf(c.observer), *c.latitude);
            EXPECT_NEAR(pole.value("hauteur_deg").toDouble(), reference.altitudeDegrees, 1e-6) << c.name;
        }
    }
}

TEST(ScriptJson, NumbersKeepTheirPointUnderEveryLocale)
{
    // The French forms write "2459261,354340" in the Julian-day string; the numbers
    // themselves are JSON's, with a point.
    const std::string json = ScriptJson({2021, 2, 15, 21, 30, 15}, FrenchLocaleForms(), {13, 0, 2, 20, 0}, true, 48.85);
    EXPECT_NE(json.find("\"jour_julien\":\"2459261,354340\""), std::string::npos) << json;
    const std::size_t at = json.find("\"tsl_moyen_h\":");
    ASSERT_NE(at, std::string::npos);
    // 14 is the length of the key with its quotes and colon. The cut ends at the next comma, so a
    // number written with a decimal comma would lose its fraction and fail the search for a point
    // below.
    const std::string number = json.substr(at + 14, json.find(',', at) - at - 14);
    EXPECT_NE(number.find('.'), std::string::npos) << number;
    // Digits, point, exponent and minus only: a quote, a space or a brace in the cut fails.
    EXPECT_EQ(number.find_first_not_of("0123456789.e-"), std::string::npos) << number;
}

} // namespace
