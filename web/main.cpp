// quorvel-web: the clock and the polar-scope reticle as a red page for a phone at
// the mount, read-only. It reads the window's choices beside itself (never writes
// them) and asks the same witnesses of the computer's clock as the window.

#include "CommandLineReader.h"
#include "Gpsd.h"
#include "HttpServer.h"
#include "Indi.h"
#include "Settings.h"
#include "WebClock.h"

#include "QuorvelVersion.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/resource.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgramName = "quorvel-web";
constexpr int kUsageError = 2;
// Descriptors the server may hold: one per connection (HttpServer.h), a few more.
constexpr rlim_t kWantedDescriptors = 8192;

struct TCommandLine {
    TListenAddress listen = *ParseListenAddress(kDefaultListen);
    std::vector<std::string> hostNames;
    std::optional<TGpsdAddress> gpsd = TGpsdAddress{};
    std::optional<TIndiAddress> indi = TIndiAddress{};
};

std::vector<TOptionRow> Options(TCommandLine& line)
{
    return {
        {"listen", "ADRESSE:PORT",
         "où écouter (par défaut 127.0.0.1:8090, cette machine seule ; 0.0.0.0:8090 pour un téléphone du réseau)",
         [&line](const std::string& value) {
             const std::optional<TListenAddress> address = ParseListenAddress(value);
             if (!address)
                 return InvalidValueProblem("adresse d'écoute", value, "ADRESSE:PORT, par exemple 0.0.0.0:8090");
             line.listen = *address;
             return std::string();
         }},
        {"host", "NOM[,NOM...]",
         "noms sous lesquels la page peut aussi être demandée (par exemple pi.local), en plus de son adresse et "
         "de localhost",
         [&line](const std::string& value) {
             std::size_t start = 0;
             while (start <= value.size()) {
                 const std::size_t comma = std::min(value.find(',', start), value.size());
                 const std::string name = value.substr(start, comma - start);
                 if (!AcceptableHostName(name))
                     return InvalidValueProblem("nom d'hôte", name, "lettres, chiffres, points et tirets");
                 line.hostNames.push_back(name);
                 start = comma + 1;
             }
             return std::string();
         }},
        {"gpsd", "HÔTE:PORT", "où demander l'heure et le lieu à gpsd, ou aucun (par défaut localhost:2947)",
         [&line](const std::string& value) { return TakeGpsdOption(value, line.gpsd); }},
        {"indi", "HÔTE:PORT", "où suivre la monture (serveur INDI), ou aucun (par défaut localhost:7624)",
         [&line](const std::string& value) { return TakeIndiOption(value, line.indi); }},
        QuestionRow(TQuestion::Help),
        QuestionRow(TQuestion::HelpAll, "affiche aussi ce que la page montre et les codes de retour"),
        QuestionRow(TQuestion::Version),
    };
}

const THelpPage kHelpPage = {
    .program = kProgramName,
    .summary = "Sert une page rouge sur noir, en lecture seule, pour un téléphone au pied de\n"
               "la monture : les six lignes de l'horloge, le ciel de la date, le réticule du\n"
               "viseur polaire avec l'étoile polaire à sa place ce soir, et les avertissements.\n"
               "Les choix viennent de config_quorvel.txt et options_quorvel.txt, à côté du\n"
               "programme, et sont suivis pendant qu'il tourne ; il ne les écrit jamais.\n",
    .optionsHeading = "Options (la valeur suit « = » ou vient en argument suivant) :",
    .column = 26,
    .moreForAll = "\n"
                  "Adresses : / la page, /etat.json l'état pour les scripts (les clés de\n"
                  "quorvel-tick --json --of-date, plus horloge et avertissements), /flux l'heure\n"
                  "chaque seconde (Server-Sent Events). Écouter sur 0.0.0.0 montre à tout le\n"
                  "réseau l'heure et les coordonnées du site, en lecture seule.\n"
                  "\n"
                  "Codes de retour : 0 arrêt demandé ; 2 mauvaise utilisation, ou adresse sur\n"
                  "laquelle il ne peut pas écouter.\n",
};

// Why a listening socket could not be made, in French.
std::string ListenProblem(const TListenAddress& address, int error)
{
    std::string why;
    switch (error) {
    case EADDRINUSE:
        why = "le port est déjà pris par un autre programme";
        break;
    case EACCES:
    case EPERM:
        why = "accès refusé (un port sous 1024 demande des droits)";
        break;
    case EADDRNOTAVAIL:
        why = "cette adresse n'est pas une adresse de la machine";
        break;
    case EAFNOSUPPORT:
        why = "IPv6 n'est pas disponible";
        break;
    default:
        why = error != 0 ? std::strerror(error) : "refusé";
    }
    return "impossible d'écouter sur " + ListenAddressText(address) + " : " + why;
}

} // namespace

int main(int argc, char* argv[])
{
    // A termination request (systemctl stop, Ctrl+C) ends the event loop, and the
    // server closes its connections: taken through a descriptor, in Qt's thread,
    // never in a signal handler. Blocked before any thread starts, so that none of
    // them takes the signal instead.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    const int endingSignals = ::signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK);
    // The arguments as bytes, read as the window and the tool read theirs.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    QCoreApplication app(argc, argv);

    TCommandLine line;
    const std::vector<TOptionRow> options = Options(line);
    const TCommandLineRead read = ReadCommandLine(options, arguments);
    if (!read.problem.empty()) {
        std::cerr << UsageErrorLine(kProgramName, read.problem);
        return kUsageError;
    }
    if (read.question)
        return WriteAnswer(kProgramName, AnswerText(*read.question, kHelpPage, options, kQuorvelVersion));

    // Every connection is a descriptor: as many as the system lets this process have,
    // up to what the server may hold.
    rlimit descriptors{};
    if (::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur < kWantedDescriptors) {
        descriptors.rlim_cur = std::min(descriptors.rlim_max, kWantedDescriptors);
        ::setrlimit(RLIMIT_NOFILE, &descriptors);
    }

    QSocketNotifier endNotifier(endingSignals, QSocketNotifier::Read);
    QObject::connect(&endNotifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });

    THttpServer server;
    TWebClock clock(server, {SettingsPath(), line.gpsd, line.indi, {}});
    int cause = 0;
    if (!server.Start(line.listen, line.hostNames, clock.Callbacks(), cause)) {
        std::cerr << kProgramName << " : " << ListenProblem(line.listen, cause) << '\n';
        return kUsageError;
    }
    std::cerr << kProgramName << " : page servie sur http://" << ListenAddressText(line.listen) << "/\n";
    return app.exec();
}
