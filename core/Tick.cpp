#include "Tick.h"

#include "JulianDay.h"
#include "SiderealTime.h"

TTickTexts ComputeTick(const TClockReading& reading, const TLocaleForms& forms, const TObserverInputs& inputs,
                       THourMinuteSecond* hourAngle)
{
    TClockFields fields = ReadClockFields(reading, forms);
    const std::int32_t universalHour = ComputeUniversalHour(fields.hour, inputs.zoneIndex, inputs.summerIndex);

    TTickTexts texts;
    texts.localTimeLine = LocalTimeLine(fields);
    texts.universalTimeLine = UniversalTimeLine(fields, universalHour);
    texts.dateLine = DateLine(fields);

    const Extended julianDay = ComputeJulianDay(fields, universalHour);
    texts.julianDayLine = FormatJulianDayLine(julianDay, forms.decimalSeparator);

    const THourMinuteSecond siderealTime = ComputeSiderealTime(julianDay, inputs, fields, universalHour);
    texts.siderealTime = FormatClockText(siderealTime);
    const THourMinuteSecond angle = ComputeHourAngle(siderealTime);
    texts.hourAngle = FormatClockText(angle);
    if (hourAngle != nullptr)
        *hourAngle = angle;
    return texts;
}
