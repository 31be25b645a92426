// The longitude held against the GPS and the zone's meridian, the GPS's longitude
// as the window's controls take it, and the first start's choice of zone.

#include "LongitudeChecks.h"
#include "ZoneGuard.h"

#include <gtest/gtest.h>

namespace {

// With a GPS reading, the comparison is against that reading alone: -74 passes under zone +9
// because both longitudes agree. Without one, the zone's meridian, 15 degrees per hour, is the
// yardstick, and being far from it isn't enough: the mirrored longitude must also lie near it.
// Denver typed as 104.99 east is about 150 degrees from 105 west, but 0.01 once mirrored, so it is
// flagged; 110 west under zone 0 is 110 degrees off either way and isn't.
TEST(LongitudeChecks, AgainstTheGpsAndTheZonesMeridian)
{
    struct Case {
        const char* what;
        // Degrees, east positive; the tooltip turns the sign into "est" or "ouest".
        double chosen;
        // Empty when there is no GPS longitude, which brings the zone's meridian into play.
        std::optional<double> gps;
        std::int32_t zone;
        const char* tooltip; // "" when not flagged
    };
    // Distances go the short way round the circle: -179.95 and 179.95 are 0.1 degree apart, and
    // zone +12 (180 degrees) is 10 from 170 west. Sydney typed west is 301.2 degrees from 150
    // east, so 58.8 the short way, just beyond the 52.5 that still passes.
    const Case cases[] = {
        {"GPS agrees", 2.35, 2.35, 1, ""},
        {"GPS 0.2 deg off: within", 2.55, 2.35, 1, ""},
        {"GPS 0.21 deg off", 2.56, 2.35, 1,
         "longitude choisie : 2° 34′ est\nlongitude du GPS : 2° 21′ est\nCtrl+G : prendre la longitude du GPS"},
        {"2.35 typed, 35 deg", 35, 2.35, 1,
         "longitude choisie : 35° 00′ est\nlongitude du GPS : 2° 21′ est\nCtrl+G : prendre la longitude du GPS"},
        {"GPS across the date line, near", -179.95, 179.95, 12, ""},
        {"GPS: the zone is not asked", -74, -74, 9, ""},
        {"New York typed east", 73.98, {}, -5, "73° 59′ est, loin du fuseau −5 (75° ouest) : est et ouest inversés ?"},
        {"Denver typed east", 104.99, {}, -7, "104° 59′ est, loin du fuseau −7 (105° ouest) : est et ouest inversés ?"},
        {"New York typed west", -73.98, {}, -5, ""},
        {"UTC computer at 110 W", -110, {}, 0, ""},
        {"Paris 2 W: near both ways", -2.33, {}, 1, ""},
        {"Sydney typed west",
         -151.2,
         {},
         10,
         "151° 12′ ouest, loin du fuseau +10 (150° est) : est et ouest inversés ?"},
        {"just within 52.5", 52.5, {}, 0, ""},
        {"Tokyo zone +9 at 140 W",
         -140,
         {},
         9,
         "140° 00′ ouest, loin du fuseau +9 (135° est) : est et ouest inversés ?"},
        {"zone +12 at 170 W", -170, {}, 12, ""},
        {"zone -12 typed 175 E", 175, {}, -12, ""},
        {"zone +12 at 178 W (Fiji-like)", -178, {}, 12, ""},
    };
    for (const Case& c : cases) {
        const TLongitudeCheck check = CheckLongitude(c.chosen, c.gps, c.zone);
        // The std::string makes this a comparison of contents; two plain char pointers would be
        // compared by address. The flag and the text must agree: no tooltip when off, some text
        // when on.
        EXPECT_EQ(check.on, std::string(c.tooltip) != "") << c.what;
        EXPECT_EQ(check.tooltip, c.tooltip) << c.what;
    }
}

// The controls take whole degrees, whole minutes and a side (0 east, 1 west), so the signed
// longitude is rounded to the nearest minute before it is split.
TEST(LongitudeChecks, TheGpsLongitudeAsTheControlsTakeIt)
{
    struct Case {
        double east;
        std::int32_t degrees, minutes, side;
        const char* text;
    };
    // 10.9999 is 10° 59.994′, which rounds to 60 minutes and carries to 11° 00′. -0.001 rounds to
    // nothing and so reads east, not "0° west". 359.5 wraps to -0.5, hence 30 minutes west, while
    // -180 keeps its west side.
    const Case cases[] = {
        {2.35, 2, 21, 0, "2° 21′ est"},    {-73.9833, 73, 59, 1, "73° 59′ ouest"}, {0.0, 0, 0, 0, "0° 00′ est"},
        {-0.001, 0, 0, 0, "0° 00′ est"},   {10.9999, 11, 0, 0, "11° 00′ est"},     {-180, 180, 0, 1, "180° 00′ ouest"},
        {359.5, 0, 30, 1, "0° 30′ ouest"}, {151.2093, 151, 13, 0, "151° 13′ est"},
    };
    for (const Case& c : cases) {
        const TLongitudeChoice choice = LongitudeChoiceOf(c.east);
        EXPECT_EQ(choice.degrees, c.degrees) << c.east;
        EXPECT_EQ(choice.minutes, c.minutes) << c.east;
        EXPECT_EQ(choice.eastWestIndex, c.side) << c.east;
        EXPECT_EQ(LongitudeText(c.east), c.text) << c.east;
    }
}

// Typing on after the rule replaced a text by "0": the tooltip quotes what the
// observer typed, not the edit's text.
TEST(LongitudeChecks, TheTooltipQuotesWhatWasTyped)
{
    struct Case {
        const char* quoted;
        const char* text;
        const char* typed;
    };
    // The "0" stands for the quoted text wherever it sits: "035x" after "2." gives "2.35x", and
    // "y0" after "x" gives "yx". Without a zero, as in "b", the text was typed afresh and the old
    // quote is dropped.
    const Case cases[] = {
        {"a", "0b", "ab"}, {"ab", "0c", "abc"}, {"2.", "035x", "2.35x"},
        {"x", "y0", "yx"}, {"a", "b", "b"},     {"", "0.", "."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypedSinceReplacement(c.quoted, c.text), c.typed) << c.quoted << " + " << c.text;
}

TEST(LongitudeChecks, EditTooltips)
{
    // A refused text: what was typed, what the edit now reads, how to type it.
    struct Replaced {
        const char* typed;
        // Handed to the function as it is, not worked out from the typed text; it also decides
        // whether the out-of-range line is added below.
        std::int32_t read;
        bool degrees;
        const char* tooltip;
    };
    // A fraction of a degree becomes minutes: 0.35 × 60 = 21. A minus sign becomes "ouest", as in
    // -73.99, where 59.4 minutes round to 59; the whole number -2 needs no conversion, only the
    // side. "2." has no digits after its point and gets the general advice.
    const Replaced replaced[] = {
        {"2.35", 35, true, "« 2.35 » lu 35 ; tapez degrés et minutes séparément : 2° 21′ pour 2,35°"},
        {"2,35", 35, true, "« 2,35 » lu 35 ; tapez degrés et minutes séparément : 2° 21′ pour 2,35°"},
        // A half minute upwards, and carried into the degrees.
        {"2.9999", 9999, true,
         "« 2.9999 » lu 9999 ; tapez degrés et minutes séparément : 3° 0′ pour 2,9999°\n"
         "« 9999 » est hors de la plage : les degrés vont de 0 à 180."},
        {"-73.99", 99, true, "« -73.99 » lu 99 ; tapez degrés et minutes séparément : 73° 59′ ouest pour -73,99°"},
        {"-2", 2, true, "« -2 » lu 2 ; tapez 2 et choisissez ouest à côté"},
        {"abc", 0, true, "« abc » lu 0 ; tapez un nombre entier de degrés, de 0 à 180"},
        {"2.", 0, true, "« 2. » lu 0 ; tapez un nombre entier de degrés, de 0 à 180"},
        {"20.5", 205, false,
         "« 20.5 » lu 205 ; tapez des minutes entières : 21′ pour 20,5′\n"
         "« 205 » est hors de la plage : les minutes vont de 0 à 59."},
        {"x", 0, false, "« x » lu 0 ; tapez un nombre entier de minutes, de 0 à 59"},
    };
    for (const Replaced& c : replaced)
        EXPECT_EQ(ReplacedTextTooltip(c.typed, c.read, c.degrees), c.tooltip) << c.typed;
    // What is still the refused text, and what was typed afresh.
    for (const char* text : {"0", "035", "x0"})
        EXPECT_TRUE(ContinuesReplacement(text)) << text;
    // The zero inside "305" doesn't count as the one left by a replacement, nor does an emptied
    // edit.
    for (const char* text : {"35", "3", "305", ""})
        EXPECT_FALSE(ContinuesReplacement(text)) << text;

    struct Case {
        std::int32_t value;
        bool degrees;
        const char* tooltip; // nullptr within range
    };
    // Both ends of each range are allowed, so the first refused values are 181 degrees and 60
    // minutes.
    const Case cases[] = {
        {0, true, nullptr},
        {180, true, nullptr},
        {181, true, "« 181 » est hors de la plage : les degrés vont de 0 à 180."},
        {59, false, nullptr},
        {60, false, "« 60 » est hors de la plage : les minutes vont de 0 à 59."},
        {-1, true, "« -1 » est hors de la plage : les degrés vont de 0 à 180."},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> tooltip = OutOfRangeTooltip(c.value, c.degrees);
        EXPECT_EQ(tooltip.has_value(), c.tooltip != nullptr) << c.value;
        // EXPECT_EQ doesn't stop the test on a mismatch, so both sides are checked before either
        // is read.
        if (tooltip && c.tooltip) {
            EXPECT_EQ(*tooltip, c.tooltip);
        }
    }
}

// The offset already includes daylight saving. One hour of it is taken off and shown by the summer
// selector instead: New York's -4 h becomes zone -5, item 7, with summer item 1. Zone items run
// from -12 at item 0, so an item is the hour plus 12.
TEST(ZoneChoice, TheFirstStartsChoiceOfTheComputersZone)
{
    struct Case {
        const char* where;
        std::int32_t offset, summer;
        std::int32_t zoneItem, summerItem;
        bool exact;
    };
    // Daylight saving other than +1 h stays in the zone: Lord Howe's +11 h is item 23 with no
    // summer time. When no pair of items fits, exact is false and the nearest total wins: +14 h
    // gets zone +12 plus summer +1, while India's tie between +5 and +6 goes to +5.
    const Case cases[] = {
        {"Paris, winter", 3600, 0, 13, 0, true},
        {"Paris, summer", 7200, 3600, 13, 1, true},
        {"New York, summer", -4 * 3600, 3600, 7, 1, true},
        {"UTC", 0, 0, 12, 0, true},
        {"Dublin, winter: standard +1 with -1 h of daylight saving", 0, -3600, 12, 0, true},
        {"Lord Howe, summer: 30 min of daylight saving", 11 * 3600, 1800, 23, 0, true},
        {"India: the closest, no summer time", 5 * 3600 + 1800, 0, 17, 0, false},
        {"Kiribati +14: the closest", 14 * 3600, 0, 24, 1, false},
        {"Baker Island -12", -12 * 3600, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        const TZoneChoice choice = ZoneChoiceOf(c.offset, c.summer);
        EXPECT_EQ(choice.zoneIndex, c.zoneItem) << c.where;
        EXPECT_EQ(choice.summerIndex, c.summerItem) << c.where;
        EXPECT_EQ(choice.exact, c.exact) << c.where;
    }
    // The sign is written once, ahead of hours and minutes taken from the magnitude, so -3.5 h
    // reads "-3 h 30". Zero minutes are left out and leftover seconds are dropped, not rounded.
    EXPECT_EQ(UtcOffsetText(5 * 3600 + 1800), "UTC+5 h 30");
    EXPECT_EQ(UtcOffsetText(-(3 * 3600 + 1800)), "UTC-3 h 30");
    EXPECT_EQ(UtcOffsetText(3600), "UTC+1 h");
    EXPECT_EQ(UtcOffsetText(5 * 3600 + 45 * 60 + 30), "UTC+5 h 45");
}

} // namespace
