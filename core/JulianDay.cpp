#include "JulianDay.h"

#include "Unsigned128.h"
#include "Wrap32.h"

#include <vector>

namespace {

constexpr Extended kYearsPerCentury = Extended(100);
constexpr Extended kCenturiesPerLeapCycle = Extended(4); // Gregorian: every 4th century leaps
constexpr Extended kGregorianOffset = Extended(2);
constexpr Extended kHoursPerDay = Extended(24);
constexpr Extended kMinutesPerDay = Extended(1440);
constexpr Extended kSecondsPerDay = Extended(86400);
// Meeus' month length, rounded once to the nearest extended value.
constexpr Extended kDaysPerMonth = ExtendedFromDecimal("30.6001");
constexpr Extended kDaysPerJulianYear = ExtendedFromDecimal("365.25");
constexpr std::int32_t kYearOffset = 4716;                       // shifts the year count to 4716 BC
constexpr Extended kEpochOffset = ExtendedFromDecimal("1524.5"); // brings the count to noon, 1 January 4713 BC
constexpr std::size_t kSignificantDigits = 18;                   // digits of the first rounding
constexpr int kDecimals = 6;

// Digits of the first rounding: `digits` holds kSignificantDigits decimal digits of
// |value|, the first of which has the weight 10^exponent.
struct TDecimalDigits {
    char digits[kSignificantDigits + 1] = {};
    int exponent = 0;
    bool negative = false;
};

// Fast exact case for 1 <= |value| < 10^18 (every Julian day since 4713 BC): the
// value is m * 2^e with a 64-bit m and -63 <= e <= -1, so m * 10^s fits in 128 bits
// and the rounding to nearest, ties to even, is done on integers (on limbs where the
// compiler has no 128-bit integer: Unsigned128.h).
bool DecimalDigitsExactly(const TExtendedParts& parts, TDecimalDigits& result)
{
    constexpr std::uint64_t kLimit = 1000000000000000000u; // 10^18
    if (parts.significand == 0 || parts.exponent < -63 || parts.exponent > -1)
        return false;
    const std::uint64_t significand = parts.significand;
    const int shift = -parts.exponent; // 1..63

    // Number of integer digits of the value.
    const std::uint64_t whole = significand >> shift;
    if (whole == 0 || whole >= kLimit)
        return false;
    int integerDigits = 0;
    for (std::uint64_t w = whole; w != 0; w /= 10)
        ++integerDigits;
    const int scale = static_cast<int>(kSignificantDigits) - integerDigits;

    TUnsigned128 scaled = significand;
    for (int k = 0; k < scale; ++k)
        scaled *= 10;
    const TUnsigned128 one = 1;
    TUnsigned128 quotient = scaled >> shift;
    const TUnsigned128 remainder = scaled & ((one << shift) - 1);
    const TUnsigned128 half = one << (shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0))
        ++quotient;

    // A carry can make it 10^18: one more integer digit.
    int exponent = integerDigits - 1;
    if (quotient == kLimit) {
        quotient /= 10;
        ++exponent;
    }
    for (int k = static_cast<int>(kSignificantDigits) - 1; k >= 0; --k) {
        result.digits[k] = static_cast<char>('0' + static_cast<int>(quotient % 10));
        quotient /= 10;
    }
    result.exponent = exponent;
    result.negative = parts.negative;
    return true;
}

