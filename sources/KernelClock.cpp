/*
 * Reads the system clock, the count since boot and the kernel's error bounds through clock_gettime
 * and ntp_adjtime, and converts them to milliseconds or seconds, keeping nothing between calls.
 */
#include "KernelClock.h"

#include <ctime>

#include <sys/timex.h>

namespace {

std::int64_t Milliseconds(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

TKernelClockState ReadKernelClock()
{
    timex tx{};
    tx.modes = 0; // read only
    TKernelClockState state;
    // The call returns the clock's state, zero or more even when unsynchronised, so only a
    // negative result is a failure; the caller then gets known = false.
    if (::ntp_adjtime(&tx) < 0)
        return state;
    state.known = true;
    // Both in microseconds.
    state.maximumErrorSeconds = static_cast<double>(tx.maxerror) / 1e6;
    state.estimatedErrorSeconds = static_cast<double>(tx.esterror) / 1e6;
    return state;
}

std::int64_t SystemClockMilliseconds()
{
    return Milliseconds(CLOCK_REALTIME);
}

TSystemClocks ReadSystemClocks()
{
    return TSystemClocks{Milliseconds(CLOCK_REALTIME), Milliseconds(CLOCK_BOOTTIME)};
}

std::optional<std::int64_t> SourcesDateSeconds()
{
    // 0 when the build found no date (see sources/CMakeLists.txt).
    constexpr std::int64_t kSourcesDate = QUORVEL_SOURCES_DATE;
    if (kSourcesDate <= 0)
        return std::nullopt;
    return kSourcesDate;
}
