#include "Angles.h"

#include <cmath>

namespace {

constexpr double kTurnDegrees = 360.0;
constexpr double kHalfTurnDegrees = 180.0;

} // namespace

double WrapDegrees(double degrees)
{
    // fmod is exact and keeps the sign of `degrees`: the result lies in (-360, 360).
    double wrapped = std::fmod(degrees, kTurnDegrees);
    if (wrapped < 0.0)
        wrapped += kTurnDegrees; // rounds to 360 itself when -wrapped is below half an ulp of 360
    if (wrapped >= kTurnDegrees)
        wrapped = 0.0;
    return wrapped == 0.0 ? 0.0 : wrapped; // -0 as +0
}

double WrapSignedDegrees(double degrees)
{
    // From (-360, 360) one turn at most brings it in; 180 < |wrapped| < 360 makes that
    // subtraction exact (Sterbenz).
    double wrapped = std::fmod(degrees, kTurnDegrees);
    if (wrapped > kHalfTurnDegrees)
        wrapped -= kTurnDegrees;
    else if (wrapped < -kHalfTurnDegrees)
        wrapped += kTurnDegrees;
    return wrapped;
}
