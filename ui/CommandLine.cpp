/*
 * Turns the arguments after the program's name into a TWindowCommandLine and carries out what that
 * record asks of the window. One table of options serves both reading and help: its setters write
 * straight into the record while ReadCommandLine runs, and the help is made from the same rows. A
 * window being started takes its addresses from GpsdOfCommandLine and IndiOfCommandLine and the
 * rest from ApplyWindowOptions. A second start's arguments are read again, from the raw strings,
 * and go through that same ApplyWindowOptions.
 */
#include "CommandLine.h"

#include "CommandLineReader.h"
#include "QuorvelVersion.h"
#include "Unit1.h"
#include "ViewOptions.h"

namespace {

constexpr const char* kProgramName = "quorvel";

// The window's options: its own, then Qt's, which Qt reads while the application is
// built (with one dash or two; the value as the next argument, or after "=" for the
// few that Qt reads that way).
std::vector<TOptionRow> WindowOptions(TWindowCommandLine& line)
{
    // Makes the setter of an option without a value. It holds a reference to the field in the
    // caller's record, so the rows must not outlive that record. The string a setter returns is
    // the usage problem, empty when there is none.
    const auto given = [](bool& flag) {
        return [&flag](const std::string&) {
            flag = true;
            return std::string();
        };
    };
    // Each occurrence overwrites the one before: "-display :0 -display :1" leaves ":1".
    const auto named = [](std::optional<std::string>& name) {
        return [&name](const std::string& value) {
            name = value;
            return std::string();
        };
    };
    // Kinds for the rows that are Qt's. Most of these have an empty setter: they are listed and
    // described, but nothing of them is kept in the record.
    constexpr TOptionKind kNext = TOptionKind::PassThrough;
    constexpr TOptionKind kNextOrEquals = TOptionKind::PassThroughOrEquals;
    return {
        {"nuit", {}, "ouvre la fenêtre en vision de nuit, rouge sur noir", given(line.nightVision)},
        {"viseur", {}, "ouvre aussi le viseur polaire (Ctrl+R)", given(line.polarView)},
        {"latitude", "DEG",
         "latitude du site pour le viseur polaire, en degrés décimaux, strictement entre -90 et 90, nord "
         "positif ; pour cette séance, au lieu de celle d'options_quorvel.txt (le GPS passe avant)",
         [&line](const std::string& value) {
             // A refused value leaves the latitude empty, and that emptiness is what the next line
             // tests. It asks whether there is a number, not whether the number is non-zero, so 0,
             // the equator, counts as given.
             line.latitude = LatitudeOfText(value);
             return line.latitude ? std::string() : InvalidValueProblem("latitude", value, kLatitudeTextForm);
         }},
        {"gpsd", "HÔTE:PORT", "où demander l'heure et la position au GPS, ou aucun (localhost:2947)",
         [&line](const std::string& value) { return TakeGpsdOption(value, line.gpsd.emplace()); }},
        {"indi", "HÔTE:PORT", "où lire l'heure et le site des montures (INDI), ou aucun (localhost:7624)",
         [&line](const std::string& value) { return TakeIndiOption(value, line.indi.emplace()); }},
        QuestionRow(TQuestion::Help),
        QuestionRow(TQuestion::HelpAll, "affiche aussi les options de Qt que la fenêtre accepte"),
        QuestionRow(TQuestion::Version),
        {"platform", "NOM[:RÉGLAGES]", "plateforme graphique : xcb (X11), wayland, offscreen...", named(line.platform),
         kNext},
        {"platformpluginpath", "DOSSIER", "dossier des greffons de plateforme", {}, kNext},
        {"platformtheme", "THÈME", "thème de la plateforme", {}, kNext},
        {"plugin", "GREFFON", "greffon d'entrée à charger en plus", {}, kNext},
        {"display", "AFFICHAGE", "serveur X où ouvrir la fenêtre, par exemple :0 (xcb)", named(line.display), kNext},
        {"name", "NOM", "nom de la fenêtre pour le gestionnaire de fenêtres (xcb)", {}, kNext},
        {"visual", "NUMÉRO", "visuel X à employer (xcb)", {}, kNext},
        {"qwindowgeometry", "GÉOMÉTRIE", "taille et place de la fenêtre, par exemple 486x146+643+229", {}, kNext},
        {"geometry", "GÉOMÉTRIE", "la même chose (xcb)", {}, kNext},
        {"qwindowtitle", "TITRE", "titre de la fenêtre", {}, kNext},
        {"title", "TITRE", "la même chose (xcb)", {}, kNext},
        {"qwindowicon", "ICÔNE", "icône de la fenêtre", {}, kNext},
        {"icon", "ICÔNE", "la même chose (xcb)", {}, kNext},
        {"session", "SESSION", "session du bureau à reprendre (donnée par le gestionnaire de session)", {}, kNext},
        {"style", "STYLE", "style des contrôles, par exemple fusion", {}, kNextOrEquals},
        {"stylesheet", "FICHIER", "feuille de style des contrôles", {}, kNextOrEquals},
        {"qmljsdebugger", "RÉGLAGES", "débogueur QML", {}, TOptionKind::PassThroughEqualsOnly},
        {"reverse", {}, "dispose la fenêtre de droite à gauche", {}, kNext},
        {"nograb", {}, "ne capture jamais la souris ni le clavier", {}, kNext},
        {"dograb", {}, "capture la souris et le clavier même sous un débogueur", {}, kNext},
        {"widgetcount", {}, "compte les contrôles créés, à la fin de l'exécution", {}, kNext},
        {"testability", {}, "charge le greffon de test de Qt", {}, kNext},
    };
}

// The key list in the closing text is aligned by hand: its descriptions start at column 22, like
// .column ("Ctrl+N" is 2 spaces, 6 characters and 14 spaces). A change to .column needs the same
// change in those lines.
const THelpPage kHelpPage = {
    .program = kProgramName,
    .summary = "Horloge sidérale pour l'observateur : heure locale, heure TU, date, jour\n"
               "julien, heure sidérale locale et angle horaire de la Polaire, dans une petite\n"
               "fenêtre toujours au premier plan.\n"
               "\n"
               "Les choix (fuseau horaire, heure d'été, longitude) sont gardés dans\n"
               "config_quorvel.txt, à côté du programme, dès qu'ils changent.\n"
               "Une seule fenêtre s'ouvre par fichier de réglages : relancer le programme\n"
               "ramène au premier plan la fenêtre déjà ouverte.\n",
    .optionsHeading = "Options :",
    .column = 22,
    .alignLongNames = true,
    .passThroughHeading = "Options de Qt, la bibliothèque de la fenêtre (un tiret ou deux) :",
    .passThroughColumn = 30,
    .closing = "\n"
               "Touches, dans l'horloge comme dans le viseur polaire :\n"
               "  Ctrl+N              vision de nuit ou de jour\n"
               "  Ctrl+moins          de nuit, assombrit les rouges\n"
               "  Ctrl+plus, Ctrl+=   de nuit, les ravive\n"
               "  Ctrl+R              ouvre ou ferme le viseur polaire\n"
               "  Ctrl+G              prend la longitude du GPS\n"
               "  Ctrl+M              envoie l'heure et le site aux montures (INDI)\n"
               "  F11, Échap          viseur en plein écran, et retour\n"
               "Dans le viseur : 1, 2, 3 le réticule, V la vue, flèches (Maj : dix degrés)\n"
               "et Ctrl+molette la rotation.\n"
               "\n"
               "Dans un terminal, quorvel-tick donne les mêmes textes pour un instant choisi.\n",
};

} // namespace

