#include "ObserverChoices.h"

#include "IntegerText.h"
#include "Wrap32.h"

#include <algorithm>

std::int32_t ZoneOffsetOfItem(std::int32_t zoneIndex)
{
    return WrapSub(zoneIndex, kUtcZoneItem);
}

std::int32_t ZoneItemOfOffset(std::int32_t zoneOffset)
{
    return WrapAdd(zoneOffset, kUtcZoneItem);
}

std::int32_t ItemOfText(std::span<const std::string_view> items, std::string_view text)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == text)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t SelectorIndexAfterSetting(std::int32_t current, std::int32_t requested, std::int32_t itemCount)
{
    if (requested == current || requested == -1)
        return current;
    return (requested >= 0 && requested < itemCount) ? requested : -1;
}

std::int32_t RadioIndexAfterSetting(std::int32_t requested, std::int32_t itemCount)
{
    return std::clamp(requested, -1, itemCount - 1);
}

TEditRule ApplyEditRule(std::string_view text)
{
    const TParseResult parsed = ParseIntLoose(text);
    return TEditRule{parsed.value, !parsed.ok()};
}

std::int32_t EditValue(std::string_view text)
{
    const TEditRule rule = ApplyEditRule(text);
    return rule.replaceByZero ? ApplyEditRule(kEditReplacementText).value : rule.value;
}

TObserverChoices ChoicesAfterLoad(const TChoicesRead& read)
{
    TObserverChoices set;
    set.zoneIndex = read.zoneIndex.value_or(0); // item 0 is "-12"
    set.summerIndex = read.summerIndex.value_or(kSummerIndexAtCreation);
    set.degreesText = read.degreesText.value_or(std::string());
    set.minutesText = read.minutesText.value_or(std::string());
    set.eastWestIndex = read.eastWestIndex.value_or(kEastWestIndexAtCreation);
    return set;
}

TObserverInputs InputsAfterSetting(const TObserverChoices& set)
{
    TObserverInputs inputs;
    inputs.zoneIndex =
        SelectorIndexAfterSetting(kZoneIndexAtCreation, set.zoneIndex, static_cast<std::int32_t>(kZoneItems.size()));
    inputs.summerIndex = SelectorIndexAfterSetting(kSummerIndexAtCreation, set.summerIndex,
                                                   static_cast<std::int32_t>(kSummerItems.size()));
    inputs.degrees = EditValue(set.degreesText);
    inputs.minutes = EditValue(set.minutesText);
    inputs.eastWestIndex = RadioIndexAfterSetting(set.eastWestIndex, static_cast<std::int32_t>(kEastWestItems.size()));
    return inputs;
}
