// quorvel-tick: prints the six texts the clock window would show for one instant,
// one a line: local time, universal time, date, Julian day, local sidereal time and
// the pole star's hour angle. The observer's choices not given as options come from
// the clock's settings file beside this program, as the window would show them.

#include "ErrorReportText.h"
#include "LocalClock.h"
#include "LocaleForms.h"
#include "ObserverChoices.h"
#include "Settings.h"
#include "Tick.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QStringList>
#include <QTime>
#include <QTimeZone>

#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace {

constexpr int kUsageError = 2;
constexpr int kSettingsError = 2;

// The window's five choices as the options give them; a choice left out is empty.
struct TGivenChoices {
    std::optional<std::int32_t> zoneIndex;
    std::optional<std::int32_t> summerIndex;
    std::optional<std::string> degreesText;
    std::optional<std::string> minutesText;
    std::optional<std::int32_t> eastWestIndex;
    bool zoneAuto = false;   // --zone=auto: from the time zone the environment names
    bool summerAuto = false; // --summer=auto: likewise

    bool All() const { return zoneIndex && summerIndex && degreesText && minutesText && eastWestIndex; }
};

// One option of the tool. A selector's option takes one of its items (or "none", no
// item selected) into `index`; an edit's option takes its text as typed into `text`.
struct TOptionRow {
    const char* name;
    const char* valueName;
    const char* description;
    std::span<const std::string_view> items;
    const char* label; // what a usage error calls a value that is not an item
    std::optional<std::int32_t> TGivenChoices::*index;
    std::optional<std::string> TGivenChoices::*text;
    bool TGivenChoices::*automatic = nullptr; // a selector that also takes "auto"
};

const TOptionRow kOptions[] = {
    {"at", "YYYY-MM-DDTHH:MM:SS", "Local wall-clock instant (default: now).", {}, "instant", nullptr, nullptr},
    {"locale", "NAME", "Locale name as Qt knows it (default: the system's).", {}, "locale", nullptr, nullptr},
    {"zone", "Z", "Time zone item -12 ... +12, none, or auto (the system's zone at the instant; default -12).",
     kZoneItems, "zone", &TGivenChoices::zoneIndex, nullptr, &TGivenChoices::zoneAuto},
    {"summer", "S", "Summer-time item +0, +1, none, or auto (the system's zone at the instant; default +0).",
     kSummerItems, "summer offset", &TGivenChoices::summerIndex, nullptr, &TGivenChoices::summerAuto},
    {"degrees",
     "TEXT",
     "Longitude degrees, as typed in the edit (default 0).",
     {},
     "degrees",
     nullptr,
     &TGivenChoices::degreesText},
    {"minutes",
     "TEXT",
     "Longitude minutes, as typed in the edit (default 0).",
     {},
     "minutes",
     nullptr,
     &TGivenChoices::minutesText},
    {"side", "SIDE", "est, ouest, or none (default est).", kEastWestItems, "side", &TGivenChoices::eastWestIndex,
     nullptr},
};

// Item index of a selector text; "none" is no item selected (-1).
std::optional<std::int32_t> ItemIndex(std::span<const std::string_view> items, const QString& text)
{
    if (text == QLatin1String("none"))
        return -1;
    const std::int32_t index = ItemOfText(items, text.toStdString());
    if (index < 0)
        return std::nullopt;
    return index;
}