TWindowCommandLine ReadWindowCommandLine(const std::vector<std::string>& arguments)
{
    TWindowCommandLine line;
    // The table is a temporary whose setters point into `line`. It is gone at the end of this
    // statement, so `line` outlives it and holds whatever the setters wrote.
    const TCommandLineRead read = ReadCommandLine(WindowOptions(line), arguments);
    // The problem is looked at before the question, so a line with both --help and a mistake is a
    // usage error.
    if (!read.problem.empty()) {
        // Setters that ran before the mistake was found have already written their fields: with
        // --nuit followed by a bad latitude, nightVision is true here. Starting from a fresh
        // record keeps half a command line from being acted on.
        line = TWindowCommandLine();
        line.request = TWindowCommandLine::TRequest::UsageError;
        line.problem = read.problem;
    } else if (read.question) {
        // Fields set by other options stay as they were read, so callers must look at `request`
        // before they use them.
        line.request = TWindowCommandLine::TRequest::Answer;
        line.question = *read.question;
    }
    return line;
}

std::string WindowAnswerText(TQuestion question)
{
    // The setters need a record to refer to even when only the rows' texts are wanted. It is named
    // so that it lives as long as the rows do.
    TWindowCommandLine unused;
    return AnswerText(question, kHelpPage, WindowOptions(unused), kQuorvelVersion);
}

