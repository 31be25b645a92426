#pragma once

// Test helpers for values of the extended format (core/Extended.h).

#include "Extended.h"

#include <cmath>
#include <cstdint>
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

template <class TWide>
void PrintTo(const TSoftExtendedOn<TWide>& x, std::ostream* out)
{
    *out << PartsText(x.Parts());
}

// The value in the C library's "%.*Le" form, `decimals` digits after the point
// ("-2.451545000000000000e+06"), rounded once to nearest with ties to even, worked out
// on decimal digits: significand * 2^exponent is the integer significand * 2^exponent,
// or significand * 5^-exponent divided by 10^-exponent, so every digit is exact before
// the rounding. The reference of the decimal texts on every machine, including those
// whose long double is a mere double (armhf), which cannot hold the value.
inline std::string ScientificText(const TExtendedParts& parts, int decimals)
{
    std::string digits; // least significant first
    for (std::uint64_t m = parts.significand; m != 0; m /= 10)
        digits += static_cast<char>('0' + m % 10);
    const auto multiply = [&digits](int factor) {
        int carry = 0;
        for (char& d : digits) {
            const int product = (d - '0') * factor + carry;
            d = static_cast<char>('0' + product % 10);
            carry = product / 10;
        }
        for (; carry != 0; carry /= 10)
            digits += static_cast<char>('0' + carry % 10);
    };
    int pointExponent = 0; // value = digits * 10^pointExponent
    for (int e = parts.exponent; e > 0; --e)
        multiply(2);
    for (int e = parts.exponent; e < 0; ++e) {
        multiply(5);
        --pointExponent;
    }
    std::string kept(digits.rbegin(), digits.rend()); // most significant first
    if (kept.empty())
        kept = "0";
    int exponent = static_cast<int>(kept.size()) - 1 + pointExponent;
    const std::size_t wanted = static_cast<std::size_t>(decimals) + 1;
    if (kept.size() > wanted) {
        const std::string rest = kept.substr(wanted);
        kept.resize(wanted);
        const bool aboveHalf = rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
        const bool tie = rest[0] == '5' && !aboveHalf;
        if (aboveHalf || (tie && (kept.back() - '0') % 2 != 0)) {
            std::size_t k = kept.size();
            while (k > 0 && kept[k - 1] == '9')
                kept[--k] = '0';
            if (k > 0) {
                ++kept[k - 1];
            } else { // 99...9 up to 10^n: one more integer digit
                kept.insert(kept.begin(), '1');
                kept.pop_back();
                ++exponent;
            }
        }
    }
    kept.resize(wanted, '0');
    if (parts.significand == 0)
        exponent = 0;
    char exponentText[16];
    std::snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+',
                  exponent < 0 ? -exponent : exponent);
    std::string text = parts.negative ? "-" : "";
    text += kept[0];
    if (decimals > 0)
        text += "." + kept.substr(1);
    return text + exponentText;
}

#if __LDBL_MANT_DIG__ >= 64
// The value as the machine's long double, exactly: the x87 format itself on x86-64,
// IEEE binary128 on aarch64, which holds every 64-bit significand. For references
// computed through the C library, never for the program's own texts. Not where long
// double is a double (armhf): ScientificText above serves there.
inline long double ExactLongDouble(Extended x)
{
    const TExtendedParts parts = ExtendedParts(x);
    const long double magnitude = std::ldexp(static_cast<long double>(parts.significand), parts.exponent);
    return parts.negative ? -magnitude : magnitude;
}
#endif