// The observer's choices as the window stands after creating itself with the settings
// file beside the tool (when there is one and a choice is left to it), then with the
// given choices set as the observer would set them. Throws the load's error.
TObserverInputs InputsFrom(const TGivenChoices& given, const std::string& settingsPath)
{
    // Without a file: zone "-12", summer "+0", 0 deg 0' east.
    TObserverInputs inputs;
    // The file is read only when it supplies something: with every choice given, a
    // broken file beside the program does not stand in the way.
    if (!given.All() && SettingsFileExists(settingsPath)) {
        const TSettingsRead read = LoadSettings(settingsPath);
        if (read.error)
            throw std::runtime_error(read.error->message);
        // The zone selector starts with no item selected, the summer one on "+0".
        inputs.zoneIndex = SelectorIndexAfterSetting(-1, ZoneItemOfOffset(*read.zoneOffset),
                                                     static_cast<std::int32_t>(kZoneItems.size()));
        inputs.summerIndex =
            SelectorIndexAfterSetting(0, *read.summerIndex, static_cast<std::int32_t>(kSummerItems.size()));
        inputs.degrees = EditValue(*read.degreesText);
        inputs.minutes = EditValue(*read.minutesText);
        inputs.eastWestIndex = *read.eastWestIndex;
    }
    if (given.zoneIndex)
        inputs.zoneIndex = *given.zoneIndex;
    if (given.summerIndex)
        inputs.summerIndex = *given.summerIndex;
    if (given.degreesText)
        inputs.degrees = EditValue(*given.degreesText);
    if (given.minutesText)
        inputs.minutes = EditValue(*given.minutesText);
    if (given.eastWestIndex)
        inputs.eastWestIndex = *given.eastWestIndex;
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

// --zone=auto and --summer=auto: the choices that give the total offset from UTC, at
// the instant, of the time zone the environment names (TZ, else the system's).
// Summer is "+1" exactly when that zone's daylight-saving offset is +1 h (Dublin's
// winter, "standard +1 h with -1 h of daylight saving", is zone +0 without summer
// time); the zone is the rest. False, with `problem` in French, for a local time that
// does not exist (skipped when summer time starts) or a zone that no item gives.
bool ChooseFromSystemZone(const TClockReading& reading, TGivenChoices& given, QString& problem)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QString at = QStringLiteral("%1-%2-%3T%4:%5:%6")
                           .arg(reading.year, 4, 10, QChar(u'0'))
                           .arg(reading.month, 2, 10, QChar(u'0'))
                           .arg(reading.day, 2, 10, QChar(u'0'))
                           .arg(reading.hour, 2, 10, QChar(u'0'))
                           .arg(reading.minute, 2, 10, QChar(u'0'))
                           .arg(reading.second, 2, 10, QChar(u'0'));
    const std::optional<TZoneOffsets> offsets = ZoneOffsetsAt(zone, reading);
    if (!offsets) {
        problem = QStringLiteral("L'heure locale %1 n'existe pas dans le fuseau %2 (heure sautée au passage à l'heure "
                                 "d'été).")
                      .arg(at, QString::fromUtf8(zone.id()));
        return false;
    }
    constexpr std::int32_t kSecondsPerHour = 3600;
    if (given.summerAuto)
        given.summerIndex = offsets->daylightSeconds == kSecondsPerHour ? 1 : 0;
    if (given.zoneAuto) {
        const std::int32_t rest = offsets->utcOffsetSeconds - given.summerIndex.value_or(0) * kSecondsPerHour;
        const std::int32_t zoneItem = ZoneItemOfOffset(rest / kSecondsPerHour);
        if (rest % kSecondsPerHour != 0 || zoneItem < 0 || zoneItem >= static_cast<std::int32_t>(kZoneItems.size())) {
            problem = QStringLiteral("Le fuseau %1 est à %2 s de UTC le %3 : aucun fuseau de -12 à +12 heures entières "
                                     "ne le donne.")
                          .arg(QString::fromUtf8(zone.id()))
                          .arg(offsets->utcOffsetSeconds)
                          .arg(at);
            return false;
        }
        given.zoneIndex = zoneItem;
    }
    return true;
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
    parser.setApplicationDescription(
        QStringLiteral("Prints the six texts of the sidereal clock for one instant: local time, universal time, "
                       "date, Julian day, local sidereal time, hour angle of the pole star.\n"
                       "Choices not given as options are read from config_quorvel.txt beside this program, "
                       "when it is there, as the clock window would show them; the defaults below apply "
                       "without it.\n"
                       "Values that start with '-' are given as --name=value."));
    for (const TOptionRow& row : kOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(row.name), QString::fromUtf8(row.description),
                                            QString::fromLatin1(row.valueName)));
    parser.addHelpOption();

    if (!parser.parse(QCoreApplication::arguments()))
        return UsageError(parser, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::cout << parser.helpText().toStdString();
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return UsageError(parser,
                          QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));

    TClockReading reading;
    if (parser.isSet(QStringLiteral("at"))) {
        const QString at = parser.value(QStringLiteral("at"));
        const auto instant = ParseInstant(at);
        if (!instant)
            return UsageError(parser, QStringLiteral("Invalid instant '%1'.").arg(at));
        reading = *instant;
    } else {
        reading = ReadLocalClock();
    }

    QLocale locale = QLocale::system();
    if (parser.isSet(QStringLiteral("locale"))) {
        const QString name = parser.value(QStringLiteral("locale"));
        locale = QLocale(name);
        if (locale.language() == QLocale::C && name != QLatin1String("C"))
            return UsageError(parser, QStringLiteral("Unknown locale '%1'.").arg(name));
    }

    // Every option is checked before the settings file is read, so that a usage error
    // is reported as one whatever the file holds.
    TGivenChoices given;
    for (const TOptionRow& row : kOptions) {
        const QString name = QString::fromLatin1(row.name);
        if (!parser.isSet(name))
            continue;
        const QString value = parser.value(name);
        if (row.automatic && value == QLatin1String("auto")) {
            given.*row.automatic = true;
        } else if (row.index) {
            const std::optional<std::int32_t> index = ItemIndex(row.items, value);
            if (!index)
                return UsageError(parser,
                                  QStringLiteral("Invalid %1 '%2'.").arg(QString::fromLatin1(row.label), value));
            given.*row.index = index;
        } else if (row.text) {
            given.*row.text = value.toStdString();
        }
    }

    if (given.zoneAuto || given.summerAuto) {
        QString problem;
        if (!ChooseFromSystemZone(reading, given, problem))
            return UsageError(parser, problem);
    }

    TObserverInputs inputs;
    try {
        inputs = InputsFrom(given, SettingsPath());
    } catch (const std::exception& error) {
        std::cerr << ErrorReportText(error.what()) << '\n';
        return kSettingsError;
    }

    const TTickTexts texts = ComputeTick(reading, LocaleFormsFrom(locale), inputs);
    std::cout << texts.localTimeLine << '\n'
              << texts.universalTimeLine << '\n'
              << texts.dateLine << '\n'
              << texts.julianDayLine << '\n'
              << texts.siderealTime << '\n'
              << texts.hourAngle << '\n';
    return 0;
}