std::string WindowUsageErrorText(const std::string& problem)
{
    return UsageErrorLine(kProgramName, problem);
}

std::optional<TGpsdAddress> GpsdOfCommandLine(const TWindowCommandLine& commandLine)
{
    // Three cases: no --gpsd gives the default address; --gpsd with an address gives that address;
    // --gpsd turned off gives an empty optional. The outer optional says whether the option was
    // given, the inner one whether there is an address.
    return commandLine.gpsd ? *commandLine.gpsd : std::optional<TGpsdAddress>(TGpsdAddress{});
}

// Tells "not given" from "turned off" in the same way as GpsdOfCommandLine.
std::optional<TIndiAddress> IndiOfCommandLine(const TWindowCommandLine& commandLine)
{
    return commandLine.indi ? *commandLine.indi : std::optional<TIndiAddress>(TIndiAddress{});
}

void ApplyWindowOptions(TForm1& form, const TWindowCommandLine& commandLine)
{
    // A start without --nuit leaves the running window's look as it is: a second start
    // from the menu does not take a night window back to day. Likewise without
    // --gpsd the window goes on asking where it asks.
    if (commandLine.nightVision)
        form.SetNightVision(true);
    // The addresses are compared first, so a second start that names the address already in use
    // changes nothing. An option that turns the source off compares as empty and is passed on when
    // the window has an address. Gpsd() and Indi() are dereferenced here, so the form must already
    // have both.
    if (commandLine.gpsd && form.Gpsd()->Address() != *commandLine.gpsd)
        form.SetGpsdAddress(*commandLine.gpsd);
    if (commandLine.indi && form.Indi()->Address() != *commandLine.indi)
        form.SetIndiAddress(*commandLine.indi);
    // Without --latitude nothing is offered, so a later start does not withdraw a latitude given
    // by an earlier one.
    if (commandLine.latitude)
        form.OfferLatitude(TPlaceSource::CommandLine, commandLine.latitude);
    // Comes last: the look, the addresses and the latitude of this command line are applied before
    // the view opens. There is no opposite option, so a start without --viseur does not close an
    // open view.
    if (commandLine.polarView)
        form.OpenPolarView(); // at start, once the window has taken its place
}

void ActOnHandedOverCommandLine(TForm1& form, const std::vector<std::string>& arguments)
{
    // showNormal() would also take a maximised or full-screen window back to its normal size, so
    // it is kept for the minimised one.
    if (form.isMinimized())
        form.showNormal();
    else
        form.show();
    // raise() changes only the stacking order; the keyboard focus has to be asked for separately.
    form.raise();
    form.activateWindow();
    const TWindowCommandLine commandLine = ReadWindowCommandLine(arguments);
    // A question or a usage error changes no option of the window, though the window has already
    // come to the front.
    if (commandLine.request == TWindowCommandLine::TRequest::OpenWindow)
        ApplyWindowOptions(form, commandLine);
}
