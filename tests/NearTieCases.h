#pragma once

// Inputs whose sidereal second hangs on the last bit of the 64-bit significand: the
// exact sidereal time lies within 2e-8 s of a whole second, closer than the rounding
// of the Julian day (its last bit is about 2e-8 s), so the x87 extended format shows
// one second and a wider or narrower format may show the neighbouring one. Found by
// tests/near_tie_scan over sampled days of 1900-2100 (every universal second, every
// longitude in whole arc minutes, every zone and summer split); one input is kept per
// instant found, with zones, sides and both directions of the difference spread over
// the table. The expected texts are those of the x87 extended format (x86-64); the
// last two columns say what the same steps carried in IEEE binary128 (the long double
// of aarch64) and in double would show instead (near_tie_scan --check recomputes
// them): a build that is not 80-bit fails rows of this table.

#include "ClockFields.h"

#include <string>

struct NearTieCase {
    TClockReading local; // local wall clock
    TObserverInputs observer;
    std::string julianDayLine; // French forms
    std::string siderealTime;
    std::string hourAngle;
    std::string siderealInBinary128; // not 80-bit: what a wider format shows
    std::string siderealInDouble;    // not 80-bit: what a narrower format shows
};

constexpr int kNearTieEast = 0;
constexpr int kNearTieWest = 1;

// Zone and summer as the selector texts "+1", "-8"... (item index = offset + 12),
// longitude in degrees and arc minutes, east or west.
constexpr TObserverInputs NearTieObserver(int zoneHours, int summerHours, int degrees, int minutes, int eastWest)
{
    return TObserverInputs{zoneHours + 12, summerHours, degrees, minutes, eastWest};
}

inline const NearTieCase kNearTieCases[] = {
    // clang-format off
    // local clock                zone, summer, degrees, minutes, side
    //   Julian day line, sidereal time, hour angle (x87); binary128, double (sidereal time)
    // The example of the report that brought the clock to arm64.
    {{2020, 8, 19, 19, 39, 40}, NearTieObserver(+1, 0, 5, 24, kNearTieWest),
     "JJ : 2459081,277546", "16:12:25", "13:40:37", /* binary128, double: */ "16:12:24", "16:12:25"},
    {{1903, 6, 9, 9, 40, 40}, NearTieObserver(+2, 0, 32, 21, kNearTieEast),
     "JJ : 2416274,819907", "02:55:42", "00:23:54", /* binary128, double: */ "02:55:43", "02:55:42"},
    {{1964, 9, 11, 7, 44, 0}, NearTieObserver(-8, 0, 106, 57, kNearTieWest),
     "JJ : 2438650,155556", "08:00:08", "05:28:20", /* binary128, double: */ "08:00:07", "08:00:08"},
    {{1973, 5, 18, 6, 33, 31}, NearTieObserver(+9, 0, 138, 32, kNearTieEast),
     "JJ : 2441820,398275", "22:27:52", "19:56:04", /* binary128, double: */ "22:27:51", "22:27:51"},
    {{1978, 9, 10, 12, 50, 18}, NearTieObserver(+0, 1, 3, 46, kNearTieWest),
     "JJ : 2443761,993264", "10:51:54", "08:20:06", /* binary128, double: */ "10:51:55", "10:51:55"},
    {{2015, 9, 3, 14, 53, 44}, NearTieObserver(+12, 0, 173, 30, kNearTieEast),
     "JJ : 2457268,620648", "13:13:33", "10:41:45", /* binary128, double: */ "13:13:34", "13:13:33"},
    {{2017, 3, 16, 3, 51, 15}, NearTieObserver(-3, 0, 50, 42, kNearTieWest),
     "JJ : 2457828,785590", "15:05:14", "12:33:26", /* binary128, double: */ "15:05:13", "15:05:14"},
    {{2034, 11, 19, 14, 10, 49}, NearTieObserver(-10, 0, 147, 7, kNearTieWest),
     "JJ : 2464286,507512", "18:20:19", "15:48:31", /* binary128, double: */ "18:20:20", "18:20:19"},
    {{2040, 1, 5, 9, 25, 23}, NearTieObserver(+3, 0, 42, 19, kNearTieEast),
     "JJ : 2466158,767627", "16:12:06", "13:40:18", /* binary128, double: */ "16:12:07", "16:12:06"},
    {{2057, 11, 28, 3, 12, 30}, NearTieObserver(+5, 1, 84, 28, kNearTieEast),
     "JJ : 2472695,383681", "07:18:34", "04:46:46", /* binary128, double: */ "07:18:33", "07:18:33"},
    {{2064, 7, 25, 20, 53, 8}, NearTieObserver(+4, 0, 52, 31, kNearTieEast),
     "JJ : 2475127,203565", "16:39:25", "14:07:37", /* binary128, double: */ "16:39:24", "16:39:24"},
    {{2068, 11, 25, 19, 37, 28}, NearTieObserver(-8, 1, 126, 25, kNearTieWest),
     "JJ : 2476711,609352", "22:36:38", "20:04:50", /* binary128, double: */ "22:36:37", "22:36:38"},
    {{2071, 5, 15, 7, 22, 5}, NearTieObserver(+1, 1, 10, 41, kNearTieEast),
     "JJ : 2477611,723669", "21:36:56", "19:05:08", /* binary128, double: */ "21:36:55", "21:36:55"},
    // clang-format on
};
