// The guard against a time zone or summer-time choice that is not the computer's.

#include "ZoneGuard.h"

#include <gtest/gtest.h>

namespace {

// Offsets are in seconds, while the chosen items count whole hours.
constexpr std::int32_t kHour = 3600;

// The choice amounts to (zoneIndex - 12) + summerIndex hours, and the guard comes on when that
// differs from the computer's total offset. How the total splits between zone and summer time does
// not matter here.
TEST(ZoneGuard, ShowsWheneverTheChoiceIsNotTheComputersOffset)
{
    struct Case {
        const char* name;
        // The first value is the total offset with summer time already in it, the second the part
        // that is summer time: Paris in summer is {2 h, 1 h}, not {1 h, 1 h}.
        TZoneOffsets computer; // s
        // Zone items 0 to 24 stand for -12 to +12, so 12 is UTC. An index of -1 means no item is
        // selected, yet it still enters the sum as -1.
        std::int32_t zoneIndex, summerIndex;
        bool on;
    };
    // New York in summer: 7 - 12 + 1 = -4, which equals the computer's offset, so the guard stays
    // off. Kiribati: 24 - 12 + 1 = 13, one hour short of 14, so it comes on.
    const Case cases[] = {
        {"Paris in winter, +1", {kHour, 0}, 13, 0, false},
        {"Paris in summer, +1 with summer time", {2 * kHour, kHour}, 13, 1, false},
        {"Paris in summer, +2 without", {2 * kHour, kHour}, 14, 0, false}, // the same offset: the computation is right
        {"summer time forgotten", {2 * kHour, kHour}, 13, 0, true},
        {"summer time in winter", {kHour, 0}, 13, 1, true},
        {"zone +2 in a Paris winter", {kHour, 0}, 14, 0, true},
        {"UTC", {0, 0}, 12, 0, false},
        {"New York in summer", {-4 * kHour, kHour}, 7, 1, false},
        {"a typed zone that matches no item", {kHour, 0}, -1, 0, true}, // computes as -13 h
        {"no summer item", {kHour, 0}, 14, -1, false},                  // +2 - 1 h: what the computer says
        {"India, the closest choice", {5 * kHour + 1800, 0}, 17, 0, true},
        {"Tonga +13: zone +12 with summer time", {13 * kHour, 0}, 24, 1, false},
        {"Kiribati +14", {14 * kHour, 0}, 24, 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckZoneChoice(c.computer, c.zoneIndex, c.summerIndex).on, c.on) << c.name;
}

// The proposal follows the zone's own rules on that date: its offset and the part
// of it that is summer time, as the computer's time-zone data gives them.
TEST(ZoneGuard, ProposesTheChoiceTheZonesOwnRulesGive)
{
    struct Case {
        const char* name;
        TZoneOffsets computer;
        std::int32_t zoneIndex, summerIndex;
        // One whole line of the tooltip, without its line breaks.
        const char* proposal;
    };
    // The proposed zone is the total less the summer part: Denver in July gives -6 - 1 = -7, with
    // +1 of summer time. Two cases depart from this. Dublin's negative summer part is dropped, so
    // the zone is +0 and not +1. Tonga's +13 has no zone item, so the missing hour moves into
    // summer time.
    const Case cases[] = {
        {"Denver in December, -7 with summer time chosen",
         {-7 * kHour, 0},
         5,
         1,
         "Le fuseau -7 et l'heure d'été +0 conviendraient."},
        {"Denver in July, -7 without summer time",
         {-6 * kHour, kHour},
         5,
         0,
         "Le fuseau -7 et l'heure d'été +1 conviendraient."},
        {"Denver in July, -6 with summer time",
         {-6 * kHour, kHour},
         6,
         1,
         "Le fuseau -7 et l'heure d'été +1 conviendraient."},
        {"Paris in summer, summer time forgotten",
         {2 * kHour, kHour},
         13,
         0,
         "Le fuseau +1 et l'heure d'été +1 conviendraient."},
        {"Paris in summer, zone wrong", {2 * kHour, kHour}, 12, 1, "Le fuseau +1 et l'heure d'été +1 conviendraient."},
        {"Dublin in winter: -1 h of summer time is none",
         {0, -kHour},
         13,
         0,
         "Le fuseau +0 et l'heure d'été +0 conviendraient."},
        {"Tonga +13 all year: no zone item, +12 with summer time gives it",
         {13 * kHour, 0},
         24,
         0,
         "Le fuseau +12 et l'heure d'été +1 conviendraient."},
        {"nothing chosen", {kHour, 0}, -1, -1, "Le fuseau +1 et l'heure d'été +0 conviendraient."},
    };
    for (const Case& c : cases) {
        const TZoneGuard guard = CheckZoneChoice(c.computer, c.zoneIndex, c.summerIndex);
        EXPECT_TRUE(guard.on) << c.name;
        // The line breaks on both sides make this match a complete line with others before and
        // after it, so a longer sentence containing the proposal would not pass.
        EXPECT_NE(guard.tooltip.find(std::string("\n") + c.proposal + "\n"), std::string::npos) << c.name << "\n"
                                                                                                << guard.tooltip;
    }
}

TEST(ZoneGuard, SaysBothOffsetsAndTheConsequenceInFrench)
{
    // A shift of exactly one hour is written out in words; other shifts are given in figures, as
    // in the last check of this test.
    EXPECT_EQ(CheckZoneChoice({2 * kHour, kHour}, 13, 0).tooltip,
              "Fuseau horaire et heure d'été choisis : UTC+1 h.\n"
              "Heure de l'ordinateur : UTC+2 h.\n"
              "Le fuseau +1 et l'heure d'été +1 conviendraient.\n"
              "Le temps universel, le jour julien et le temps sidéral sont décalés d'une heure.");
    // A matching choice leaves the tooltip empty, not just the guard off.
    EXPECT_EQ(CheckZoneChoice({kHour, 0}, 13, 0).tooltip, "");
    // With nothing selected in either list the sum is -1 - 12 - 1 = -14 h, and from there to +1 h
    // makes the 15 h of the last line.
    EXPECT_EQ(CheckZoneChoice({kHour, 0}, -1, -1).tooltip,
              "Fuseau horaire et heure d'été choisis : UTC-14 h.\n"
              "Heure de l'ordinateur : UTC+1 h.\n"
              "Le fuseau +1 et l'heure d'été +0 conviendraient.\n"
              "Le temps universel, le jour julien et le temps sidéral sont décalés de 15 h.");
}

// The tooltip carries two different errors: the third line gives what remains after taking the
// closest choice, the last line how far the present choice is off. For Nepal these are 15 min,
// from +6 to +5 h 45, and 18 h 45 min, from -13 to +5 h 45.
TEST(ZoneGuard, WhereNoChoiceMatchesItNamesTheClosestAndTheErrorLeft)
{
    struct Case {
        const char* name;
        // The computer's total offset in seconds; the loop passes 0 as its summer part.
        std::int32_t system;
        std::int32_t zoneIndex, summerIndex;
        std::string tooltip;
    };
    // On a tie the lower offset is named: India's +5 h 30 lies 30 min from both +5 and +6 and gets
    // +5, and Newfoundland's -3 h 30 gets -4, not -3. Beyond the last zone item, summer time
    // supplies one more hour, so Chatham and Kiribati get +12 with +1 although their summer part
    // is 0.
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
        EXPECT_EQ(CheckZoneChoice({c.system, 0}, c.zoneIndex, c.summerIndex).tooltip, c.tooltip) << c.name;
}

// This is the sum worked backwards: take the summer hours off the offset, then look for the zone
// item equal to the rest.
TEST(ZoneGuard, TheZoneThatGivesAnOffsetExactly)
{
    struct Case {
        std::int32_t offsetSeconds;
        std::int32_t summerIndex;
        // Empty when the remaining offset is not a whole hour or lies outside -12 to +12.
        std::optional<std::int32_t> zoneItem;
    };
    // 7200 s with summer index 1 leaves 3600 s, or +1, which is item 1 + 12 = 13. With index -1 an
    // hour is added back: -46800 + 3600 = -43200 s, or -12, item 0. Nothing is rounded, so 3601 s
    // has no item.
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
