// quorvel-tick: prints the six texts the clock window would show for one instant,
// one a line: local time, universal time, date, Julian day, local sidereal time and
// the pole star's hour angle. The observer's choices not given as options come from
// the clock's settings file beside this program, as the window would show them.
// With --of-date (or --latitude) six more lines follow: the exact local sidereal
// time, mean and apparent, and the pole star of date on a polar scope's reticle.

#include "CommandLineText.h"
#include "ErrorReportText.h"
#include "LocalClock.h"
#include "LocaleForms.h"
#include "ObserverChoices.h"
#include "ObserverSky.h"
#include "Settings.h"
#include "SkyTexts.h"
#include "Tick.h"

#include "QuorvelVersion.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kProgramName = "quorvel-tick";
constexpr int kUsageError = 2;
constexpr int kSettingsError = 2;
constexpr int kOutputFailed = 1;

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

// One option of the tool, given as --name=value or --name value. A selector's option
// takes one of its items (or "none", no item selected) into `index`; an edit's option
// takes its text as typed into `text`; the instant, the locale and the latitude are
// read apart. An option without a value name is a switch, given as --name alone.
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
    {"at",
     "AAAA-MM-JJTHH:MM:SS",
     "instant local, à la seconde (par défaut : maintenant)",
     {},
     "instant",
     nullptr,
     nullptr},
    {"locale",
     "NOM",
     "paramètres régionaux, par exemple fr_FR (par défaut : ceux du système)",
     {},
     "paramètres régionaux",
     nullptr,
     nullptr},
    {"zone", "Z", "fuseau horaire -12 ... +12, none, ou auto : celui du système à l'instant (par défaut -12)",
     kZoneItems, "fuseau horaire", &TGivenChoices::zoneIndex, nullptr, &TGivenChoices::zoneAuto},
    {"summer", "S", "heure d'été +0, +1, none, ou auto : celle du système à l'instant (par défaut +0)", kSummerItems,
     "heure d'été", &TGivenChoices::summerIndex, nullptr, &TGivenChoices::summerAuto},
    {"degrees",
     "TEXTE",
     "degrés de longitude, tels que tapés dans la fenêtre (par défaut 0)",
     {},
     "degrés",
     nullptr,
     &TGivenChoices::degreesText},
    {"minutes",
     "TEXTE",
     "minutes de longitude, telles que tapées dans la fenêtre (par défaut 0)",
     {},
     "minutes",
     nullptr,
     &TGivenChoices::minutesText},
    {"side", "CÔTÉ", "est, ouest, ou none (par défaut est)", kEastWestItems, "côté", &TGivenChoices::eastWestIndex,
     nullptr},
    {"of-date",
     nullptr,
     "ajoute six lignes : le temps sidéral local exact et la Polaire de la date sur le réticule",
     {},
     "",
     nullptr,
     nullptr},
    {"latitude",
     "DEG",
     "latitude du site en degrés décimaux, strictement entre -90 et 90, nord positif : réfraction, "
     "σ Octantis au sud ; implique --of-date",
     {},
     "latitude",
     nullptr,
     nullptr},
};

// The options that answer a question and end the run.
enum class TQuestion { Help, HelpAll, Version };

struct TQuestionRow {
    TQuestion question;
    const char* name;      // with its dashes
    const char* shortName; // nullptr when none
    const char* description;
};

const TQuestionRow kQuestions[] = {
    {TQuestion::Help, "--help", "-h", "affiche cette aide et s'arrête"},
    {TQuestion::HelpAll, "--help-all", nullptr, "affiche aussi le fichier de réglages et les codes de sortie"},
    {TQuestion::Version, "--version", nullptr, "affiche la version et s'arrête"},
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

// A latitude as --latitude takes it: decimal degrees with a point (48.85, -33.87,
// +10), north positive, strictly between -90 and 90.
std::optional<double> ParseLatitude(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double degrees = QLocale::c().toDouble(text, &ok);
    if (!ok || !(degrees > -90.0 && degrees < 90.0))
        return std::nullopt;
    return degrees;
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
            throw std::runtime_error(SettingsErrorText(*read.error, settingsPath));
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
// time); the zone is the rest. False, with the usage problem in French, for a local
// time that does not exist (skipped when summer time starts) or a zone that no item
// gives.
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
        problem = QStringLiteral("l'heure locale %1 n'existe pas dans le fuseau %2 (heure sautée au passage à l'heure "
                                 "d'été)")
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
            problem = QStringLiteral("le fuseau %1 est à %2 s de UTC le %3 : aucun fuseau de -12 à +12 heures entières "
                                     "ne le donne")
                          .arg(QString::fromUtf8(zone.id()))
                          .arg(offsets->utcOffsetSeconds)
                          .arg(at);
            return false;
        }
        given.zoneIndex = zoneItem;
    }
    return true;
}

std::string Quoted(const QString& text)
{
    return ::Quoted(text.toStdString());
}

