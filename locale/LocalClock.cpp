#include "LocalClock.h"

#include <QDateTime>

TClockReading ReadLocalClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return TClockReading{date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}
