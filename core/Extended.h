#pragma once

#include <cstdint>
#include <limits>

// The whole computation runs in the x87 80-bit extended format: the displayed last
// digits (sixth decimal of the Julian day, whole seconds of sidereal time) are
// defined by rounding every step to a 64-bit significand.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the 80-bit extended format (64-bit significand)");
static_assert(std::numeric_limits<long double>::is_iec559 || std::numeric_limits<long double>::radix == 2,
              "long double must be a binary floating-point format");

// 32-bit integer steps of the computation wrap around like the machine registers
// they were defined on; done on the unsigned pattern so that no step is undefined.
inline std::int32_t WrapAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline std::int32_t WrapSub(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

inline std::int32_t WrapMul(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
