#include "ClockFields.h"

#include "IntegerText.h"
#include "Wrap32.h"

TLocaleForms FrenchLocaleForms()
{
    TLocaleForms forms;
    forms.timeSeparator = ":";
    forms.leadingZeroHours = true;
    forms.twentyFourHour = true;
    forms.markerBeforeTime = false;
    forms.amText = "AM";
    forms.pmText = "PM";
    forms.shortDatePattern = "dd/MM/yyyy";
    forms.dateSeparator = "/";
    forms.decimalSeparator = ",";
    return forms;
}

TThreePieces CutInThree(std::string_view text, char separator)
{
    TThreePieces pieces;
    const std::size_t p = text.find(separator);
    std::string_view rest = text;
    if (p != std::string_view::npos) {
        pieces.first = text.substr(0, p);
        rest = text.substr(p + 1);
    }
    const std::size_t q = rest.find(separator);
    if (q != std::string_view::npos) {
        pieces.second = rest.substr(0, q);
        pieces.third = rest.substr(q + 1);
    } else {
        pieces.third = rest;
    }
    return pieces;
}

namespace {

// Decimal digits of a non-negative value, zero-filled to at least `width` digits.
void AppendPadded(std::string& out, std::int32_t value, std::size_t width)
{
    const std::string digits = DecimalText(value);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative)
        out += '-';
    const std::size_t count = digits.size() - (negative ? 1 : 0);
    if (count < width)
        out.append(width - count, '0');
    out.append(digits, negative ? 1 : 0, std::string::npos);
}

} // namespace

std::string RenderTimeText(const TClockReading& reading, const TLocaleForms& forms)
{
    std::int32_t hours = reading.hour;
    if (!forms.twentyFourHour) {
        hours = reading.hour % 12;
        if (hours == 0)
            hours = 12;
    }
    std::string text;
    AppendPadded(text, hours, forms.leadingZeroHours ? 2 : 1);
    text += forms.timeSeparator;
    AppendPadded(text, reading.minute, 2);
    text += forms.timeSeparator;
    AppendPadded(text, reading.second, 2);
    if (forms.twentyFourHour)
        return text;
    const std::string& marker = reading.hour < 12 ? forms.amText : forms.pmText;
    return forms.markerBeforeTime ? marker + " " + text : text + " " + marker;
}

std::string RenderDateText(const TClockReading& reading, const TLocaleForms& forms)
{
    const std::string& pattern = forms.shortDatePattern;
    std::string text;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        if (c == 'd' && run <= 2) {
            AppendPadded(text, reading.day, run);
        } else if ((c == 'M' || c == 'm') && run <= 2) {
            // Lower-case m is the month too: the fall-back pattern "m/d/yy" means it so.
            AppendPadded(text, reading.month, run);
        } else if (c == 'y' && run == 2) {
            AppendPadded(text, ((reading.year % 100) + 100) % 100, 2);
        } else if (c == 'y' && run == 4) {
            AppendPadded(text, reading.year, 4);
        } else if (c == '/') {
            for (std::size_t k = 0; k < run; ++k)
                text += forms.dateSeparator;
        } else {
            text.append(run, c);
        }
        i += run;
    }
    return text;
}

TClockFields ReadClockFields(const TClockReading& reading, const TLocaleForms& forms)
{
    TClockFields fields;
    fields.timeText = RenderTimeText(reading, forms);
    fields.dateText = RenderDateText(reading, forms);

    // The numbers come from the reading itself, never back out of the rendered texts:
    // a month-first date, a two-digit year, a 12-hour clock or other separators would
    // otherwise put wrong numbers into the Julian day and the sidereal time.
    fields.hour = reading.hour;
    fields.minute = reading.minute;
    fields.second = reading.second;
    AppendPadded(fields.minuteText, reading.minute, 2);
    AppendPadded(fields.secondText, reading.second, 2);
    fields.timeSeparator = forms.timeSeparator;
    fields.day = reading.day;
    fields.month = reading.month;
    fields.year = reading.year;
    return fields;
}

std::int32_t ComputeUniversalHour(std::int32_t hour, std::int32_t zoneIndex, std::int32_t summerIndex)
{
    return WrapSub(WrapSub(hour, ZoneOffsetOfItem(zoneIndex)), summerIndex);
}

std::string LocalTimeLine(const TClockFields& fields)
{
    return "heure locale : " + fields.timeText;
}

std::string UniversalTimeLine(const TClockFields& fields, std::int32_t universalHour)
{
    // The hour is shown unreduced and unpadded (-2:30:00, 35:50:00), the minutes and
    // seconds with two digits, between the local time text's own separators.
    std::string line = "heure TU : ";
    line += DecimalText(universalHour);
    line += fields.timeSeparator;
    line += fields.minuteText;
    line += fields.timeSeparator;
    line += fields.secondText;
    return line;
}

std::string DateLine(const TClockFields& fields)
{
    return "date : " + fields.dateText;
}
