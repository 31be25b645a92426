#pragma once

// A storm of termination requests, as a desktop or a script in a loop may send them.
// Signals of one kind do not queue: one sent while the last still waits is lost.
// Each is therefore sent once the last has reached the program's handler, so that
// the handler runs once for every signal sent.

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include <sys/types.h>

// True while a SIGTERM sent to the process waits to be handled.
inline bool TerminationPending(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("ShdPnd:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
    return false;
}

// Sends up to `count` SIGTERMs to `pid`; returns how many reached the program. Stops
// early when one is still waiting after `stuckMilliseconds`: the program hangs.
inline int SendTerminationStorm(pid_t pid, int count, int stuckMilliseconds = 2000)
{
    int delivered = 0;
    for (; delivered < count; ++delivered) {
        if (kill(pid, SIGTERM) != 0)
            break;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stuckMilliseconds);
        while (TerminationPending(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        if (TerminationPending(pid))
            break;
    }
    return delivered;
}
