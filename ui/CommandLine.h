#pragma once

// The window program's command line, read before anything needs a display so that
// `quorvel --help` answers in a terminal too. The program's own options are few;
// Qt's own options (-platform, -display, -style, ...) pass through to Qt, which
// takes them out of the arguments when the application is built.

#include "CommandLineReader.h"
#include "Gpsd.h"
#include "Indi.h"

#include <optional>

#include <string>
#include <vector>

class TForm1;

// What one start of the program asks for.
struct TWindowCommandLine {
    enum class TRequest { OpenWindow, Answer, UsageError };
    TRequest request = TRequest::OpenWindow;
    TQuestion question = TQuestion::Help; // what to answer (Answer)
    std::string problem;                  // the usage error, one line without the program's name
    // Qt's -platform and -display, the last of each (Qt takes the last): the platforms
    // to try and the X server to open on, chosen on the line.
    std::optional<std::string> platform;
    std::optional<std::string> display;
    // Options that change the running window; the window acts on them at start and
    // again when a second start hands its command line over.
    bool nightVision = false; // --nuit
    bool polarView = false;   // --viseur: the polar-scope view opens
    // --latitude: the polar-scope view's latitude for this run, over the options
    // file's (which it leaves as it is); the GPS's still comes first.
    std::optional<double> latitude;
    // --gpsd: where to ask gpsd (an address, or nothing when turned off); not given,
    // the window keeps what it asks (at start: localhost:2947). Never stored.
    std::optional<std::optional<TGpsdAddress>> gpsd;
    // --indi: where to read the mounts (an address, or nothing when turned off); the
    // same rule as --gpsd (at start: localhost:7624). Never stored.
    std::optional<std::optional<TIndiAddress>> indi;
};

// Reads the arguments after the program's name (see ReadCommandLine). Every usage
// error counts, wherever it stands; otherwise the first of --help, --help-all and
// --version is answered.
TWindowCommandLine ReadWindowCommandLine(const std::vector<std::string>& arguments);

// The texts the program prints (UTF-8, French), each ending with a line end.
std::string WindowAnswerText(TQuestion question);             // the help, all of it, or "quorvel 0.1"
std::string WindowUsageErrorText(const std::string& problem); // one line naming it, and "essayez --help"

// Where a window started with this command line asks gpsd: --gpsd's, else the
// default address.
std::optional<TGpsdAddress> GpsdOfCommandLine(const TWindowCommandLine& commandLine);

// Where a window started with this command line reads the mounts: --indi's, else the
// default address.
std::optional<TIndiAddress> IndiOfCommandLine(const TWindowCommandLine& commandLine);

// Applies the options that change the window. Runs once the window is built, and
// for each command line a second start hands over. The polar-scope view opens beside
// the window once the window has taken its place on the screen.
void ApplyWindowOptions(TForm1& form, const TWindowCommandLine& commandLine);

// A second start's command line, handed over to the running window: the window
// comes to the front (un-minimised, raised, given the focus) and applies the
// options it understands. The second start has already refused bad usage.
void ActOnHandedOverCommandLine(TForm1& form, const std::vector<std::string>& arguments);
