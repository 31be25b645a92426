// The rules by which the window's controls hold the observer's choices, which the
// companion tool follows too.

#include "ObserverChoices.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(ObserverChoices, ZoneItemsRunFromMinusTwelveToPlusTwelveAroundUtc)
{
    ASSERT_EQ(kZoneItems.size(), 25u);
    EXPECT_EQ(kZoneItems[kUtcZoneItem], "+0");
    struct Case {
        std::int32_t item;
        std::int32_t offset;
    };
    const Case cases[] = {
        {0, -12},
        {12, 0},
        {13, 1},
        {24, 12},
        {-1, -13},               // nothing selected computes as -13 h
        {INT_MIN, INT_MAX - 11}, // a settings file's extreme wraps, never overflows
        {INT_MAX, INT_MAX - 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZoneOffsetOfItem(c.item), c.offset) << "item " << c.item;
        EXPECT_EQ(ZoneItemOfOffset(c.offset), c.item) << "offset " << c.offset;
    }
}

TEST(ObserverChoices, TypedTextSelectsOnlyAnEqualItem)
{
    struct Case {
        std::string_view text;
        std::int32_t item;
    };
    const Case cases[] = {{"+1", 13}, {"-12", 0}, {"+12", 24}, {"1", -1}, {"+01", -1}, {" +1", -1}, {"", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(ItemOfText(kZoneItems, c.text), c.item) << "'" << c.text << "'";
    EXPECT_EQ(ItemOfText(kEastWestItems, "ouest"), 1);
    EXPECT_EQ(ItemOfText(kEastWestItems, "Ouest"), -1); // case counts
}

TEST(ObserverChoices, SettingASelectorFollowsItsRule)
{
    struct Case {
        std::int32_t current, requested, selected;
    };
    const Case cases[] = {
        {0, 1, 1},  {1, 1, 1},                      // an item; the same item changes nothing
        {1, -1, 1}, {-1, -1, -1},                   // -1 leaves the selection as it was
        {1, 2, -1}, {1, -7, -1},  {0, INT_MIN, -1}, // outside the items: none
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectorIndexAfterSetting(c.current, c.requested, 2), c.selected)
            << c.current << " <- " << c.requested;
}

TEST(ObserverChoices, TheEastWestGroupClampsItsIndex)
{
    struct Case {
        std::int32_t requested, checked;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {7, 1}, {INT_MAX, 1}, {-1, -1}, {-3, -1}, {INT_MIN, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(RadioIndexAfterSetting(c.requested, 2), c.checked) << c.requested;
}

TEST(ObserverChoices, AnEditKeepsWhatParsesAndZeroOtherwise)
{
    struct Case {
        std::string_view text;
        std::int32_t value;
        bool replaced;
        std::int32_t ends;
    };
    const Case cases[] = {
        {"45", 45, false, 45}, {"  5", 5, false, 5}, {"$1F", 31, false, 31}, {"-179", -179, false, -179},
        {"12a", 12, true, 0}, // the partial value first, then "0" replaces the text
        {"", 0, true, 0},      {"-", 0, true, 0},    {"5 ", 5, true, 0},     {"9999999999", 999999999, true, 0},
    };
    for (const Case& c : cases) {
        const TEditRule rule = ApplyEditRule(c.text);
        EXPECT_EQ(rule.value, c.value) << "'" << c.text << "'";
        EXPECT_EQ(rule.replaceByZero, c.replaced) << "'" << c.text << "'";
        EXPECT_EQ(EditValue(c.text), c.ends) << "'" << c.text << "'";
    }
}

// What the clock opens on after a settings read, as both programs take it: the
// window sets its controls to ChoicesAfterLoad, the tool computes with the inputs.
TEST(ObserverChoices, AfterALoadTheControlsHoldWhatTheLinesSay)
{
    struct Case {
        const char* name;
        TChoicesRead read;
        TObserverChoices set;
        TObserverInputs inputs;
    };
    const Case cases[] = {
        {"no file", {}, {0, 0, "", "", 0}, {0, 0, 0, 0, 0}},
        {"worked example", {13, 0, "2", "20", 0}, {13, 0, "2", "20", 0}, {13, 0, 2, 20, 0}},
        // -1 leaves the zone as created (none) and the summer selector on "+0".
        {"nothing selected", {-1, -1, "", "12a", -1}, {-1, -1, "", "12a", -1}, {-1, 0, 0, 0, -1}},
        // Items beyond the lists select nothing.
        {"out of range", {30, 5, "$1F", "7", 1}, {30, 5, "$1F", "7", 1}, {-1, -1, 31, 7, 1}},
        // The east/west group brings any index into -1 .. 1, as the window's does.
        {"side beyond the items", {13, 0, "2", "20", 7}, {13, 0, "2", "20", 7}, {13, 0, 2, 20, 1}},
        // A load stopped at line 5: the side stays "est".
        {"stopped at line 5", {24, 1, "179", "59", std::nullopt}, {24, 1, "179", "59", 0}, {24, 1, 179, 59, 0}},
        // Stopped after line 2 (a read error): the edits stay empty.
        {"stopped at line 3", {12, 1, std::nullopt, std::nullopt, std::nullopt}, {12, 1, "", "", 0}, {12, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const TObserverChoices set = ChoicesAfterLoad(c.read);
        EXPECT_EQ(set, c.set) << c.name;
        EXPECT_EQ(InputsAfterSetting(set), c.inputs) << c.name;
    }
}

} // namespace
