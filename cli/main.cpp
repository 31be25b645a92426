// quorvel-tick: prints the six texts the clock window would show for one instant,
// one a line: local time, universal time, date, Julian day, local sidereal time and
// the pole star's hour angle. The observer's choices not given as options come from
// the clock's settings file beside this program, as the window would show them.
// With --of-date (or --latitude) six more lines follow: the exact local sidereal
// time, mean and apparent, and the pole star of date on a polar scope's reticle.
// With --json the same numbers come as one JSON object; --clock asks instead whether
// the computer's clock can be trusted (the kernel, and a GPS through gpsd); --mount
// whether the mounts an INDI server follows agree with the clock, --set-mount sets them.

#include "ClockVerdict.h"
#include "CommandLineReader.h"
#include "ErrorReportText.h"
#include "Gpsd.h"
#include "LocalClock.h"
#include "LocaleForms.h"
#include "LongitudeChecks.h"
#include "MountCommand.h"
#include "ObserverChoices.h"
#include "ObserverSky.h"
#include "ScriptJson.h"
#include "Settings.h"
#include "SkyTexts.h"
#include "Tick.h"
#include "ViewOptions.h"
#include "ZoneGuard.h"

#include "QuorvelVersion.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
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

// Item index of a selector text; "aucun" (or "none") is no item selected (-1).
std::optional<std::int32_t> ItemIndex(std::span<const std::string_view> items, const std::string& text)
{
    if (text == "aucun" || text == "none")
        return -1;
    const std::int32_t index = ItemOfText(items, text);
    if (index < 0)
        return std::nullopt;
    return index;
}

// The observer's choices as the window stands after creating itself with the settings
// file beside the tool (when there is one and a choice is left to it), then with the
// given choices set as the observer would set them. The load's error, if any, in
// `error`.
TObserverInputs InputsFrom(const TGivenChoices& given, const std::string& settingsPath,
                           std::optional<TSettingsError>& error)
{
    // The file is read only when it supplies something: with every choice given, a
    // broken file beside the program does not stand in the way.
    TSettingsRead read;
    if (!given.All() && SettingsFileExists(settingsPath)) {
        read = LoadSettings(settingsPath);
        error = read.error;
    }
    TObserverInputs inputs = InputsAfterSetting(ChoicesAfterLoad(read));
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
        const std::optional<std::int32_t> zoneItem =
            ZoneItemGiving(offsets->utcOffsetSeconds, given.summerIndex.value_or(0));
        if (!zoneItem) {
            problem = QStringLiteral("le fuseau %1 est à %2 le %3 : aucun fuseau de -12 à +12 heures entières "
                                     "ne le donne")
                          .arg(QString::fromUtf8(zone.id()),
                               QString::fromStdString(UtcOffsetText(offsets->utcOffsetSeconds)), at);
            return false;
        }
        given.zoneIndex = zoneItem;
    }
    return true;
}

// What a selector's option takes, for a usage error: "de -12 à +12, aucun ou auto",
// "est, ouest ou aucun".
std::string ValuesText(std::span<const std::string_view> items, bool automatic)
{
    std::vector<std::string> values;
    if (items.size() > 3)
        values.push_back("de " + std::string(items.front()) + " à " + std::string(items.back()));
    else
        values.assign(items.begin(), items.end());
    values.emplace_back("aucun");
    if (automatic)
        values.emplace_back("auto");
    std::string text = values.front();
    for (std::size_t i = 1; i < values.size(); ++i)
        text += (i + 1 == values.size() ? " ou " : ", ") + values[i];
    return text;
}

// What the command line asks for, every value already checked.
struct TCommandLine {
    std::optional<TClockReading> instant;
    std::optional<QLocale> locale;
    TGivenChoices given;
    bool ofDate = false;            // --of-date, or implied by --latitude
    bool ofDateGiven = false;       // --of-date itself
    std::optional<double> latitude; // --latitude, degrees
    bool json = false;              // --json: one JSON object instead of the lines
    bool clock = false;             // --clock: the verdict on the computer's clock instead
    // --gpsd: where --clock asks; nothing when turned off.
    std::optional<TGpsdAddress> gpsd = TGpsdAddress{};
    bool mount = false;    // --mount: the mounts held against the clock instead
    bool setMount = false; // --set-mount: the mounts set from the clock
    // --indi: where --mount and --set-mount ask; nothing when turned off.
    std::optional<TIndiAddress> indi = TIndiAddress{};
};

