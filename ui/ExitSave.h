#pragma once

// The choices the observer made that no save has written yet, kept in plain memory,
// and the two ways they still reach the disk when the event loop cannot save them:
//  - Qt ends the program through exit(1) when the X server goes away: an exit handler
//    writes what waits;
//  - a display that stops answering (its server stopped, its machine hung) leaves the
//    event loop blocked inside an X call, and the save timer never fires: a watch
//    thread writes what has waited well past the moment the loop would have saved it.
// Both read nothing of Qt, only what is kept here. Every save of the kept files, the
// loop's own included, runs under one lock, so that an older choice written by the
// watch can never land after a newer one written by the loop.

#include "Settings.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The files whose saves wait.
enum class TPendingFile { Settings, ViewOptions };

class TPendingSaves {
public:
    using TSave = std::function<TSaveOutcome()>;

    // `grace`: how long past its moment a save may still be the loop's to make.
    explicit TPendingSaves(std::chrono::milliseconds grace);
    ~TPendingSaves(); // ends the watch; nothing is saved
    TPendingSaves(const TPendingSaves&) = delete;
    TPendingSaves& operator=(const TPendingSaves&) = delete;

    // `save` writes the file's latest choices; the loop means to run it `dueIn` from
    // now. Unless it does (SaveNow), the watch runs it `grace` later.
    void Keep(TPendingFile file, TSave save, std::chrono::milliseconds dueIn);

    // The loop's own save, under the lock; nothing waits for the file afterwards.
    TSaveOutcome SaveNow(TPendingFile file, const TSave& save);

    // Runs every save that waits (the way out); failures are said on standard error.
    void SaveAll();

private:
    struct TWaiting {
        bool waiting = false;
        TSave save;
        std::chrono::steady_clock::time_point deadline;
    };

    void Watch();
    // With the lock held: runs the file's save and says a failure on standard error.
    void RunWaiting(TWaiting& waiting);

    const std::chrono::milliseconds grace_;
    std::mutex mutex_;
    std::condition_variable changed_;
    TWaiting files_[2];
    bool ending_ = false;
    std::thread watch_; // started by the first Keep: no thread while nothing waits
};

// The window's one set of pending saves (2 s of grace), alive until the process ends.
TPendingSaves& PendingSaves();

// From now on, an exit with choices pending saves them first (the same atomic save)
// and says on the standard error when it could not. Installed once, early in main.
void SavePendingChoicesAtExit();
