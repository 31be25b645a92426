#pragma once

#include <limits>

// The whole computation runs in the x87 80-bit extended format: the displayed last
// digits (sixth decimal of the Julian day, whole seconds of sidereal time) are
// defined by rounding every step to a 64-bit significand.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the 80-bit extended format (64-bit significand)");
static_assert(std::numeric_limits<long double>::is_iec559 || std::numeric_limits<long double>::radix == 2,
              "long double must be a binary floating-point format");
