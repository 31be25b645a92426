#include "LongitudeChecks.h"

#include "ObserverChoices.h"

#include <cmath>

namespace {

constexpr double kDegreesPerZoneHour = 15.0;

// Into -180..+180.
double Wrapped(double degrees)
{
    return std::remainder(degrees, 360.0);
}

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
    const double chosen = Wrapped(chosenEastDegrees);
    if (gpsEastDegrees) {
        if (std::fabs(Wrapped(chosen - *gpsEastDegrees)) > kGpsLongitudeToleranceDegrees) {
            check.on = true;
            check.againstGps = true;
            check.tooltip = "longitude choisie : " + LongitudeText(chosen) + "\nlongitude du GPS : "
                            + LongitudeText(*gpsEastDegrees) + "\nCtrl+G : prendre la longitude du GPS";
        }
        return check;
    }
    const double meridian = Wrapped(kDegreesPerZoneHour * zoneHours);
    const bool far = std::fabs(Wrapped(chosen - meridian)) > kZoneMeridianReachDegrees;
    const bool mirroredNear = std::fabs(Wrapped(-chosen - meridian)) <= kZoneMeridianReachDegrees;
    if (far && mirroredNear) {
        check.on = true;
        check.tooltip = LongitudeText(chosen) + ", loin du fuseau " + ZoneText(zoneHours) + " ("
                        + MeridianText(meridian) + ") : est et ouest inversés ?";
    }
    return check;
}

TLongitudeChoice LongitudeChoiceOf(double eastDegrees)
{
    const double wrapped = Wrapped(eastDegrees);
    const auto totalMinutes = static_cast<std::int32_t>(std::lround(std::fabs(wrapped) * 60.0));
    return TLongitudeChoice{totalMinutes / 60, totalMinutes % 60, wrapped < 0 && totalMinutes != 0 ? 1 : 0};
}

std::string LongitudeText(double eastDegrees)
{
    const TLongitudeChoice choice = LongitudeChoiceOf(eastDegrees);
    return std::to_string(choice.degrees) + "° " + (choice.minutes < 10 ? "0" : "") + std::to_string(choice.minutes)
           + "′ " + (choice.eastWestIndex == 0 ? "est" : "ouest");
}

std::string ReplacedTextTooltip(std::string_view replaced)
{
    return "« " + std::string(replaced)
           + " » n'est pas un nombre entier : la case a été remise à 0 ; les degrés et les minutes se tapent chacun "
             "dans sa case.";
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

TWarning ReplacedTextWarning(std::string_view replaced)
{
    return TWarning{TWarningKind::Longitude, "longitude : case remise à 0", ReplacedTextTooltip(replaced), true, false};
}

std::optional<TWarning> OutOfRangeWarning(std::int32_t value, bool degrees)
{
    std::optional<std::string> tooltip = OutOfRangeTooltip(value, degrees);
    if (!tooltip)
        return std::nullopt;
    return TWarning{TWarningKind::Longitude, "longitude hors plage", std::move(*tooltip), true, false};
}
