#include "SkyTexts.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

namespace {

constexpr std::int64_t kTenthsPerDay = 864000; // tenths of a second in 24 h
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kMinutesPerDialTurn = 720; // the dial's 12 hours

// The value, in units of 1/`perHour` hour, rounded and brought into 0..`period`-1.
std::int64_t RoundedUnits(double hours, double perHour, std::int64_t period)
{
    std::int64_t units = std::llround(hours * perHour) % period;
    if (units < 0)
        units += period;
    return units;
}

std::string TwoDigits(std::int64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
    return text;
}

std::string HourMinuteSecond(std::int64_t seconds)
{
    return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60);
}

int Digit(char c)
{
    return (c >= '0' && c <= '9') ? c - '0' : -1;
}

} // namespace

std::string SiderealTimeText(double hours, std::string_view decimalSeparator)
{
    const std::int64_t tenths = RoundedUnits(hours, 36000.0, kTenthsPerDay);
    return HourMinuteSecond(tenths / 10) + std::string(decimalSeparator) + std::to_string(tenths % 10);
}

std::string HourAngleText(double hours)
{
    return HourMinuteSecond(RoundedUnits(hours, 3600.0, kSecondsPerDay));
}

std::string DialText(double dialHours)
{
    const std::int64_t minutes = RoundedUnits(dialHours, 60.0, kMinutesPerDialTurn);
    const std::int64_t hour = minutes / 60;
    return std::to_string(hour == 0 ? 12 : hour) + " h " + TwoDigits(minutes % 60);
}

std::string PolarDistanceText(double arcminutes, std::string_view decimalSeparator)
{
    const std::int64_t hundredths = std::llround(arcminutes * 100.0);
    const std::int64_t whole = hundredths / 100;
    return std::to_string(whole) + std::string(decimalSeparator) + TwoDigits(hundredths % 100) + "′";
}

std::string AltitudeText(double degrees, std::string_view decimalSeparator)
{
    const std::int64_t tenths = std::llround(degrees * 10.0);
    const std::int64_t magnitude = tenths < 0 ? -tenths : tenths;
    std::string text = (tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + std::string(decimalSeparator)
                       + std::to_string(magnitude % 10) + "°";
    if (degrees < 0.0)
        text += " (sous l'horizon)";
    else if (degrees < kRefractionReliableAltitudeDegrees)
        text += " (réfraction incertaine)";
    return text;
}

TSkyOfDateLines SkyOfDateLines(const std::optional<TSiderealTimes>& times, const std::optional<TPoleStarPlace>& star,
                               std::string_view decimalSeparator)
{
    TSkyOfDateLines lines;
    if (times) {
        lines.meanSiderealTime = "temps sidéral local moyen : " + SiderealTimeText(times->meanHours, decimalSeparator);
        lines.apparentSiderealTime =
            "temps sidéral local vrai : " + SiderealTimeText(times->apparentHours, decimalSeparator);
    }
    if (star) {
        lines.poleStar = std::string("étoile polaire : ") + (star->star ? star->star->name : "");
        lines.hourAngle = "angle horaire du jour : " + HourAngleText(star->hourAngleHours);
        lines.dial = "réticule : " + DialText(star->dialHours);
        lines.polarDistance = "distance polaire : " + PolarDistanceText(star->polarDistanceArcmin, decimalSeparator);
        if (star->refracted)
            lines.altitude = "hauteur : " + AltitudeText(star->altitudeDegrees, decimalSeparator);
    }
    return lines;
}

std::string JoinedLines(const TSkyOfDateLines& lines)
{
    // Every filled line starts with its label, so an empty one is a part not given.
    std::string text;
    for (const std::string* line : {&lines.meanSiderealTime, &lines.apparentSiderealTime, &lines.poleStar,
                                    &lines.hourAngle, &lines.dial, &lines.polarDistance, &lines.altitude}) {
        if (line->empty())
            continue;
        if (!text.empty())
            text += '\n';
        text += *line;
    }
    return text;
}

std::optional<double> HoursOfClockText(std::string_view text)
{
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return std::nullopt;
    int fields[3];
    for (int i = 0; i < 3; ++i) {
        const int tens = Digit(text[3 * i]);
        const int units = Digit(text[3 * i + 1]);
        if (tens < 0 || units < 0)
            return std::nullopt;
        fields[i] = tens * 10 + units;
    }
    if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59)
        return std::nullopt;
    return fields[0] + fields[1] / 60.0 + fields[2] / 3600.0;
}
