#include "LocaleForms.h"

#include <QString>

namespace {

bool IsPatternLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The time forms come from Qt's long time format ("HH:mm:ss", "h:mm:ss AP t" ...):
// only its hour token, the separator after it and the place of the AM/PM token are
// used, never the pattern as a whole.
void ReadTimeForms(const QLocale& locale, TLocaleForms& forms)
{
    const QString pattern = locale.timeFormat(QLocale::LongFormat);
    qsizetype h = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'h' || pattern[i] == u'H') {
            h = i;
            break;
        }
    }
    if (h < 0)
        return;
    const bool twoDigits = h + 1 < pattern.size() && pattern[h + 1] == pattern[h];
    qsizetype afterHour = h + (twoDigits ? 2 : 1);

    qsizetype marker = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'a' || pattern[i] == u'A') {
            marker = i;
            break;
        }
    }
    // Qt: "h" with an AM/PM token is the 12-hour clock; "H" is always 24-hour.
    const bool twelveHour = marker >= 0 && pattern[h] == u'h';

    QString separator;
    while (afterHour < pattern.size() && !IsPatternLetter(pattern[afterHour]) && pattern[afterHour] != u'\'')
        separator += pattern[afterHour++];

    forms.leadingZeroHours = twoDigits;
    forms.twentyFourHour = !twelveHour;
    if (!separator.isEmpty())
        forms.timeSeparator = separator.toStdString();
    if (twelveHour) {
        forms.markerBeforeTime = marker < h;
        if (!locale.amText().isEmpty())
            forms.amText = locale.amText().toStdString();
        if (!locale.pmText().isEmpty())
            forms.pmText = locale.pmText().toStdString();
    }
}

// The short date pattern is usable only when it is made of d, dd, M, MM, yy, yyyy
// and separators; its first separator becomes the locale's date separator.
void ReadDateForms(const QLocale& locale, TLocaleForms& forms)
{
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    QString converted;
    QString separator;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        if (IsPatternLetter(c)) {
            const bool known = ((c == u'd' || c == u'M') && run <= 2) || (c == u'y' && (run == 2 || run == 4));
            if (!known)
                return; // unreadable: keep the fall-back
            converted += QString(run, c);
        } else if (c == u'\'') {
            return; // quoted text: unreadable
        } else {
            const QString text(run, c);
            if (separator.isEmpty())
                separator = text;
            converted += (text == separator) ? QStringLiteral("/") : text;
        }
        i += run;
    }
    if (converted.isEmpty())
        return;
    forms.shortDatePattern = converted.toStdString();
    if (!separator.isEmpty())
        forms.dateSeparator = separator.toStdString();
}

} // namespace

TLocaleForms LocaleFormsFrom(const QLocale& locale)
{
    TLocaleForms forms;
    ReadTimeForms(locale, forms);
    ReadDateForms(locale, forms);
    const QString decimal = locale.decimalPoint();
    if (!decimal.isEmpty())
        forms.decimalSeparator = decimal.left(1).toStdString();
    return forms;
}
