#include "ZoneGuard.h"

#include "IntegerText.h"
#include "ObserverChoices.h"

#include <cstdlib>

namespace {

constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kSecondsPerMinute = 60;

// "1 h", "30 min", "1 h 30 min".
std::string DurationText(std::int64_t seconds)
{
    const std::int64_t minutes = std::llabs(seconds) / kSecondsPerMinute;
    if (minutes % 60 == 0)
        return std::to_string(minutes / 60) + " h";
    if (minutes < 60)
        return std::to_string(minutes) + " min";
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

std::int64_t ChoiceOffsetSeconds(std::int32_t zoneIndex, std::int32_t summerIndex)
{
    return (static_cast<std::int64_t>(ZoneOffsetOfItem(zoneIndex)) + summerIndex) * kSecondsPerHour;
}

struct TClosest {
    std::int32_t zoneIndex = 0;
    std::int32_t summerIndex = 0;
    std::int64_t errorSeconds = 0;
};

// The choice whose offset comes closest to the computer's; on a tie, the one without
// summer time, then the westernmost.
TClosest ClosestChoice(std::int64_t systemOffsetSeconds)
{
    TClosest best;
    bool found = false;
    for (std::int32_t summer = 0; summer < static_cast<std::int32_t>(kSummerItems.size()); ++summer)
        for (std::int32_t zone = 0; zone < static_cast<std::int32_t>(kZoneItems.size()); ++zone) {
            const std::int64_t error = std::llabs(ChoiceOffsetSeconds(zone, summer) - systemOffsetSeconds);
            if (!found || error < best.errorSeconds) {
                best = TClosest{zone, summer, error};
                found = true;
            }
        }
    return best;
}

} // namespace

std::string UtcOffsetText(std::int64_t offsetSeconds)
{
    const std::int64_t magnitude = std::llabs(offsetSeconds) / kSecondsPerMinute;
    std::string text = offsetSeconds < 0 ? "UTC-" : "UTC+";
    text += std::to_string(magnitude / 60) + " h";
    if (magnitude % 60 != 0)
        text += " " + std::string(magnitude % 60 < 10 ? "0" : "") + std::to_string(magnitude % 60);
    return text;
}

TZoneChoice ZoneChoiceOf(std::int32_t utcOffsetSeconds, std::int32_t summerSeconds)
{
    const std::int32_t summer = summerSeconds == kSecondsPerHour ? 1 : 0;
    const std::int64_t rest = static_cast<std::int64_t>(utcOffsetSeconds) - summer * kSecondsPerHour;
    const std::int64_t zoneItem = rest / kSecondsPerHour + kUtcZoneItem;
    if (rest % kSecondsPerHour == 0 && zoneItem >= 0 && zoneItem < static_cast<std::int64_t>(kZoneItems.size()))
        return TZoneChoice{static_cast<std::int32_t>(zoneItem), summer, true};
    const TClosest closest = ClosestChoice(utcOffsetSeconds);
    return TZoneChoice{closest.zoneIndex, closest.summerIndex, false};
}

TZoneGuard CheckZoneChoice(const TZoneOffsets& computer, std::int32_t zoneIndex, std::int32_t summerIndex)
{
    const std::int64_t systemOffsetSeconds = computer.utcOffsetSeconds;
    const std::int64_t chosen = ChoiceOffsetSeconds(zoneIndex, summerIndex);
    if (chosen == systemOffsetSeconds)
        return {};

    TZoneGuard guard;
    guard.on = true;
    guard.tooltip = "Fuseau horaire et heure d'\xC3\xA9t\xC3\xA9 choisis : " + UtcOffsetText(chosen)
                    + ".\nHeure de l'ordinateur : " + UtcOffsetText(systemOffsetSeconds) + ".\n";
    // The zone's own split of its offset on that date, when a choice gives it; else
    // any choice that gives the offset (Tonga's +13 h: +12 with summer time).
    const TZoneChoice own = ZoneChoiceOf(computer.utcOffsetSeconds, computer.daylightSeconds);
    const TClosest closest = ClosestChoice(systemOffsetSeconds);
    if (own.exact || closest.errorSeconds == 0) {
        const std::int32_t zone = own.exact ? own.zoneIndex : closest.zoneIndex;
        const std::int32_t summer = own.exact ? own.summerIndex : closest.summerIndex;
        guard.tooltip += "Le fuseau " + std::string(kZoneItems[static_cast<std::size_t>(zone)]) + " et l'heure d'"
                         + "\xC3\xA9t\xC3\xA9 " + std::string(kSummerItems[static_cast<std::size_t>(summer)])
                         + " conviendraient.\n";
    } else {
        guard.tooltip +=
            "Aucun choix ne donne " + UtcOffsetText(systemOffsetSeconds) + " ; le plus proche est le fuseau "
            + std::string(kZoneItems[static_cast<std::size_t>(closest.zoneIndex)]) + " avec l'heure d'"
            + "\xC3\xA9t\xC3\xA9 " + std::string(kSummerItems[static_cast<std::size_t>(closest.summerIndex)])
            + ", qui laisse un \xC3\xA9" + "cart de " + DurationText(closest.errorSeconds) + ".\n";
    }
    const std::int64_t shift = std::llabs(chosen - systemOffsetSeconds);
    guard.tooltip += "Le temps universel, le jour julien et le temps sid\xC3\xA9ral sont d\xC3\xA9"
                     "cal\xC3\xA9s "
                     + (shift == kSecondsPerHour ? std::string("d'une heure") : "de " + DurationText(shift)) + ".";
    return guard;
}

std::optional<std::int32_t> ZoneItemGiving(std::int32_t offsetSeconds, std::int32_t summerIndex)
{
    for (std::int32_t zone = 0; zone < static_cast<std::int32_t>(kZoneItems.size()); ++zone)
        if (ChoiceOffsetSeconds(zone, summerIndex) == offsetSeconds)
            return zone;
    return std::nullopt;
}

std::optional<TWarning> ZoneGuardWarning(const TZoneGuard& guard)
{
    if (!guard.on)
        return std::nullopt;
    return TWarning{TWarningKind::ZoneGuard, "fuseau horaire ou heure d'été à revoir", guard.tooltip, true, true};
}
