#pragma once

// The choices the observer made that no save has written yet, kept in plain memory,
// and their save on the way out when the process ends without the event loop's
// help: Qt ends the program through exit(1) when the X server goes away, and the
// choices typed in the last second (the save waits for them to be still) would be
// lost. The handler reads nothing of Qt: only what is kept here.

#include "Settings.h"

#include <string>

// The choices to write to `path` should the process end now.
void KeepPendingChoices(const std::string& path, const TSettingsValues& values);

// Nothing waits any more (a save has written it).
void ForgetPendingChoices();

// From now on, an exit with choices pending saves them first (the same atomic save)
// and says on the standard error when it could not. Installed once, early in main.
void SavePendingChoicesAtExit();