// A selector's option: one of its items into `index`, "none" (no item selected), or
// "auto" when the selector can follow the system (`automatic` not null).
TOptionRow SelectorRow(std::string_view name, std::string_view valueName, std::string_view help,
                       std::span<const std::string_view> items, std::string_view label,
                       std::optional<std::int32_t>& index, bool* automatic)
{
    return {name, valueName, help, [items, label, &index, automatic](const std::string& value) -> std::string {
                if (automatic != nullptr && value == "auto") {
                    *automatic = true;
                    return {};
                }
                index = ItemIndex(items, value);
                if (!index)
                    return InvalidValueProblem(label, value, ValuesText(items, automatic != nullptr));
                return {};
            }};
}

// An edit's option: a whole number as the window's edit reads it (decimal with an
// optional sign, or hexadecimal after "$", "x" or "0x"). The window's edit replaces
// any other text by 0, which a script would never see: on the command line it is a
// usage error. (The settings file still loads through the edit's rule.)
TOptionRow EditRow(std::string_view name, std::string_view help, std::string_view label,
                   std::optional<std::string>& text)
{
    return {name, "ENTIER", help, [label, &text](const std::string& value) {
                if (ApplyEditRule(value).replaceByZero)
                    return InvalidValueProblem(label, value, "un nombre entier");
                text = value;
                return std::string();
            }};
}

// The tool's options, each filling `line`.
std::vector<TOptionRow> ToolOptions(TCommandLine& line)
{
    TGivenChoices& given = line.given;
    return {
        {"at", "AAAA-MM-JJTHH:MM:SS", "instant local, à la seconde (par défaut : maintenant)",
         [&line](const std::string& value) {
             line.instant = ParseInstant(QString::fromStdString(value));
             return line.instant ? std::string() : InvalidValueProblem("instant", value, "AAAA-MM-JJTHH:MM:SS");
         }},
        {"locale", "NOM", "paramètres régionaux, par exemple fr_FR (par défaut : ceux du système)",
         [&line](const std::string& value) {
             line.locale = QLocale(QString::fromStdString(value));
             if (line.locale->language() == QLocale::C && value != "C")
                 return "paramètres régionaux inconnus " + Quoted(value);
             return std::string();
         }},
        SelectorRow("zone", "Z",
                    "fuseau horaire de -12 à +12, aucun, ou auto : celui du système à l'instant (par défaut -12)",
                    kZoneItems, "fuseau horaire", given.zoneIndex, &given.zoneAuto),
        SelectorRow("summer", "S", "heure d'été +0, +1, aucun, ou auto : celle du système à l'instant (par défaut +0)",
                    kSummerItems, "heure d'été", given.summerIndex, &given.summerAuto),
        EditRow("degrees", "degrés de longitude, un nombre entier comme dans la fenêtre (par défaut 0)",
                "longitude en degrés", given.degreesText),
        EditRow("minutes", "minutes de longitude, un nombre entier comme dans la fenêtre (par défaut 0)",
                "longitude en minutes", given.minutesText),
        SelectorRow("side", "CÔTÉ", "est, ouest, ou aucun (par défaut est)", kEastWestItems, "côté",
                    given.eastWestIndex, nullptr),
        {"of-date",
         {},
         "ajoute six lignes : le temps sidéral local exact et la Polaire de la date sur le réticule",
         [&line](const std::string&) {
             line.ofDate = true;
             line.ofDateGiven = true;
             return std::string();
         }},
        {"latitude", "DEG",
         "latitude du site en degrés décimaux, strictement entre -90 et 90, nord positif : réfraction, "
         "σ\u00a0Octantis au sud ; implique --of-date",
         [&line](const std::string& value) {
             line.latitude = LatitudeOfText(value);
             line.ofDate = true;
             return line.latitude ? std::string() : InvalidValueProblem("latitude", value, kLatitudeTextForm);
         }},
        {"json",
         {},
         "un objet JSON au lieu des lignes (clés décrites dans man quorvel-tick)",
         [&line](const std::string&) {
             line.json = true;
             return std::string();
         }},
        {"clock",
         {},
         "dit si l'horloge de l'ordinateur est fiable, d'après le noyau et le GPS (gpsd)",
         [&line](const std::string&) {
             line.clock = true;
             return std::string();
         }},
        {"gpsd", "HÔTE:PORT", "où --clock interroge gpsd, ou aucun (par défaut localhost:2947)",
         [&line](const std::string& value) { return TakeGpsdOption(value, line.gpsd); }},
        {"mount",
         {},
         "dit si l'heure et le site des montures (INDI) sont ceux de l'horloge",
         [&line](const std::string&) {
             line.mount = true;
             return std::string();
         }},
        {"set-mount",
         {},
         "règle les montures (INDI) : heure TU, décalage, longitude, latitude connue",
         [&line](const std::string&) {
             line.setMount = true;
             return std::string();
         }},
        {"indi", "HÔTE:PORT", "où --mount interroge le serveur INDI, ou aucun (par défaut localhost:7624)",
         [&line](const std::string& value) { return TakeIndiOption(value, line.indi); }},
        QuestionRow(TQuestion::Help),
        QuestionRow(TQuestion::HelpAll, "affiche aussi le fichier de réglages et les codes de retour"),
        QuestionRow(TQuestion::Version),
    };
}

