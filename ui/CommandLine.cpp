#include "CommandLine.h"

#include "CommandLineText.h"
#include "QuorvelVersion.h"
#include "Unit1.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr const char* kProgramName = "quorvel";

// The program's own options.
enum class TOwnOption { NightVision, Help, HelpAll, Version };

struct TOwnOptionRow {
    TOwnOption option;
    const char* name;      // with its dashes
    const char* shortName; // nullptr when none
    const char* help;
};

const TOwnOptionRow kOwnOptions[] = {
    {TOwnOption::NightVision, "--nuit", nullptr, "ouvre la fenêtre en vision de nuit, rouge sur noir"},
    {TOwnOption::Help, "--help", "-h", "affiche cette aide et s'arrête"},
    {TOwnOption::HelpAll, "--help-all", nullptr, "affiche aussi les options de Qt que la fenêtre accepte"},
    {TOwnOption::Version, "--version", nullptr, "affiche la version et s'arrête"},
};

// Qt's own options, as Qt reads them while the application is built: with one dash
// or two, followed by their value as the next argument, or after "=" for the few
// that Qt reads that way.
enum class TQtValue { None, NextArgument, NextArgumentOrEquals, EqualsOnly };

struct TQtOptionRow {
    const char* name; // without dashes
    TQtValue value;
    const char* valueName; // for the help
    const char* help;
};

const TQtOptionRow kQtOptions[] = {
    {"platform", TQtValue::NextArgument, "NOM[:RÉGLAGES]", "plateforme graphique : xcb (X11), wayland, offscreen..."},
    {"platformpluginpath", TQtValue::NextArgument, "DOSSIER", "dossier des greffons de plateforme"},
    {"platformtheme", TQtValue::NextArgument, "THÈME", "thème de la plateforme"},
    {"plugin", TQtValue::NextArgument, "GREFFON", "greffon d'entrée à charger en plus"},
    {"display", TQtValue::NextArgument, "AFFICHAGE", "serveur X où ouvrir la fenêtre, par exemple :0 (xcb)"},
    {"name", TQtValue::NextArgument, "NOM", "nom de la fenêtre pour le gestionnaire de fenêtres (xcb)"},
    {"visual", TQtValue::NextArgument, "NUMÉRO", "visuel X à employer (xcb)"},
    {"qwindowgeometry", TQtValue::NextArgument, "GÉOMÉTRIE",
     "taille et place de la fenêtre, par exemple 486x146+643+229"},
    {"geometry", TQtValue::NextArgument, "GÉOMÉTRIE", "la même chose (xcb)"},
    {"qwindowtitle", TQtValue::NextArgument, "TITRE", "titre de la fenêtre"},
    {"title", TQtValue::NextArgument, "TITRE", "la même chose (xcb)"},
    {"qwindowicon", TQtValue::NextArgument, "ICÔNE", "icône de la fenêtre"},
    {"icon", TQtValue::NextArgument, "ICÔNE", "la même chose (xcb)"},
    {"session", TQtValue::NextArgument, "SESSION",
     "session du bureau à reprendre (donnée par le gestionnaire de session)"},
    {"style", TQtValue::NextArgumentOrEquals, "STYLE", "style des contrôles, par exemple fusion"},
    {"stylesheet", TQtValue::NextArgumentOrEquals, "FICHIER", "feuille de style des contrôles"},
    {"qmljsdebugger", TQtValue::EqualsOnly, "RÉGLAGES", "débogueur QML"},
    {"reverse", TQtValue::None, nullptr, "dispose la fenêtre de droite à gauche"},
    {"nograb", TQtValue::None, nullptr, "ne capture jamais la souris ni le clavier"},
    {"dograb", TQtValue::None, nullptr, "capture la souris et le clavier même sous un débogueur"},
    {"widgetcount", TQtValue::None, nullptr, "compte les contrôles créés, à la fin de l'exécution"},
    {"testability", TQtValue::None, nullptr, "charge le greffon de test de Qt"},
};

const TOwnOptionRow* FindOwnOption(const std::string& argument)
{
    for (const TOwnOptionRow& row : kOwnOptions)
        if (argument == row.name || (row.shortName != nullptr && argument == row.shortName))
            return &row;
    return nullptr;
}

// The Qt option an argument names ("-platform", "--platform", "-style=fusion"), and
// whether its value comes after "=" in the same argument.
const TQtOptionRow* FindQtOption(std::string argument, bool& valueAttached)
{
    if (argument.rfind("--", 0) == 0)
        argument.erase(0, 1);
    if (argument.size() < 2 || argument[0] != '-')
        return nullptr;
    const std::string word = argument.substr(1);
    for (const TQtOptionRow& row : kQtOptions) {
        const bool takesEquals = row.value == TQtValue::NextArgumentOrEquals || row.value == TQtValue::EqualsOnly;
        if (word == row.name && row.value != TQtValue::EqualsOnly) {
            valueAttached = false;
            return &row;
        }
        if (takesEquals && word.rfind(std::string(row.name) + "=", 0) == 0) {
            valueAttached = true;
            return &row;
        }
    }
    return nullptr;
}

TWindowCommandLine::TRequest RequestOf(TOwnOption option)
{
    switch (option) {
    case TOwnOption::Help:
        return TWindowCommandLine::TRequest::ShowHelp;
    case TOwnOption::HelpAll:
        return TWindowCommandLine::TRequest::ShowHelpAll;
    case TOwnOption::Version:
        return TWindowCommandLine::TRequest::ShowVersion;
    case TOwnOption::NightVision:
        break;
    }
    return TWindowCommandLine::TRequest::OpenWindow;
}

