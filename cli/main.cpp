// quorvel-tick: prints the six texts the clock window would show for one instant,
// one a line: local time, universal time, date, Julian day, local sidereal time and
// the pole star's hour angle.

#include "IntegerText.h"
#include "LocaleForms.h"
#include "Tick.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

#include <cstdio>
#include <iostream>
#include <optional>

namespace {

constexpr int kUsageError = 2;

const QStringList& ZoneItems()
{
    static const QStringList items = {"-12", "-11", "-10", "-9", "-8", "-7", "-6", "-5", "-4",
                                      "-3",  "-2",  "-1",  "+0", "+1", "+2", "+3", "+4", "+5",
                                      "+6",  "+7",  "+8",  "+9", "+10", "+11", "+12"};
    return items;
}

const QStringList& SummerItems()
{
    static const QStringList items = {"+0", "+1"};
    return items;
}

const QStringList& SideItems()
{
    static const QStringList items = {"est", "ouest"};
    return items;
}

// Item index of a selector text; "none" is no item selected (-1).
std::optional<std::int32_t> ItemIndex(const QStringList& items, const QString& text)
{
    if (text == QLatin1String("none"))
        return -1;
    const qsizetype index = items.indexOf(text);
    if (index < 0)
        return std::nullopt;
    return static_cast<std::int32_t>(index);
}

// A longitude text as the window's edits take it: a text that does not parse is
// replaced by "0".
std::int32_t LongitudeEditValue(const QString& text)
{
    const TParseResult parsed = ParseIntLoose(text.toStdString());
    return parsed.ok() ? parsed.value : 0;
}

// The instant as local wall-clock fields, strictly YYYY-MM-DDTHH:MM:SS.
std::optional<TClockReading> ParseInstant(const QString& text)
{
    const QStringList parts = text.split(u'T');
    if (parts.size() != 2 || parts[0].size() != 10 || parts[1].size() != 8)
        return std::nullopt;
    const QDate date = QDate::fromString(parts[0], QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(parts[1], QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return TClockReading{date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

TClockReading ReadLocalClock()
{
    const QDateTime now = QDateTime::currentDateTime(); // one reading for time and date
    const QDate date = now.date();
    const QTime time = now.time();
    return TClockReading{date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

int UsageError(const QCommandLineParser& parser, const QString& message)
{
    std::cerr << message.toStdString() << '\n' << parser.helpText().toStdString();
    return kUsageError;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-tick"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints the six texts of the sidereal clock for one instant: local time, universal time, "
        "date, Julian day, local sidereal time, hour angle of the pole star.\n"
        "Values that start with '-' are given as --name=value."));
    const QCommandLineOption atOption("at", "Local wall-clock instant (default: now).", "YYYY-MM-DDTHH:MM:SS");
    const QCommandLineOption localeOption("locale", "Locale name as Qt knows it (default: the system's).", "NAME");
    const QCommandLineOption zoneOption("zone", "Time zone item -12 ... +12, or none (default -12).", "Z");
    const QCommandLineOption summerOption("summer", "Summer-time item +0, +1, or none (default +0).", "S");
    const QCommandLineOption degreesOption("degrees", "Longitude degrees, as typed in the edit.", "TEXT");
    const QCommandLineOption minutesOption("minutes", "Longitude minutes, as typed in the edit.", "TEXT");
    const QCommandLineOption sideOption("side", "est, ouest, or none (default est).", "SIDE");
    parser.addOptions({atOption, localeOption, zoneOption, summerOption, degreesOption, minutesOption, sideOption});
    parser.addHelpOption();

    if (!parser.parse(QCoreApplication::arguments()))
        return UsageError(parser, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::cout << parser.helpText().toStdString();
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return UsageError(parser, QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));

    TClockReading reading;
    if (parser.isSet(atOption)) {
        const auto instant = ParseInstant(parser.value(atOption));
        if (!instant)
            return UsageError(parser, QStringLiteral("Invalid instant '%1'.").arg(parser.value(atOption)));
        reading = *instant;
    } else {
        reading = ReadLocalClock();
    }

    QLocale locale = QLocale::system();
    if (parser.isSet(localeOption)) {
        locale = QLocale(parser.value(localeOption));
        if (locale.language() == QLocale::C && parser.value(localeOption) != QLatin1String("C"))
            return UsageError(parser, QStringLiteral("Unknown locale '%1'.").arg(parser.value(localeOption)));
    }

    TObserverInputs inputs;
    inputs.zoneIndex = 0;   // "-12"
    inputs.summerIndex = 0; // "+0"
    inputs.eastWestIndex = 0;
    if (parser.isSet(zoneOption)) {
        const auto index = ItemIndex(ZoneItems(), parser.value(zoneOption));
        if (!index)
            return UsageError(parser, QStringLiteral("Invalid zone '%1'.").arg(parser.value(zoneOption)));
        inputs.zoneIndex = *index;
    }
    if (parser.isSet(summerOption)) {
        const auto index = ItemIndex(SummerItems(), parser.value(summerOption));
        if (!index)
            return UsageError(parser, QStringLiteral("Invalid summer offset '%1'.").arg(parser.value(summerOption)));
        inputs.summerIndex = *index;
    }
    if (parser.isSet(sideOption)) {
        const auto index = ItemIndex(SideItems(), parser.value(sideOption));
        if (!index)
            return UsageError(parser, QStringLiteral("Invalid side '%1'.").arg(parser.value(sideOption)));
        inputs.eastWestIndex = *index;
    }
    if (parser.isSet(degreesOption))
        inputs.degrees = LongitudeEditValue(parser.value(degreesOption));
    if (parser.isSet(minutesOption))
        inputs.minutes = LongitudeEditValue(parser.value(minutesOption));

    const TTickTexts texts = ComputeTick(reading, LocaleFormsFrom(locale), inputs);
    std::cout << texts.localTimeLine << '\n'
              << texts.universalTimeLine << '\n'
              << texts.dateLine << '\n'
              << texts.julianDayLine << '\n'
              << texts.siderealTime << '\n'
              << texts.hourAngle << '\n';
    return 0;
}
