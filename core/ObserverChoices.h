#pragma once

// The observer's choices and the rules by which the window's controls hold them: the
// items of the three selectors, what a zone item means, what setting a selector or
// the east/west group to an index does, and what a longitude edit keeps of a text.
// The window's controls and the companion tool both follow these rules, so that the
// tool prints exactly what the window would show.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The observer's choices as one tick sees them (selector item indices, -1 = none).
struct TObserverInputs {
    std::int32_t zoneIndex = 0;     // item of the zone selector, see ZoneOffsetOfItem
    std::int32_t summerIndex = 0;   // summer-time offset in hours (0 or 1)
    std::int32_t degrees = 0;       // longitude, whole degrees, unbounded
    std::int32_t minutes = 0;       // longitude, arc minutes, unbounded
    std::int32_t eastWestIndex = 0; // 0 east, any other value west

    bool operator==(const TObserverInputs&) const = default;
};

// Zone selector: item i stands for the offset from UTC of i - 12 hours, "-12" .. "+12".
inline constexpr std::array<std::string_view, 25> kZoneItems = {
    "-12", "-11", "-10", "-9", "-8", "-7", "-6", "-5", "-4", "-3",  "-2",  "-1", "+0",
    "+1",  "+2",  "+3",  "+4", "+5", "+6", "+7", "+8", "+9", "+10", "+11", "+12"};
// Summer-time selector: the item index is the offset in hours.
inline constexpr std::array<std::string_view, 2> kSummerItems = {"+0", "+1"};
// East/west group: 0 east, 1 west.
inline constexpr std::array<std::string_view, 2> kEastWestItems = {"est", "ouest"};

// Item index of the zone "+0" (UTC): item i is i - kUtcZoneItem hours from UTC.
inline constexpr std::int32_t kUtcZoneItem = 12;

// Zone offset in hours of a zone item, and back. On the 32-bit pattern, so that any
// value a settings file holds maps both ways without overflow (item -1, nothing
// selected, is an offset of -13 h).
std::int32_t ZoneOffsetOfItem(std::int32_t zoneIndex);
std::int32_t ZoneItemOfOffset(std::int32_t zoneOffset);

// Item of a selector whose text is exactly `text` (case-sensitive), -1 when none: a
// typed text selects an item only when it is that item's text.
std::int32_t ItemOfText(std::span<const std::string_view> items, std::string_view text);

// The selected item of a selector after the program sets it to `requested`: the same
// index or -1 changes nothing (an editable selector already shows none whenever its
// text matches no item), an index outside the items selects none.
std::int32_t SelectorIndexAfterSetting(std::int32_t current, std::int32_t requested, std::int32_t itemCount);

// The checked item of the east/west group after the program sets it to `requested`:
// brought into -1 .. itemCount - 1 (-1 checks none).
std::int32_t RadioIndexAfterSetting(std::int32_t requested, std::int32_t itemCount);

// What a longitude edit does with a new text: it keeps the parsed value (the partial
// value when the text does not parse) and replaces an invalid text by "0", whose own
// change then sets the value to 0.
struct TEditRule {
    std::int32_t value = 0;
    bool replaceByZero = false;
};
inline constexpr std::string_view kEditReplacementText = "0";
TEditRule ApplyEditRule(std::string_view text);

// The value an edit ends with once `text` has reached it: the text's value when it
// parses, else 0.
std::int32_t EditValue(std::string_view text);

// The controls as the window creates them, before the settings file is read: the
// zone selector with no item selected (its text "-12"), the summer one on "+0", the
// longitude edits empty, "est" checked.
inline constexpr std::int32_t kZoneIndexAtCreation = -1;
inline constexpr std::int32_t kSummerIndexAtCreation = 0;
inline constexpr std::int32_t kEastWestIndexAtCreation = 0;

// The five choices as the observer sets the controls, and as the settings file keeps
// them: the selectors' items (-1 none), the edits' texts as typed, the east/west item.
struct TObserverChoices {
    std::int32_t zoneIndex = 0;
    std::int32_t summerIndex = 0;
    std::string degreesText;
    std::string minutesText;
    std::int32_t eastWestIndex = 0;

    bool operator==(const TObserverChoices&) const = default;
};

// What a read of the settings file gave, line by line: a field is set when its line
// was read (a read stopped by an error has set the lines before that one).
struct TChoicesRead {
    std::optional<std::int32_t> zoneIndex;     // line 1: the zone selector's item
    std::optional<std::int32_t> summerIndex;   // line 2: the summer selector's item
    std::optional<std::string> degreesText;    // line 3: degrees edit text
    std::optional<std::string> minutesText;    // line 4: minutes edit text
    std::optional<std::int32_t> eastWestIndex; // line 5: east/west item, brought into -1..1
};

// What the window sets its controls to once created, from what the settings file
// read (nothing read: no file, or one that could not be opened). A line not read
// leaves its control as created, except the zone, which is set to "-12" then: the
// clock opens on zone "-12", summer "+0", 0 deg 0' east without a file.
TObserverChoices ChoicesAfterLoad(const TChoicesRead& read);

// The choices a tick then reads: `set` applied to the controls as created, by the
// controls' own rules (SelectorIndexAfterSetting, EditValue, RadioIndexAfterSetting).
TObserverInputs InputsAfterSetting(const TObserverChoices& set);
