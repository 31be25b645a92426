#pragma once

// What the window's process makes sure of before anything else runs: standard
// descriptors that lead somewhere, a closed pipe that does not kill it, and an X
// display that answers before Qt tries it (Qt aborts, in English, with a core dump).

#include <string>

struct TWindowCommandLine;

// Reopens each of the descriptors 0, 1 and 2 that is closed on /dev/null, so that
// nothing the program opens later (the termination socket, a settings file) takes
// their number and receives what is meant for a terminal; and ignores SIGPIPE, so
// that a standard error whose reader has gone (quorvel 2>&1 | head -1) does not end
// the run, unsaved, at the next warning. First thing in main.
void PrepareStandardDescriptorsAndSignals();

// True when the X display `displayName` accepts a connection within `milliseconds`
// (libxcb, loaded for the check; true when it cannot be loaded, leaving it to Qt).
bool XDisplayAnswers(const std::string& displayName, int milliseconds);

// The X display the window will open on and that is to be checked first: DISPLAY,
// when Qt is to use its X11 platform and neither the platform nor the display is
// chosen on the command line; empty when there is nothing to check.
std::string XDisplayToCheck(const TWindowCommandLine& commandLine);

// Why the window cannot open on that display, in French, with its line ends.
std::string DisplayNotAnsweringText(const std::string& displayName);
