#include "ExitSave.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// The longest a save may be late before the watch takes it over. The loop saves a
// second after the last choice; two more seconds without it mean that the loop does
// not turn (a slow machine that is merely late only gets the same file written twice).
constexpr std::chrono::milliseconds kWindowGrace{2000};

} // namespace

TPendingSaves::TPendingSaves(std::chrono::milliseconds grace)
    : grace_(grace)
{ }

TPendingSaves::~TPendingSaves()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    if (watch_.joinable())
        watch_.join();
}

void TPendingSaves::Keep(TPendingFile file, TSave save, std::chrono::milliseconds dueIn)
{
    {
        const std::lock_guard lock(mutex_);
        TWaiting& waiting = files_[static_cast<int>(file)];
        waiting.waiting = true;
        waiting.save = std::move(save);
        waiting.deadline = std::chrono::steady_clock::now() + dueIn + grace_;
        if (!watch_.joinable())
            watch_ = std::thread([this] { Watch(); });
    }
    changed_.notify_all();
}

TSaveOutcome TPendingSaves::SaveNow(TPendingFile file, const TSave& save)
{
    const std::lock_guard lock(mutex_);
    files_[static_cast<int>(file)] = TWaiting{};
    return save();
}

void TPendingSaves::SaveAll()
{
    const std::lock_guard lock(mutex_);
    for (TWaiting& waiting : files_)
        if (waiting.waiting)
            RunWaiting(waiting);
}

void TPendingSaves::RunWaiting(TWaiting& waiting)
{
    const TSave save = std::move(waiting.save);
    waiting = TWaiting{};
    const TSaveOutcome outcome = save();
    if (!outcome.ok)
        std::fputs(SaveFailureLine("quorvel", outcome).c_str(), stderr);
}

void TPendingSaves::Watch()
{
    std::unique_lock lock(mutex_);
    while (!ending_) {
        TWaiting* next = nullptr;
        for (TWaiting& waiting : files_)
            if (waiting.waiting && (next == nullptr || waiting.deadline < next->deadline))
                next = &waiting;
        if (next == nullptr) {
            changed_.wait(lock); // asleep while nothing waits: no cost to the idle clock
        } else if (std::chrono::steady_clock::now() >= next->deadline) {
            RunWaiting(*next);
        } else {
            changed_.wait_until(lock, next->deadline);
        }
    }
}

TPendingSaves& PendingSaves()
{
    // Never destroyed: the exit handler and the watch may still use it while the
    // program's static objects go.
    static TPendingSaves* const saves = new TPendingSaves(kWindowGrace);
    return *saves;
}

void SavePendingChoicesAtExit()
{
    static bool installed = false;
    if (!installed)
        installed = std::atexit([] { PendingSaves().SaveAll(); }) == 0;
}