// Every other value, exactly: m * 2^e is the integer m * 2^e when e >= 0, and the
// integer m * 5^-e divided by 10^-e when e < 0; its decimal digits are all found on
// a big integer (base 2^32 limbs), then rounded to nearest, ties to even.
TDecimalDigits DecimalDigitsOfAnyValue(const TExtendedParts& parts)
{
    TDecimalDigits result;
    result.negative = parts.negative;
    for (std::size_t k = 0; k < kSignificantDigits; ++k)
        result.digits[k] = '0';
    if (parts.significand == 0)
        return result;

    std::vector<std::uint32_t> limbs = {static_cast<std::uint32_t>(parts.significand),
                                        static_cast<std::uint32_t>(parts.significand >> 32)};
    const auto multiplySmall = [&limbs](std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs) {
            const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0)
            limbs.push_back(static_cast<std::uint32_t>(carry));
    };
    int fractionDigits = 0;
    if (parts.exponent >= 0) {
        for (int e = parts.exponent; e > 0; e -= 16)
            multiplySmall(std::uint32_t{1} << (e < 16 ? e : 16));
    } else {
        constexpr std::uint32_t kFivePower13 = 1220703125u; // 5^13, the largest power of 5 in 32 bits
        int e = -parts.exponent;
        fractionDigits = e;
        for (; e >= 13; e -= 13)
            multiplySmall(kFivePower13);
        for (; e > 0; --e)
            multiplySmall(5);
    }

    // Decimal digits, nine at a time from the lowest.
    std::string decimal;
    constexpr std::uint32_t kBillion = 1000000000u;
    while (!limbs.empty()) {
        std::uint64_t remainder = 0;
        for (std::size_t k = limbs.size(); k-- > 0;) {
            const std::uint64_t current = (remainder << 32) | limbs[k];
            limbs[k] = static_cast<std::uint32_t>(current / kBillion);
            remainder = current % kBillion;
        }
        while (!limbs.empty() && limbs.back() == 0)
            limbs.pop_back();
        for (int k = 0; k < 9; ++k) {
            decimal += static_cast<char>('0' + remainder % 10);
            remainder /= 10;
        }
    }
    while (decimal.size() > 1 && decimal.back() == '0')
        decimal.pop_back();
    std::string digits(decimal.rbegin(), decimal.rend()); // most significant first, no leading zero

    int exponent = static_cast<int>(digits.size()) - 1 - fractionDigits;
    if (digits.size() > kSignificantDigits) {
        const char next = digits[kSignificantDigits];
        bool beyondHalf = next > '5';
        if (next == '5')
            beyondHalf = digits.find_first_not_of('0', kSignificantDigits + 1) != std::string::npos;
        const bool tie = next == '5' && !beyondHalf;
        digits.resize(kSignificantDigits);
        if (beyondHalf || (tie && (digits.back() - '0') % 2 != 0)) {
            int k = static_cast<int>(kSignificantDigits) - 1;
            while (k >= 0 && digits[k] == '9')
                digits[k--] = '0';
            if (k >= 0) {
                ++digits[k];
            } else { // 99...9 rounded up to 10^18: one more integer digit
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++exponent;
            }
        }
    }
    for (std::size_t k = 0; k < digits.size(); ++k)
        result.digits[k] = digits[k];
    result.exponent = exponent;
    return result;
}

} // namespace

Extended ComputeJulianDay(TClockFields& fields, std::int32_t universalHour)
{
    if (fields.month <= 2) {
        fields.month = WrapAdd(fields.month, 12);
        fields.year = WrapSub(fields.year, 1);
    }
    const Extended a = Trunc(static_cast<Extended>(fields.year) / kYearsPerCentury);
    const Extended b = Trunc(a / kCenturiesPerLeapCycle) + (kGregorianOffset - a);

    const Extended dayFraction = static_cast<Extended>(universalHour) / kHoursPerDay
                                 + static_cast<Extended>(fields.minute) / kMinutesPerDay
                                 + static_cast<Extended>(fields.second) / kSecondsPerDay;

    const Extended monthDays = Trunc(static_cast<Extended>(WrapAdd(fields.month, 1)) * kDaysPerMonth);
    const Extended yearDays = Trunc(static_cast<Extended>(WrapAdd(fields.year, kYearOffset)) * kDaysPerJulianYear);
    return ((((monthDays + yearDays) + static_cast<Extended>(fields.day)) + dayFraction) + b) - kEpochOffset;
}

std::string JulianDayText(Extended julianDay, std::string_view decimalSeparator)
{
    // The digits come from the value's own significand and exponent, never through a
    // wider format: every digit is exact before the two roundings.
    const TExtendedParts parts = ExtendedParts(julianDay);
    TDecimalDigits first;
    if (!DecimalDigitsExactly(parts, first))
        first = DecimalDigitsOfAnyValue(parts);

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

std::string FormatJulianDayLine(Extended julianDay, std::string_view decimalSeparator)
{
    return "JJ : " + JulianDayText(julianDay, decimalSeparator);
}
