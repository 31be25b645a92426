#include "JulianDay.h"

#include "Extended.h"
#include "Wrap32.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr long double kDaysPerMonth = 30.6001L; // Meeus' month length, nearest extended value
constexpr long double kDaysPerJulianYear = 365.25L;
constexpr std::int32_t kYearOffset = 4716;     // shifts the year count to 4716 BC
constexpr long double kEpochOffset = 1524.5L;  // brings the count to noon, 1 January 4713 BC
constexpr std::size_t kSignificantDigits = 18; // digits of the first rounding
constexpr int kDecimals = 6;

// Digits of the first rounding: `digits` holds kSignificantDigits decimal digits of
// |value|, the first of which has the weight 10^exponent.
struct TDecimalDigits {
    char digits[kSignificantDigits + 1] = {};
    int exponent = 0;
    bool negative = false;
};

// General case, through the C library: glibc writes long double exactly and rounds
// to nearest with ties to even.
TDecimalDigits DecimalDigitsByPrintf(long double value)
{
    TDecimalDigits result;
    char text[64];
    std::snprintf(text, sizeof text, "%.*Le", static_cast<int>(kSignificantDigits - 1), value);
    const char* p = text;
    if (*p == '-') {
        result.negative = true;
        ++p;
    }
    std::size_t count = 0;
    for (; *p != '\0' && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9' && count < kSignificantDigits)
            result.digits[count++] = *p;
    }
    result.exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
    return result;
}

// Fast exact case for 1 <= |value| < 10^18 (every Julian day since 4713 BC): the
// value is m * 2^(e - 64) with a 64-bit m, so m * 10^s fits in 128 bits and the
// rounding to nearest, ties to even, is done on integers.
bool DecimalDigitsExactly(long double value, TDecimalDigits& result)
{
    long double magnitude = std::fabs(value);
    if (!(magnitude >= 1.0L && magnitude < 1e18L))
        return false;
    int binaryExponent = 0;
    const long double fraction = std::frexp(magnitude, &binaryExponent); // in [0.5, 1)
    const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    const int shift = 64 - binaryExponent; // 1..63 here

    // Number of integer digits of the value.
    std::uint64_t whole = significand >> shift;
    int integerDigits = 0;
    for (std::uint64_t w = whole; w != 0; w /= 10)
        ++integerDigits;
    const int scale = static_cast<int>(kSignificantDigits) - integerDigits;

    unsigned __int128 scaled = significand;
    for (int k = 0; k < scale; ++k)
        scaled *= 10;
    const unsigned __int128 one = 1;
    unsigned __int128 quotient = scaled >> shift;
    const unsigned __int128 remainder = scaled & ((one << shift) - 1);
    const unsigned __int128 half = one << (shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0))
        ++quotient;

    // A carry can make it 10^18: one more integer digit.
    unsigned __int128 limit = 1;
    for (std::size_t k = 0; k < kSignificantDigits; ++k)
        limit *= 10;
    int exponent = integerDigits - 1;
    if (quotient == limit) {
        quotient /= 10;
        ++exponent;
    }
    for (int k = static_cast<int>(kSignificantDigits) - 1; k >= 0; --k) {
        result.digits[k] = static_cast<char>('0' + static_cast<int>(quotient % 10));
        quotient /= 10;
    }
    result.exponent = exponent;
    result.negative = value < 0;
    return true;
}

} // namespace

long double ComputeJulianDay(TClockFields& fields, std::int32_t universalHour)
{
    if (fields.month <= 2) {
        fields.month = WrapAdd(fields.month, 12);
        fields.year = WrapSub(fields.year, 1);
    }
    const long double a = std::trunc(static_cast<long double>(fields.year) / 100.0L);
    const long double b = std::trunc(a / 4.0L) + (2.0L - a);

    const long double dayFraction = static_cast<long double>(universalHour) / 24.0L
                                    + static_cast<long double>(fields.minute) / 1440.0L
                                    + static_cast<long double>(fields.second) / 86400.0L;

    const long double monthDays = std::trunc(static_cast<long double>(WrapAdd(fields.month, 1)) * kDaysPerMonth);
    const long double yearDays =
        std::trunc(static_cast<long double>(WrapAdd(fields.year, kYearOffset)) * kDaysPerJulianYear);
    return ((((monthDays + yearDays) + static_cast<long double>(fields.day)) + dayFraction) + b) - kEpochOffset;
}

std::string JulianDayText(long double julianDay, std::string_view decimalSeparator)
{
    TDecimalDigits first;
    if (!DecimalDigitsExactly(julianDay, first)) {
        if (!std::isfinite(julianDay))
            return julianDay != julianDay ? "NAN" : (julianDay < 0 ? "-INF" : "INF");
        first = DecimalDigitsByPrintf(julianDay);
    }

    // Second rounding: keep the digits down to 10^-6, half up on the next digit.
    // digit k (0-based) has the weight 10^(exponent - k).
    const int keep = first.exponent + 1 + kDecimals; // digits down to 10^-6
    std::string kept;                                // digits from 10^max(exponent,0) down to 10^-6
    const int highest = first.exponent >= 0 ? first.exponent : 0;
    for (int weight = highest; weight >= -kDecimals; --weight) {
        const int k = first.exponent - weight;
        kept += (k >= 0 && k < static_cast<int>(kSignificantDigits)) ? first.digits[k] : '0';
    }
    if (keep >= 0 && keep < static_cast<int>(kSignificantDigits) && first.digits[keep] >= '5') {
        int k = static_cast<int>(kept.size()) - 1;
        while (k >= 0 && kept[k] == '9')
            kept[k--] = '0';
        if (k >= 0)
            ++kept[k];
        else
            kept.insert(kept.begin(), '1');
    }

    bool allZero = true;
    for (char c : kept)
        allZero = allZero && c == '0';

    std::string text;
    if (first.negative && !allZero)
        text += '-';
    text.append(kept, 0, kept.size() - kDecimals);
    text += decimalSeparator;
    text.append(kept, kept.size() - kDecimals, kDecimals);
    return text;
}

std::string FormatJulianDayLine(long double julianDay, std::string_view decimalSeparator)
{
    return "JJ : " + JulianDayText(julianDay, decimalSeparator);
}
