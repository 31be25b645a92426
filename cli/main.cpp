// quorvel-tick: prints the six texts the clock window would show for one instant,
// one a line: local time, universal time, date, Julian day, local sidereal time and
// the pole star's hour angle. The observer's choices not given as options come from
// the clock's settings file beside this program, as the window would show them.

#include "ErrorReportText.h"
#include "Extended.h"
#include "IntegerText.h"
#include "LocaleForms.h"
#include "Settings.h"
#include "Tick.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QStringList>
#include <QTime>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr int kUsageError = 2;
constexpr int kSettingsError = 2;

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
std::int32_t LongitudeEditValue(std::string_view text)
{
    const TParseResult parsed = ParseIntLoose(text);
    return parsed.ok() ? parsed.value : 0;
}

// A selector set to an index outside its items shows none selected (-1), except that
// setting -1 leaves the selection as it was.
std::int32_t SelectorIndexAfterSetting(std::int32_t index, std::int32_t itemCount, std::int32_t before)
{
    if (index == -1)
        return before;
    return (index >= 0 && index < itemCount) ? index : -1;
}

// The window's controls as the settings load leaves them: the edits run their change
// handling on each text, the radio group takes the clamped index.
class TControlsAfterLoad : public ISettingsControls {
public:
    explicit TControlsAfterLoad(TObserverInputs& inputs)
        : inputs_(inputs)
    {
    }
    void SetDegreesText(const std::string& text) override { inputs_.degrees = LongitudeEditValue(text); }
    void SetMinutesText(const std::string& text) override { inputs_.minutes = LongitudeEditValue(text); }
    void SetEastWestIndex(std::int32_t index) override { inputs_.eastWestIndex = index; }

private:
    TObserverInputs& inputs_;
};

// The observer's choices as the window stands after creating itself with this file:
// the zone selector starts with no item selected, the summer selector on "+0", then
// each gets the loaded value. Raises the load's errors.
TObserverInputs InputsFromSettingsFile(const std::string& path, TObserverInputs inputs)
{
    std::int32_t zoneOffset = -12;
    std::int32_t summerIndex = 0;
    TControlsAfterLoad controls(inputs);
    LoadSettings(path, controls, zoneOffset, summerIndex);
    // Offset back to item index, wrapping like the 32-bit arithmetic that made it.
    const std::int32_t zoneIndex = WrapAdd(zoneOffset, 12);
    inputs.zoneIndex = SelectorIndexAfterSetting(zoneIndex, static_cast<std::int32_t>(ZoneItems().size()), -1);
    inputs.summerIndex = SelectorIndexAfterSetting(summerIndex, static_cast<std::int32_t>(SummerItems().size()), 0);
    return inputs;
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
        "Choices not given as options are read from config_quorvel.txt beside this program, "
        "when it is there, as the clock window would show them; the defaults below apply "
        "without it.\n"
        "Values that start with '-' are given as --name=value."));
    const QCommandLineOption atOption("at", "Local wall-clock instant (default: now).", "YYYY-MM-DDTHH:MM:SS");
    const QCommandLineOption localeOption("locale", "Locale name as Qt knows it (default: the system's).", "NAME");
    const QCommandLineOption zoneOption("zone", "Time zone item -12 ... +12, or none (default -12).", "Z");
    const QCommandLineOption summerOption("summer", "Summer-time item +0, +1, or none (default +0).", "S");
    const QCommandLineOption degreesOption("degrees", "Longitude degrees, as typed in the edit (default 0).", "TEXT");
    const QCommandLineOption minutesOption("minutes", "Longitude minutes, as typed in the edit (default 0).", "TEXT");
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

    // Every option is checked before the settings file is read, so that a usage error
    // is reported as one whatever the file holds.
    std::optional<std::int32_t> zoneIndex, summerIndex, sideIndex;
    if (parser.isSet(zoneOption)) {
        zoneIndex = ItemIndex(ZoneItems(), parser.value(zoneOption));
        if (!zoneIndex)
            return UsageError(parser, QStringLiteral("Invalid zone '%1'.").arg(parser.value(zoneOption)));
    }
    if (parser.isSet(summerOption)) {
        summerIndex = ItemIndex(SummerItems(), parser.value(summerOption));
        if (!summerIndex)
            return UsageError(parser, QStringLiteral("Invalid summer offset '%1'.").arg(parser.value(summerOption)));
    }
    if (parser.isSet(sideOption)) {
        sideIndex = ItemIndex(SideItems(), parser.value(sideOption));
        if (!sideIndex)
            return UsageError(parser, QStringLiteral("Invalid side '%1'.").arg(parser.value(sideOption)));
    }

    TObserverInputs inputs;
    inputs.zoneIndex = 0;   // "-12"
    inputs.summerIndex = 0; // "+0"
    inputs.eastWestIndex = 0;

    // The file is read only when it supplies something: with every choice given, a
    // broken file beside the program does not stand in the way.
    const bool everyChoiceGiven = zoneIndex && summerIndex && sideIndex && parser.isSet(degreesOption) &&
                                  parser.isSet(minutesOption);
    const std::string settingsPath = SettingsPath();
    if (!everyChoiceGiven && SettingsFileExists(settingsPath)) {
        try {
            inputs = InputsFromSettingsFile(settingsPath, inputs);
        } catch (const std::exception& error) {
            std::cerr << ErrorReportText(error.what()) << '\n';
            return kSettingsError;
        }
    }

    if (zoneIndex)
        inputs.zoneIndex = *zoneIndex;
    if (summerIndex)
        inputs.summerIndex = *summerIndex;
    if (sideIndex)
        inputs.eastWestIndex = *sideIndex;
    if (parser.isSet(degreesOption))
        inputs.degrees = LongitudeEditValue(parser.value(degreesOption).toStdString());
    if (parser.isSet(minutesOption))
        inputs.minutes = LongitudeEditValue(parser.value(minutesOption).toStdString());

    const TTickTexts texts = ComputeTick(reading, LocaleFormsFrom(locale), inputs);
    std::cout << texts.localTimeLine << '\n'
              << texts.universalTimeLine << '\n'
              << texts.dateLine << '\n'
              << texts.julianDayLine << '\n'
              << texts.siderealTime << '\n'
              << texts.hourAngle << '\n';
    return 0;
}
