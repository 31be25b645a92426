// Near-tie scan of the sidereal second (a development tool, not part of the suite).
//
// The sidereal second shown is the whole part of a value that the computation carries
// in 64-bit significands; its rounding errors (the Julian day's last bit is about
// 2e-8 s) decide the second wherever the exact value lies that close to a whole
// second. This tool finds such inputs: for each universal second of the days it
// samples in 1900-2100, the longitudes in whole arc minutes within +-180 deg that bring
// the exact sidereal time within EPSILON s of a whole second (one sorted table of the
// longitude steps, one binary search per second), then every zone and summer split of
// that instant. It prints those whose display differs between the real computation
// (x87 extended) and the same steps carried in IEEE binary128 or in double: the
// inputs that tell the formats apart.
//
// usage: near_tie_scan [days to sample, default 200] [seed]
//        near_tie_scan --check   recomputes the table of NearTieCases.h, exit status 1
//                                on a row whose texts or format columns are not as written

#include "ClockFields.h"
#include "Extended.h"
#include "NearTieCases.h"
#include "SiderealTime.h"
#include "Tick.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr long double kEpsilon = 2e-8L; // s
constexpr int kArcMinutesHalfTurn = 180 * 60;

// The computation's steps carried in another format F (the whole part through a
// 64-bit integer: every value here is far below 2^62).
template <class F>
F WholePart(F x)
{
    return static_cast<F>(static_cast<long long>(x));
}

// A decimal constant in the format F as its own literal would be: the quotient of
// two exact integers, rounded once.
template <class F>
F Constant(long long numerator, long long denominator)
{
    return static_cast<F>(numerator) / static_cast<F>(denominator);
}

template <class F>
std::string SiderealText(const TClockReading& local, const TObserverInputs& inputs)
{
    TClockFields f = ReadClockFields(local, FrenchLocaleForms());
    const std::int32_t uh = ComputeUniversalHour(f.hour, inputs.zoneIndex, inputs.summerIndex);
    if (f.month <= 2) {
        f.month += 12;
        f.year -= 1;
    }
    const F a = WholePart<F>(static_cast<F>(f.year) / 100);
    const F b = WholePart<F>(a / 4) + (F(2) - a);
    const F fraction = static_cast<F>(uh) / 24 + static_cast<F>(f.minute) / 1440 + static_cast<F>(f.second) / 86400;
    const F jd = ((((WholePart<F>(static_cast<F>(f.month + 1) * Constant<F>(306001, 10000))
                     + WholePart<F>(static_cast<F>(f.year + 4716) * Constant<F>(36525, 100)))
                    + static_cast<F>(f.day))
                   + fraction)
                  + b)
                 - Constant<F>(15245, 10);

    F longitude = static_cast<F>(inputs.degrees) + static_cast<F>(inputs.minutes) / 60;
    if (inputs.eastWestIndex != 0)
        longitude = -longitude;
    const F turn = longitude / 360;
    const F t = (jd - 2451545) / 36525;
    const F g = ((Constant<F>(8640184812866LL, 1000000) * t + Constant<F>(2411054841LL, 100000))
                 + (t * t) * Constant<F>(93104, 1000000))
                - ((t * t) * t) * Constant<F>(62, 10000000);
    F s = Constant<F>(21541, 900) * turn + g / 3600;
    const long long k = static_cast<long long>(s / 24);
    s = s - static_cast<F>(k * 24);
    if (s < 0)
        s = s + 24;
    THourMinuteSecond st;
    st.hour = static_cast<std::int32_t>(s);
    s = (s - static_cast<F>(st.hour)) * 60;
    st.minute = static_cast<std::int32_t>(s);
    s = (s - static_cast<F>(st.minute)) * 60;
    st.second = static_cast<std::int32_t>(s);
    st.second += f.second;
    if (st.second > 59) {
        st.second -= 60;
        st.minute += 1;
    }
    st.minute += f.minute;
    if (st.minute > 59) {
        st.minute -= 60;
        st.hour += 1;
    }
    st.hour = ((st.hour + uh) % 24 + 24) % 24;
    return FormatClockText(st);
}

// Civil date of a day count from 2000-01-01 (proleptic Gregorian).
void CivilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468 + 10957; // days from 0000-03-01
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

long double FractionalPart(long double x)
{
    return x - __builtin_floorl(x);
}

} // namespace