// What a selector's option takes, for a usage error: "-12 ... +12, none ou auto",
// "est, ouest ou none".
std::string ValuesText(const TOptionRow& row)
{
    std::vector<std::string> values;
    if (row.items.size() > 3)
        values.push_back(std::string(row.items.front()) + " ... " + std::string(row.items.back()));
    else
        values.assign(row.items.begin(), row.items.end());
    values.emplace_back("none");
    if (row.automatic)
        values.emplace_back("auto");
    std::string text = values.front();
    for (std::size_t i = 1; i < values.size(); ++i)
        text += (i + 1 == values.size() ? " ou " : ", ") + values[i];
    return text;
}

// What the command line asks for, every value already checked.
struct TCommandLine {
    std::optional<TQuestion> question; // the first asked
    std::optional<TClockReading> instant;
    std::optional<QLocale> locale;
    TGivenChoices given;
    bool ofDate = false;            // --of-date, or implied by --latitude
    std::optional<double> latitude; // --latitude, degrees
};

// Checks one option's value and keeps it; the problem, or empty.
std::string TakeValue(const TOptionRow& row, const QString& value, TCommandLine& line)
{
    const std::string name = row.name;
    if (name == "at") {
        line.instant = ParseInstant(value);
        if (!line.instant)
            return "instant invalide " + Quoted(value) + " (attendu " + row.valueName + ")";
    } else if (name == "locale") {
        line.locale = QLocale(value);
        if (line.locale->language() == QLocale::C && value != QLatin1String("C"))
            return std::string(row.label) + " inconnus " + Quoted(value);
    } else if (name == "latitude") {
        line.latitude = ParseLatitude(value);
        if (!line.latitude)
            return std::string(row.label) + " invalide " + Quoted(value)
                   + " (attendu des degrés décimaux avec un point, strictement entre -90 et 90, nord positif)";
        line.ofDate = true;
    } else if (row.automatic && value == QLatin1String("auto")) {
        line.given.*row.automatic = true;
    } else if (row.index) {
        const std::optional<std::int32_t> index = ItemIndex(row.items, value);
        if (!index)
            return std::string(row.label) + " invalide " + Quoted(value) + " (attendu " + ValuesText(row) + ")";
        line.given.*row.index = index;
    } else if (row.text) {
        line.given.*row.text = value.toStdString();
    }
    return {};
}

// Reads the arguments after the program's name into `line`; the first problem, or
// empty. Every problem counts, wherever it stands, also after a question.
std::string ReadCommandLine(const QStringList& arguments, TCommandLine& line)
{
    std::vector<std::string> given;
    const auto once = [&given](const std::string& name) {
        if (std::find(given.begin(), given.end(), name) != given.end())
            return false;
        given.push_back(name);
        return true;
    };
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const std::string text = argument.toStdString();
        if (optionsEnded)
            return "argument inattendu " + Quoted(argument);
        if (text == "--") {
            optionsEnded = true;
            continue;
        }
        const auto question = std::find_if(std::begin(kQuestions), std::end(kQuestions), [&](const TQuestionRow& q) {
            return text == q.name || (q.shortName != nullptr && text == q.shortName);
        });
        if (question != std::end(kQuestions)) {
            if (!once(question->name))
                return "option donnée deux fois : " + Quoted(QString::fromLatin1(question->name));
            if (!line.question)
                line.question = question->question;
            continue;
        }
        if (!argument.startsWith(QLatin1String("--")))
            return (argument.startsWith(u'-') && argument.size() > 1 ? "option inconnue " : "argument inattendu ")
                   + Quoted(argument);
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
        const std::string dashed = "--" + name.toStdString();
        if (std::any_of(std::begin(kQuestions), std::end(kQuestions),
                        [&](const TQuestionRow& q) { return dashed == q.name; }))
            return "l'option " + Quoted("--" + name) + " ne prend pas de valeur";
        const auto row = std::find_if(std::begin(kOptions), std::end(kOptions),
                                      [&](const TOptionRow& r) { return name == QLatin1String(r.name); });
        if (row == std::end(kOptions))
            return "option inconnue " + Quoted(equals < 0 ? argument : argument.left(equals));
        if (!once(dashed))
            return "option donnée deux fois : " + Quoted("--" + name);
        if (row->valueName == nullptr) { // a switch
            if (equals >= 0)
                return "l'option " + Quoted("--" + name) + " ne prend pas de valeur";
            line.ofDate = true;
            continue;
        }
        QString value;
        if (equals >= 0) {
            value = argument.mid(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return "l'option " + Quoted("--" + name) + " attend une valeur (" + row->valueName + ")";
        }
        const std::string problem = TakeValue(*row, value, line);
        if (!problem.empty())
            return problem;
    }
    return {};
}