// The problem with the arguments, empty when there is none; fills `line` as it goes.
std::string ReadArguments(const std::vector<std::string>& arguments, TWindowCommandLine& line)
{
    std::vector<TOwnOption> given;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-")
            return "argument inattendu " + Quoted(argument);
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (const TOwnOptionRow* own = FindOwnOption(argument)) {
            if (std::find(given.begin(), given.end(), own->option) != given.end())
                return "option donnée deux fois : " + Quoted(own->name);
            given.push_back(own->option);
            if (own->option == TOwnOption::NightVision)
                line.nightVision = true;
            else if (line.request == TWindowCommandLine::TRequest::OpenWindow)
                line.request = RequestOf(own->option);
            continue;
        }
        const std::size_t equals = argument.find('=');
        if (equals != std::string::npos && FindOwnOption(argument.substr(0, equals)))
            return "l'option " + Quoted(argument.substr(0, equals)) + " ne prend pas de valeur";
        bool valueAttached = false;
        if (const TQtOptionRow* qt = FindQtOption(argument, valueAttached)) {
            if (qt->value != TQtValue::None && !valueAttached) {
                if (i + 1 == arguments.size())
                    return "l'option " + Quoted(argument) + " attend une valeur (" + qt->valueName + ")";
                ++i;
            }
            line.platformGiven = line.platformGiven || std::strcmp(qt->name, "platform") == 0;
            line.displayGiven = line.displayGiven || std::strcmp(qt->name, "display") == 0;
            continue;
        }
        return "option inconnue " + Quoted(argument);
    }
    return {};
}

} // namespace

TWindowCommandLine ReadWindowCommandLine(const std::vector<std::string>& arguments)
{
    TWindowCommandLine line;
    const std::string problem = ReadArguments(arguments, line);
    if (!problem.empty()) {
        line = TWindowCommandLine();
        line.request = TWindowCommandLine::TRequest::UsageError;
        line.problem = problem;
    }
    return line;
}

std::string WindowVersionText()
{
    return std::string(kProgramName) + " " + kQuorvelVersion + "\n";
}

std::string WindowHelpText(bool withQtOptions)
{
    std::string text = std::string("Utilisation : ") + kProgramName
                       + " [OPTION]...\n"
                         "Horloge sidérale pour l'observateur : heure locale, heure TU, date, jour julien,\n"
                         "heure sidérale locale et angle horaire de la Polaire, dans une petite fenêtre\n"
                         "toujours au premier plan.\n"
                         "\n"
                         "Les choix (fuseau horaire, heure d'été, longitude) sont gardés dans\n"
                         "config_quorvel.txt, à côté du programme, dès qu'ils changent.\n"
                         "Une seule fenêtre s'ouvre par fichier de réglages : relancer le programme\n"
                         "ramène au premier plan la fenêtre déjà ouverte.\n"
                         "\n"
                         "Options :\n";
    for (const TOwnOptionRow& row : kOwnOptions) {
        const std::string names =
            row.shortName != nullptr ? std::string(row.shortName) + ", " + row.name : std::string("    ") + row.name;
        text += "  " + PadToColumn(names, 16) + row.help + "\n";
    }
    if (withQtOptions) {
        text += "\nOptions de Qt, la bibliothèque de la fenêtre (un tiret ou deux) :\n";
        for (const TQtOptionRow& row : kQtOptions) {
            std::string names = std::string("-") + row.name;
            if (row.value != TQtValue::None)
                names += (row.value == TQtValue::EqualsOnly ? "=" : " ") + std::string(row.valueName);
            text += "  " + PadToColumn(names, 30) + row.help + "\n";
        }
    }
    text += "\n"
            "Dans un terminal, quorvel-tick donne les mêmes textes pour un instant choisi.\n";
    return text;
}

std::string WindowUsageErrorText(const std::string& problem)
{
    return UsageErrorLine(kProgramName, problem);
}

std::string NoDisplayText()
{
    return std::string(kProgramName)
           + " : aucun affichage graphique trouvé (ni DISPLAY ni WAYLAND_DISPLAY n'est défini).\n"
             "Lancez l'horloge depuis le bureau ; dans un terminal, quorvel-tick donne les mêmes textes.\n";
}

bool GraphicalDisplayNamed(const TWindowCommandLine& commandLine, const char* display, const char* waylandDisplay,
                           const char* qpaPlatform)
{
    const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
    return set(display) || set(waylandDisplay) || set(qpaPlatform) || commandLine.platformGiven
           || commandLine.displayGiven;
}

void ApplyWindowOptions(TForm1& form, const TWindowCommandLine& commandLine)
{
    // A start without --nuit leaves the running window's look as it is: a second start
    // from the menu does not take a night window back to day.
    if (commandLine.nightVision)
        form.SetNightVision(true);
}

void ActOnHandedOverCommandLine(TForm1& form, const std::vector<std::string>& arguments)
{
    if (form.isMinimized())
        form.showNormal();
    else
        form.show();
    form.raise();
    form.activateWindow();
    const TWindowCommandLine commandLine = ReadWindowCommandLine(arguments);
    if (commandLine.request == TWindowCommandLine::TRequest::OpenWindow)
        ApplyWindowOptions(form, commandLine);
}