// Every row of the table as the computation and the two other formats show it.
int CheckTable()
{
    int wrong = 0;
    for (const NearTieCase& c : kNearTieCases) {
        const TTickTexts x87 = ComputeTick(c.local, FrenchLocaleForms(), c.observer);
        const std::string quad = SiderealText<__float128>(c.local, c.observer);
        const std::string dbl = SiderealText<double>(c.local, c.observer);
        const bool right = x87.julianDayLine == c.julianDayLine && x87.siderealTime == c.siderealTime
                           && x87.hourAngle == c.hourAngle && quad == c.siderealInBinary128 && dbl == c.siderealInDouble
                           && quad != x87.siderealTime;
        wrong += right ? 0 : 1;
        std::printf("%s %04d-%02d-%02dT%02d:%02d:%02d | %s | %s %s | binary128 %s double %s\n",
                    right ? "ok   " : "WRONG", c.local.year, c.local.month, c.local.day, c.local.hour, c.local.minute,
                    c.local.second, x87.julianDayLine.c_str(), x87.siderealTime.c_str(), x87.hourAngle.c_str(),
                    quad.c_str(), dbl.c_str());
    }
    return wrong == 0 ? 0 : 1;
}

int main(int argc, char* argv[])
{
    if (argc > 1 && std::string(argv[1]) == "--check")
        return CheckTable();
    const int days = argc > 1 ? std::atoi(argv[1]) : 200;
    std::mt19937_64 random(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2020);

    // Sidereal seconds added per arc minute of east longitude: (21541/900 h) / 21600 * 3600.
    const long double perArcMinute = (21541.0L / 900.0L) / 6.0L;
    std::vector<std::pair<long double, int>> steps; // (fraction of a second, arc minutes)
    for (int l = -kArcMinutesHalfTurn; l <= kArcMinutesHalfTurn; ++l)
        steps.emplace_back(FractionalPart(perArcMinute * l), l);
    std::sort(steps.begin(), steps.end());

    const long double c0 = ExtendedFromDecimal("24110.54841"), c1 = ExtendedFromDecimal("8640184.812866");
    const long double c2 = ExtendedFromDecimal("0.093104"), c3 = ExtendedFromDecimal("6.2e-6");
    long long candidates = 0, found = 0;
    for (int n = 0; n < days; ++n) {
        const long long day = static_cast<long long>(random() % 73049) - 36524; // 1900-01-01 .. 2099-12-31
        for (int second = 0; second < 86400; ++second) {
            // Exact instant: seconds since J2000.0 (2000-01-01 12:00 UT).
            const long double sinceJ2000 = static_cast<long double>(day * 86400 + second - 43200);
            const long double t = sinceJ2000 / (86400.0L * 36525.0L);
            const long double g = ((c1 * t + c0) + (t * t) * c2) - ((t * t) * t) * c3;
            // Longitudes l with frac(g + l * perArcMinute) within epsilon of 0.
            const long double target = FractionalPart(-g);
            for (long double centre : {target, target - 1.0L, target + 1.0L}) {
                auto it = std::lower_bound(steps.begin(), steps.end(), std::make_pair(centre - kEpsilon, -1000000));
                for (; it != steps.end() && it->first <= centre + kEpsilon; ++it) {
                    ++candidates;
                    const int arcMinutes = it->second;
                    int y = 0, mo = 0, d = 0;
                    for (int zone = -12; zone <= 12; ++zone) {
                        for (int summer = 0; summer <= 1; ++summer) {
                            // Local wall clock = UT + zone + summer.
                            const long long local = day * 86400 + second + (zone + summer) * 3600LL;
                            const long long localDay = (local >= 0 ? local : local - 86399) / 86400;
                            const long long localSecond = local - localDay * 86400;
                            CivilFromDays(localDay, y, mo, d);
                            const TClockReading reading{y,
                                                        mo,
                                                        d,
                                                        static_cast<std::int32_t>(localSecond / 3600),
                                                        static_cast<std::int32_t>(localSecond / 60 % 60),
                                                        static_cast<std::int32_t>(localSecond % 60)};
                            const int magnitude = arcMinutes < 0 ? -arcMinutes : arcMinutes;
                            const TObserverInputs inputs{zone + 12, summer, magnitude / 60, magnitude % 60,
                                                         arcMinutes < 0 ? 1 : 0};
                            const TTickTexts x87 = ComputeTick(reading, FrenchLocaleForms(), inputs);
                            const std::string quad = SiderealText<__float128>(reading, inputs);
                            const std::string dbl = SiderealText<double>(reading, inputs);
                            if (quad == x87.siderealTime && dbl == x87.siderealTime)
                                continue;
                            ++found;
                            std::printf("--at=%04d-%02d-%02dT%02d:%02d:%02d --zone=%+d --summer=+%d --degrees=%d "
                                        "--minutes=%d --side=%s | %s | %s %s | binary128 %s double %s\n",
                                        y, mo, d, reading.hour, reading.minute, reading.second, zone, summer,
                                        inputs.degrees, inputs.minutes, arcMinutes < 0 ? "ouest" : "est",
                                        x87.julianDayLine.c_str(), x87.siderealTime.c_str(), x87.hourAngle.c_str(),
                                        quad.c_str(), dbl.c_str());
                        }
                    }
                }
            }
        }
    }
    std::fprintf(stderr, "%d days, %lld near ties within %Lg s, %lld inputs that differ\n", days, candidates, kEpsilon,
                 found);
    return 0;
}