std::string HelpText(bool all)
{
    std::string text = std::string("Utilisation : ") + kProgramName
                       + " [OPTION]...\n"
                         "Affiche les six textes de l'horloge sidérale pour un instant, un par ligne :\n"
                         "heure locale, heure TU, date, jour julien, heure sidérale locale et angle\n"
                         "horaire de la Polaire ; avec --of-date, six de plus : le temps sidéral\n"
                         "local exact et l'étoile polaire de la date sur le réticule d'un viseur polaire.\n"
                         "Les choix qui ne sont pas donnés en options viennent de config_quorvel.txt,\n"
                         "à côté du programme, tels que la fenêtre de l'horloge les montrerait ; sans\n"
                         "ce fichier, les valeurs par défaut ci-dessous s'appliquent.\n"
                         "\n"
                         "Options (la valeur suit « = » ou vient en argument suivant) :\n";
    for (const TOptionRow& row : kOptions) {
        const std::string option =
            std::string("--") + row.name + (row.valueName ? std::string("=") + row.valueName : "");
        text += "  " + PadToColumn(option, 26) + row.description + "\n";
    }
    for (const TQuestionRow& row : kQuestions) {
        const std::string names =
            row.shortName != nullptr ? std::string(row.shortName) + ", " + row.name : std::string("    ") + row.name;
        text += "  " + PadToColumn(names, 26) + row.description + "\n";
    }
    if (all)
        text += "\n"
                "Le fichier de réglages a cinq lignes : l'élément du fuseau horaire (0 pour -12\n"
                "... 24 pour +12, -1 aucun), celui de l'heure d'été (0 pour +0, 1 pour +1),\n"
                "les degrés et les minutes de longitude tels que tapés, et 0 pour est, 1 pour\n"
                "ouest.\n"
                "\n"
                "Codes de sortie : 0 les lignes sont écrites ; 1 la sortie n'a pas pu être\n"
                "écrite ; 2 mauvaise utilisation, ou fichier de réglages illisible.\n"
                "\n"
                "Exemple : quorvel-tick --at=2021-02-15T21:30:15 --zone=+1 --degrees=2 --minutes=20\n";
    return text;
}

// Prints what was asked; a failed write (a full disk, a closed pipe) is an error,
// never a success.
int Print(const std::string& text)
{
    std::cout << text << std::flush;
    if (!std::cout) {
        std::cerr << OutputFailedLine(kProgramName);
        return kOutputFailed;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);

    TCommandLine line;
    const std::string problem = ReadCommandLine(QCoreApplication::arguments().mid(1), line);
    if (!problem.empty()) {
        std::cerr << UsageErrorLine(kProgramName, problem);
        return kUsageError;
    }
    if (line.question) {
        switch (*line.question) {
        case TQuestion::Help:
            return Print(HelpText(false));
        case TQuestion::HelpAll:
            return Print(HelpText(true));
        case TQuestion::Version:
            return Print(std::string(kProgramName) + " " + kQuorvelVersion + "\n");
        }
    }

    const TClockReading reading = line.instant ? *line.instant : ReadLocalClock();
    if (line.given.zoneAuto || line.given.summerAuto) {
        if (const std::optional<std::string> outside = ZoneDataProblem(reading)) {
            std::cerr << UsageErrorLine(kProgramName, *outside);
            return kUsageError;
        }
        QString problem;
        if (!ChooseFromSystemZone(reading, line.given, problem)) {
            std::cerr << UsageErrorLine(kProgramName, problem.toStdString());
            return kUsageError;
        }
    }

    // Every option is checked before the settings file is read, so that a usage error
    // is reported as one whatever the file holds.
    TObserverInputs inputs;
    try {
        inputs = InputsFrom(line.given, SettingsPath());
    } catch (const std::exception& error) {
        std::cerr << kProgramName << " : " << ErrorReportText(error.what()) << '\n';
        return kSettingsError;
    }

    const QLocale locale = line.locale ? *line.locale : QLocale::system();
    const TLocaleForms forms = LocaleFormsFrom(locale);
    const TTickTexts texts = ComputeTick(reading, forms, inputs);
    std::string out = texts.localTimeLine + '\n' + texts.universalTimeLine + '\n' + texts.dateLine + '\n'
                      + texts.julianDayLine + '\n' + texts.siderealTime + '\n' + texts.hourAngle + '\n';
    if (line.ofDate) {
        // Computed before anything is printed: a date the sky of date refuses (none
        // that --at can give) leaves stdout empty.
        try {
            const TSkyOfDate sky = SkyOfDateFor(reading, inputs, line.latitude);
            const TSkyOfDateLines lines = SkyOfDateLines(sky.sidereal, sky.star, forms.decimalSeparator);
            out += lines.meanSiderealTime + '\n' + lines.apparentSiderealTime + '\n' + lines.poleStar + '\n'
                   + lines.hourAngle + '\n' + lines.dial + '\n' + lines.polarDistance + '\n';
        } catch (const std::exception& error) {
            std::cerr << UsageErrorLine(kProgramName, error.what());
            return kUsageError;
        }
    }
    return Print(out);
}
