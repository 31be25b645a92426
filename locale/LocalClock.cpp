#include "LocalClock.h"

#include <QDateTime>

TClockReading ReadLocalClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return TClockReading{date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

std::optional<TZoneOffsets> ZoneOffsetsAt(const QTimeZone& zone, const TClockReading& reading)
{
    // The wall-clock reading written as if it were UTC; the instant it stands for is
    // that minus the zone's offset. Every offset the zone takes within a day either
    // side is a candidate; a candidate is right when the zone has that offset at the
    // instant it gives. None: the reading falls in a gap. Two: a repeated hour, of
    // which the first occurrence has the larger offset.
    const QDateTime wall(QDate(reading.year, reading.month, reading.day),
                         QTime(reading.hour, reading.minute, reading.second), Qt::UTC);
    QList<int> candidates = {zone.offsetFromUtc(wall.addDays(-1)), zone.offsetFromUtc(wall.addDays(1))};
    for (const QTimeZone::OffsetData& transition : zone.transitions(wall.addDays(-2), wall.addDays(2)))
        candidates.append(transition.offsetFromUtc);
    std::optional<TZoneOffsets> found;
    for (const int offset : candidates) {
        const QDateTime instant = wall.addSecs(-offset);
        if (zone.offsetFromUtc(instant) != offset)
            continue;
        if (!found || offset > found->utcOffsetSeconds)
            found = TZoneOffsets{offset, zone.daylightTimeOffset(instant)};
    }
    return found;
}

TZoneOffsets LocalZoneOffsetsNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return TZoneOffsets{now.offsetFromUtc(), zone.daylightTimeOffset(now)};
}

std::optional<std::string> ZoneDataProblem(const TClockReading& reading)
{
    if (reading.year >= kFirstZoneDataYear)
        return std::nullopt;
    return "« auto » ne vaut qu'à partir de " + std::to_string(kFirstZoneDataYear)
           + " : avant, les données de fuseau horaire du système ne disent rien de l'heure locale (année "
           + std::to_string(reading.year) + ")";
}