const THelpPage kHelpPage = {
    .program = kProgramName,
    .summary = "Affiche les six textes de l'horloge sidérale pour un instant, un par ligne :\n"
               "heure locale, heure TU, date, jour julien, heure sidérale locale et angle\n"
               "horaire de la Polaire ; avec --of-date, six de plus : le temps sidéral\n"
               "local exact et l'étoile polaire de la date sur le réticule d'un viseur polaire.\n"
               "Les choix qui ne sont pas donnés en options viennent de config_quorvel.txt,\n"
               "à côté du programme, tels que la fenêtre de l'horloge les montrerait ; sans\n"
               "ce fichier, les valeurs par défaut ci-dessous s'appliquent.\n",
    .optionsHeading = "Options (la valeur suit « = » ou vient en argument suivant) :",
    .column = 26,
    .moreForAll = "\n"
                  "Le fichier de réglages a cinq lignes : l'élément du fuseau horaire (0 pour -12\n"
                  "... 24 pour +12, -1 aucun), celui de l'heure d'été (0 pour +0, 1 pour +1),\n"
                  "les degrés et les minutes de longitude tels que tapés, et 0 pour est, 1 pour\n"
                  "ouest.\n"
                  "\n"
                  "Codes de retour : 0 les lignes sont écrites ; 1 la sortie n'a pas pu être\n"
                  "écrite ; 2 mauvaise utilisation, ou fichier de réglages illisible. Avec\n"
                  "--clock : 0 horloge fiable, 3 non vérifiée, 4 fausse. Avec --mount : 0 toutes\n"
                  "les montures sont d'accord, 3 aucun serveur, aucune monture connectée ou\n"
                  "monture non jugée, 4 une monture en désaccord. Avec --set-mount : 0 les\n"
                  "montures relisent Ok, 3 aucun serveur ou aucune monture connectée, 4 refusé\n"
                  "(horloge fausse, fuseau, ou la monture répond Alert).\n"
                  "\n"
                  "Exemple : quorvel-tick --at=2021-02-15T21:30:15 --zone=+1 --degrees=2 \\\n"
                  "          --minutes=20\n",
};

} // namespace

