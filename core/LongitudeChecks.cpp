#include "LongitudeChecks.h"

#include "Angles.h"
#include "ObserverChoices.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr double kDegreesPerZoneHour = 15.0;
// A typed number longer than this gets no worked example: nobody means it, and its
// value would not fit the arithmetic.
constexpr std::size_t kLongestHintDigits = 6;

// A zone as the observer reads it: "+1", "−7" (a true minus), "0".
std::string ZoneText(std::int32_t zoneHours)
{
    const std::string sign = zoneHours > 0 ? "+" : zoneHours < 0 ? "−" : "";
    return sign + std::to_string(zoneHours < 0 ? -zoneHours : zoneHours);
}

// A zone's meridian, whole degrees: "105° ouest", "15° est", "180°", "0°".
std::string MeridianText(double eastDegrees)
{
    const long degrees = std::lround(std::fabs(eastDegrees));
    if (degrees == 0 || degrees == 180)
        return std::to_string(degrees) + "°";
    return std::to_string(degrees) + "° " + (eastDegrees > 0 ? "est" : "ouest");
}

} // namespace

TLongitudeCheck CheckLongitude(double chosenEastDegrees, std::optional<double> gpsEastDegrees, std::int32_t zoneHours)
{
    TLongitudeCheck check;
    const double chosen = WrapSignedDegrees(chosenEastDegrees);
    if (gpsEastDegrees) {
        if (std::fabs(WrapSignedDegrees(chosen - *gpsEastDegrees)) > kGpsLongitudeToleranceDegrees) {
            check.on = true;
            check.againstGps = true;
            check.tooltip = "longitude choisie : " + LongitudeText(chosen) + "\nlongitude du GPS : "
                            + LongitudeText(*gpsEastDegrees) + "\nCtrl+G : prendre la longitude du GPS";
        }
        return check;
    }
    const double meridian = WrapSignedDegrees(kDegreesPerZoneHour * zoneHours);
    const bool far = std::fabs(WrapSignedDegrees(chosen - meridian)) > kZoneMeridianReachDegrees;
    const bool mirroredNear = std::fabs(WrapSignedDegrees(-chosen - meridian)) <= kZoneMeridianReachDegrees;
    if (far && mirroredNear) {
        check.on = true;
        check.tooltip = LongitudeText(chosen) + ", loin du fuseau " + ZoneText(zoneHours) + " ("
                        + MeridianText(meridian) + ") : est et ouest inversés ?";
    }
    return check;
}

TLongitudeChoice LongitudeChoiceOf(double eastDegrees)
{
    const double wrapped = WrapSignedDegrees(eastDegrees);
    const auto totalMinutes = static_cast<std::int32_t>(std::lround(std::fabs(wrapped) * 60.0));
    return TLongitudeChoice{totalMinutes / 60, totalMinutes % 60, wrapped < 0 && totalMinutes != 0 ? 1 : 0};
}

std::string LongitudeText(double eastDegrees)
{
    const TLongitudeChoice choice = LongitudeChoiceOf(eastDegrees);
    return std::to_string(choice.degrees) + "° " + (choice.minutes < 10 ? "0" : "") + std::to_string(choice.minutes)
           + "′ " + (choice.eastWestIndex == 0 ? "est" : "ouest");
}

