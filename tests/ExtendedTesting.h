#pragma once

// Test helpers for values of the extended format (core/Extended.h).

#include "Extended.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

// "-0xc90fdaa22168c235p-62": sign, 64-bit significand in hexadecimal, binary exponent.
inline std::string PartsText(const TExtendedParts& parts)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s0x%016llxp%d", parts.negative ? "-" : "",
                  static_cast<unsigned long long>(parts.significand), static_cast<int>(parts.exponent));
    return text;
}

// gtest prints the parts, and the software type by its parts.
inline void PrintTo(const TExtendedParts& parts, std::ostream* out)
{
    *out << PartsText(parts);
}

inline void PrintTo(const TSoftExtended& x, std::ostream* out)
{
    *out << PartsText(x.Parts());
}

// The value as the machine's long double, exactly: the x87 format itself on x86-64,
// IEEE binary128 on aarch64, which holds every 64-bit significand. For references
// computed through the C library, never for the program's own texts.
inline long double ExactLongDouble(Extended x)
{
    const TExtendedParts parts = ExtendedParts(x);
    const long double magnitude = std::ldexp(static_cast<long double>(parts.significand), parts.exponent);
    return parts.negative ? -magnitude : magnitude;
}