int main(int argc, char* argv[])
{
    // The arguments as bytes, as the window reads them: a byte that is not UTF-8 is
    // quoted as \xHH in both, never decoded by Qt into U+FFFD first.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    QCoreApplication app(argc, argv);

    TCommandLine line;
    const std::vector<TOptionRow> options = ToolOptions(line);
    const TCommandLineRead read = ReadCommandLine(options, arguments);
    if (!read.problem.empty()) {
        std::cerr << UsageErrorLine(kProgramName, read.problem);
        return kUsageError;
    }
    if (read.question)
        return WriteAnswer(kProgramName, AnswerText(*read.question, kHelpPage, options, kQuorvelVersion));

    if (line.mount || line.setMount) {
        // The mount's clock runs now: an instant given instead has nothing to hold it
        // against, and nothing to send.
        if (line.instant) {
            std::cerr << UsageErrorLine(kProgramName,
                                        "--mount et --set-mount lisent la monture maintenant : pas de --at avec eux");
            return kUsageError;
        }
        if (line.json || line.ofDateGiven || line.clock || (line.mount && line.setMount)) {
            std::cerr << UsageErrorLine(kProgramName, "--mount et --set-mount s'emploient seuls, sans --json, "
                                                      "--of-date ni --clock, et pas ensemble");
            return kUsageError;
        }
    }

    if (line.clock) {
        // The verdict judges the system clock itself: an instant given instead of it
        // has no verdict, and the sky's numbers have nothing to do with it.
        if (line.instant) {
            std::cerr << UsageErrorLine(kProgramName, "--clock juge l'horloge de l'ordinateur : pas de --at avec lui");
            return kUsageError;
        }
        if (line.json || line.ofDate) {
            std::cerr << UsageErrorLine(kProgramName, "--clock s'emploie sans --json, --of-date ni --latitude");
            return kUsageError;
        }
        const TClockJudgement judgement = JudgeSystemClock(line.gpsd);
        const int written = WriteAnswer(kProgramName, ClockLine(judgement) + '\n');
        return written != 0 ? written : ClockExitStatus(judgement.verdict);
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
    std::optional<TSettingsError> loadError;
    const TObserverInputs inputs = InputsFrom(line.given, SettingsPath(), loadError);
    if (loadError) {
        std::cerr << kProgramName << " : " << ErrorReportText(SettingsErrorText(*loadError, SettingsPath())) << '\n';
        return kSettingsError;
    }

    if (line.mount || line.setMount) {
        const TMountAnswer answer =
            RunMountCommand(TMountRequest{line.setMount, line.indi, line.gpsd, line.latitude, inputs});
        const int written = WriteAnswer(kProgramName, answer.lines);
        return written != 0 ? written : answer.status;
    }

    // What the window marks in red, said in its words: the lines are printed all the
    // same (the arithmetic takes any whole number), for scripts that rely on it.
    for (const bool degrees : {true, false})
        if (const std::optional<std::string> mark =
                OutOfRangeTooltip(degrees ? inputs.degrees : inputs.minutes, degrees))
            std::cerr << kProgramName << " : " << *mark << '\n';

    const QLocale locale = line.locale ? *line.locale : QLocale::system();
    const TLocaleForms forms = LocaleFormsFrom(locale);
    if (line.json) {
        try {
            return WriteAnswer(kProgramName, ScriptJson(reading, forms, inputs, line.ofDate, line.latitude));
        } catch (const std::exception& error) {
            std::cerr << UsageErrorLine(kProgramName, error.what());
            return kUsageError;
        }
    }
    const TTickTexts texts = ComputeTick(reading, forms, inputs);
    std::string out = texts.localTimeLine + '\n' + texts.universalTimeLine + '\n' + texts.dateLine + '\n'
                      + texts.julianDayLine + '\n' + texts.siderealTime + '\n' + texts.hourAngle + '\n';
    if (line.ofDate) {
        // Computed before anything is printed: a date the sky of date refuses (none
        // that --at can give) leaves stdout empty.
        try {
            TSkyRequest request;
            request.sidereal = true;
            request.poleStar = true;
            request.decimalSeparator = forms.decimalSeparator;
            const TObserverPlace place = PlaceOfLatitude(line.latitude, TPlaceSource::CommandLine);
            out += JoinedLines(ObserverSkyOf(reading, inputs, place, request).lines) + '\n';
        } catch (const std::exception& error) {
            std::cerr << UsageErrorLine(kProgramName, error.what());
            return kUsageError;
        }
    }
    return WriteAnswer(kProgramName, out);
}
