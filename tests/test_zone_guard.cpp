// The guard against a time zone or summer-time choice that is not the computer's.

#include "ZoneGuard.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int32_t kHour = 3600;

TEST(ZoneGuard, ShowsWheneverTheChoiceIsNotTheComputersOffset)
{
    struct Case {
        const char* name;
        std::int32_t system; // s
        std::int32_t zoneIndex, summerIndex;
        bool on;
    };
    const Case cases[] = {
        {"Paris in winter, +1", kHour, 13, 0, false},
        {"Paris in summer, +1 with summer time", 2 * kHour, 13, 1, false},
        {"Paris in summer, +2 without", 2 * kHour, 14, 0, false}, // the same offset: the computation is right
        {"summer time forgotten", 2 * kHour, 13, 0, true},
        {"summer time in winter", kHour, 13, 1, true},
        {"zone +2 in a Paris winter", kHour, 14, 0, true},
        {"UTC", 0, 12, 0, false},
        {"New York in summer", -4 * kHour, 7, 1, false},
        {"a typed zone that matches no item", kHour, -1, 0, true}, // computes as -13 h
        {"no summer item", kHour, 14, -1, false},                  // +2 - 1 h: what the computer says
        {"India, the closest choice", 5 * kHour + 1800, 17, 0, true},
        {"Tonga +13: zone +12 with summer time", 13 * kHour, 24, 1, false},
        {"Kiribati +14", 14 * kHour, 24, 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckZoneChoice(c.system, c.zoneIndex, c.summerIndex).on, c.on) << c.name;
}

TEST(ZoneGuard, SaysBothOffsetsAndTheConsequenceInFrench)
{
    EXPECT_EQ(CheckZoneChoice(2 * kHour, 13, 0).tooltip,
              "Fuseau horaire et heure d'été choisis : UTC+1 h.\n"
              "Heure de l'ordinateur : UTC+2 h.\n"
              "Le fuseau +2 et l'heure d'été +0 conviendraient.\n"
              "Le temps universel, le jour julien et le temps sidéral sont décalés de 1 h.");
    EXPECT_EQ(CheckZoneChoice(kHour, 13, 0).tooltip, "");
    // Paris in summer with the summer time chosen and the zone wrong: the summer time
    // the observer chose is kept in what would fit.
    EXPECT_EQ(CheckZoneChoice(2 * kHour, 12, 1).tooltip,
              "Fuseau horaire et heure d'été choisis : UTC+1 h.\n"
              "Heure de l'ordinateur : UTC+2 h.\n"
              "Le fuseau +1 et l'heure d'été +1 conviendraient.\n"
              "Le temps universel, le jour julien et le temps sidéral sont décalés de 1 h.");
    EXPECT_EQ(CheckZoneChoice(kHour, -1, -1).tooltip,
              "Fuseau horaire et heure d'été choisis : UTC-14 h.\n"
              "Heure de l'ordinateur : UTC+1 h.\n"
              "Le fuseau +1 et l'heure d'été +0 conviendraient.\n"
              "Le temps universel, le jour julien et le temps sidéral sont décalés de 15 h.");
}

TEST(ZoneGuard, WhereNoChoiceMatchesItNamesTheClosestAndTheErrorLeft)
{
    struct Case {
        const char* name;
        std::int32_t system;
        std::int32_t zoneIndex, summerIndex;
        std::string tooltip;
    };
    const Case cases[] = {
        {"India, chosen +5", 5 * kHour + 1800, 17, 0,
         "Fuseau horaire et heure d'été choisis : UTC+5 h.\n"
         "Heure de l'ordinateur : UTC+5 h 30.\n"
         "Aucun choix ne donne UTC+5 h 30 ; le plus proche est le fuseau +5 avec l'heure d'été +0, qui laisse un "
         "écart de 30 min.\n"
         "Le temps universel, le jour julien et le temps sidéral sont décalés de 30 min."},
        {"Nepal, nothing chosen", 5 * kHour + 2700, -1, 0,
         "Fuseau horaire et heure d'été choisis : UTC-13 h.\n"
         "Heure de l'ordinateur : UTC+5 h 45.\n"
         "Aucun choix ne donne UTC+5 h 45 ; le plus proche est le fuseau +6 avec l'heure d'été +0, qui laisse un "
         "écart de 15 min.\n"
         "Le temps universel, le jour julien et le temps sidéral sont décalés de 18 h 45 min."},
        {"Newfoundland", -3 * kHour - 1800, 9, 0,
         "Fuseau horaire et heure d'été choisis : UTC-3 h.\n"
         "Heure de l'ordinateur : UTC-3 h 30.\n"
         "Aucun choix ne donne UTC-3 h 30 ; le plus proche est le fuseau -4 avec l'heure d'été +0, qui laisse un "
         "écart de 30 min.\n"
         "Le temps universel, le jour julien et le temps sidéral sont décalés de 30 min."},
        {"Chatham in summer", 13 * kHour + 2700, 24, 1,
         "Fuseau horaire et heure d'été choisis : UTC+13 h.\n"
         "Heure de l'ordinateur : UTC+13 h 45.\n"
         "Aucun choix ne donne UTC+13 h 45 ; le plus proche est le fuseau +12 avec l'heure d'été +1, qui laisse un "
         "écart de 45 min.\n"
         "Le temps universel, le jour julien et le temps sidéral sont décalés de 45 min."},
        {"Kiribati", 14 * kHour, 24, 0,
         "Fuseau horaire et heure d'été choisis : UTC+12 h.\n"
         "Heure de l'ordinateur : UTC+14 h.\n"
         "Aucun choix ne donne UTC+14 h ; le plus proche est le fuseau +12 avec l'heure d'été +1, qui laisse un "
         "écart de 1 h.\n"
         "Le temps universel, le jour julien et le temps sidéral sont décalés de 2 h."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckZoneChoice(c.system, c.zoneIndex, c.summerIndex).tooltip, c.tooltip) << c.name;
}

TEST(ZoneGuard, TheZoneThatGivesAnOffsetExactly)
{
    struct Case {
        std::int32_t offsetSeconds;
        std::int32_t summerIndex;
        std::optional<std::int32_t> zoneItem;
    };
    const Case cases[] = {
        {7200, 1, 13}, // Paris in summer: +1 with summer time
        {7200, 0, 14}, // the same offset without summer time: +2
        {0, 0, 12},
        {-43200, 0, 0},
        {43200, 0, 24},
        {46800, 1, 24},
        {-46800, -1, 0},          // summer "none" counts -1 h
        {46800, 0, std::nullopt}, // +13 without summer time: beyond the items
        {19800, 0, std::nullopt}, // India, +5 h 30
        {3601, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoneItemGiving(c.offsetSeconds, c.summerIndex), c.zoneItem)
            << c.offsetSeconds << " s, summer " << c.summerIndex;
}

} // namespace
