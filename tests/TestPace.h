#pragma once

#include "Sanitizers.h"

#include <cstdlib>

// Under qemu-user (a cross build's suite) every instruction of the test and of the
// programs it starts is emulated. The test runner of a cross build names its emulator
// (QUORVEL_EMULATOR).
inline bool UnderUserModeEmulator()
{
    const char* emulator = std::getenv("QUORVEL_EMULATOR");
    return emulator != nullptr && *emulator != '\0';
}

// How many times longer a bound of time says "bounded, not hung" here: the same work
// takes ten times longer emulated (more on a loaded machine: a 4 MB XML stream read in
// 0.4 s natively took 33 s under qemu-aarch64 at load 10), three times longer under
// AddressSanitizer's checks.
inline int TimeScale()
{
    if (UnderUserModeEmulator())
        return 20;
    return kAddressSanitizer ? 3 : 1;
}
