#include "ExitSave.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct TPending {
    bool waiting = false;
    std::string path;
    TSettingsValues values;
};

// Built before main runs, so that it outlives the exit handler registered in main
// (handlers run before the objects that were built ahead of their registration go).
TPending gPending;

void SaveOnExit()
{
    if (!gPending.waiting)
        return;
    gPending.waiting = false;
    const TSaveOutcome outcome = SaveSettings(gPending.path, gPending.values);
    if (!outcome.ok)
        std::fputs(SaveFailureLine("quorvel", outcome).c_str(), stderr);
}

} // namespace

void KeepPendingChoices(const std::string& path, const TSettingsValues& values)
{
    gPending.path = path;
    gPending.values = values;
    gPending.waiting = true;
}

void ForgetPendingChoices()
{
    gPending.waiting = false;
}

void SavePendingChoicesAtExit()
{
    static bool installed = false;
    if (!installed)
        installed = std::atexit(SaveOnExit) == 0;
}
