#pragma once

// The command-line options that act on the window: read at start, and again when a
// later start hands its command line over to the window already running.

#include <QStringList>

class TForm1;

// "--nuit" puts the window in night vision. Without it the window keeps its look:
// a second start without the option does not take a running night window back to
// day. Other arguments are left to whoever reads them.
void ApplyCommandLine(TForm1& form, const QStringList& arguments);