namespace {

// How a text the rule refused should have been typed, when that can be told: a
// decimal number of degrees is degrees and minutes (2.35 -> 2° 21′), a decimal number
// of minutes is whole minutes, a sign is the east/west choice beside the boxes.
std::string TypingHint(std::string_view typed, bool degrees)
{
    std::string_view rest = typed;
    const bool minus = !rest.empty() && rest.front() == '-';
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+'))
        rest.remove_prefix(1);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t wholeDigits = 0;
    while (wholeDigits < rest.size() && isDigit(rest[wholeDigits]))
        ++wholeDigits;
    const std::string_view whole = rest.substr(0, wholeDigits);
    std::string_view fraction;
    bool plain = wholeDigits > 0 && wholeDigits <= kLongestHintDigits;
    if (plain && wholeDigits < rest.size()) {
        fraction = rest.substr(wholeDigits + 1);
        plain = (rest[wholeDigits] == '.' || rest[wholeDigits] == ',') && !fraction.empty()
                && fraction.size() <= kLongestHintDigits && std::all_of(fraction.begin(), fraction.end(), isDigit);
    }
    const std::string generic =
        degrees ? "tapez un nombre entier de degrés, de 0 à 180" : "tapez un nombre entier de minutes, de 0 à 59";
    if (!plain)
        return generic;
    if (fraction.empty())
        return "tapez " + std::string(whole) + " et choisissez " + (minus ? "ouest" : "est") + " à côté";
    // Whole numbers from the digits, in no locale; the fraction rounded to the nearest
    // minute, a half upwards.
    long long wholeValue = 0;
    long long fractionValue = 0;
    std::from_chars(whole.data(), whole.data() + whole.size(), wholeValue);
    std::from_chars(fraction.data(), fraction.data() + fraction.size(), fractionValue);
    long long scale = 1;
    for (std::size_t i = 0; i < fraction.size(); ++i)
        scale *= 10;
    const std::string side = minus ? " ouest" : "";
    // The decimal number as a French reader writes it, with the sign typed.
    const std::string decimal = (minus ? "-" : "") + std::string(whole) + "," + std::string(fraction);
    if (!degrees)
        return "tapez des minutes entières : " + std::to_string(wholeValue + (2 * fractionValue >= scale ? 1 : 0)) + "′"
               + side + " pour " + decimal + "′";
    const long long totalMinutes = wholeValue * 60 + (fractionValue * 120 + scale) / (2 * scale);
    return "tapez degrés et minutes séparément : " + std::to_string(totalMinutes / 60) + "° "
           + std::to_string(totalMinutes % 60) + "′" + side + " pour " + decimal + "°";
}

} // namespace

std::string ReplacedTextTooltip(std::string_view typed, std::int32_t read, bool degrees)
{
    std::string tooltip =
        "« " + std::string(typed) + " » lu " + std::to_string(read) + " ; " + TypingHint(typed, degrees);
    if (const std::optional<std::string> outOfRange = OutOfRangeTooltip(read, degrees))
        tooltip += "\n" + *outOfRange;
    return tooltip;
}

bool ContinuesReplacement(std::string_view text)
{
    constexpr std::string_view kZero = kEditReplacementText;
    return text.size() >= kZero.size()
           && (text.substr(0, kZero.size()) == kZero || text.substr(text.size() - kZero.size()) == kZero);
}

std::string TypedSinceReplacement(std::string_view quoted, std::string_view text)
{
    constexpr std::string_view kZero = kEditReplacementText;
    if (text.substr(0, kZero.size()) == kZero)
        return std::string(quoted) + std::string(text.substr(kZero.size()));
    if (text.size() >= kZero.size() && text.substr(text.size() - kZero.size()) == kZero)
        return std::string(text.substr(0, text.size() - kZero.size())) + std::string(quoted);
    return std::string(text);
}

std::optional<std::string> OutOfRangeTooltip(std::int32_t value, bool degrees)
{
    const std::int32_t top = degrees ? 180 : 59;
    if (value >= 0 && value <= top)
        return std::nullopt;
    return "« " + std::to_string(value) + " » est hors de la plage : " + (degrees ? "les degrés" : "les minutes")
           + " vont de 0 à " + std::to_string(top) + ".";
}

std::optional<TWarning> LongitudeWarning(const TLongitudeCheck& check)
{
    if (!check.on)
        return std::nullopt;
    if (check.againstGps)
        return TWarning{TWarningKind::GpsLongitude, "longitude contredite par le GPS", check.tooltip, true, true};
    return TWarning{TWarningKind::EastWest, "est et ouest inversés ?", check.tooltip, true, false};
}

TWarning ReplacedTextWarning(std::string_view typed, std::int32_t read, bool degrees)
{
    return TWarning{TWarningKind::Longitude, "longitude : case remise à 0", ReplacedTextTooltip(typed, read, degrees),
                    true, false};
}

std::optional<TWarning> OutOfRangeWarning(std::int32_t value, bool degrees)
{
    std::optional<std::string> tooltip = OutOfRangeTooltip(value, degrees);
    if (!tooltip)
        return std::nullopt;
    return TWarning{TWarningKind::Longitude, "longitude hors plage", std::move(*tooltip), true, false};
}
