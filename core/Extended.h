#pragma once

// The number format of the whole computation: the x87 80-bit extended format, a sign,
// a 15-bit exponent and a 64-bit significand, every addition, subtraction,
// multiplication and division rounded to nearest (ties to even) to 64 significant
// bits. The displayed last digits (sixth decimal of the Julian day, whole seconds of
// sidereal time) are defined by that rounding: where the exact sidereal time lies
// within a few 1e-8 s of a whole second (the Julian day's last bit is 2e-8 s), the
// last bits decide which second is shown, so a wider format (IEEE binary128, the
// long double of aarch64) or a narrower one (double) shows another second there.
//
// Extended is the machine's long double where that is the x87 format (x86-64, i386):
// the very code that always ran. Elsewhere it is TSoftExtended below, the same
// arithmetic done on integers (128-bit ones where the compiler has them, 64-bit limbs
// on 32-bit machines); tests run them side by side on x86-64, bit for bit. Building
// with QUORVEL_SOFTWARE_EXTENDED defined selects the software type on x86-64 too, and
// with QUORVEL_LIMB_EXTENDED its limbs (Unsigned128.h).
//
// Range: the computation meets only zeros and normal numbers far inside the
// exponent range (from about 2^-120, the cubic term of the polynomial near J2000, to
// 2^60). Subnormals, infinities and NaNs never arise; the software type stops the
// program if one would (a wrong last digit is worse than no clock), and so does the
// taking apart of a hardware value.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Unsigned128.h"

// A finite extended value taken apart: value = (-1)^negative * significand * 2^exponent,
// with the significand's top bit set, or a significand of 0 for a zero of either sign.
struct TExtendedParts {
    bool negative = false;
    std::uint64_t significand = 0;
    std::int32_t exponent = 0;

    constexpr bool operator==(const TExtendedParts&) const = default;
};

// Stops the program: a value left the format's normal range, or a division by zero
// or an out-of-range conversion was asked for. Not constexpr, so that a constant that
// would do this does not compile.
[[noreturn]] inline void ExtendedRangeFailure(const char* what)
{
    std::fprintf(stderr, "quorvel : calcul hors du format étendu (%s)\n", what);
    std::abort();
}

// The x87 extended format computed on integers: the significand in a 64-bit word,
// each result formed exactly (or with a sticky bit) in a 128-bit unsigned integer
// TWide (Unsigned128.h: the compiler's own, or two 64-bit limbs) and then rounded
// once. Both integers give the same bits; the program uses TSoftExtended below, the
// tests take each.
template <class TWide>
class TSoftExtendedOn {
public:
    using Wide = TWide;

    // Smallest and largest unbiased exponents of a normal x87 value (2^-16382 .. 2^16383).
    static constexpr std::int32_t kMinExponent = -16382;
    static constexpr std::int32_t kMaxExponent = 16383;

    constexpr TSoftExtendedOn() = default;

    // Every 32- and 64-bit integer is exact in a 64-bit significand.
    constexpr explicit TSoftExtendedOn(std::int32_t value)
        : TSoftExtendedOn(static_cast<std::int64_t>(value))
    { }
    constexpr explicit TSoftExtendedOn(std::int64_t value)
    {
        if (value == 0)
            return;
        const bool negative = value < 0;
        // Through unsigned arithmetic: the magnitude of INT64_MIN is 2^63.
        const std::uint64_t magnitude =
            negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        *this = Round(negative, magnitude, 0);
    }

    // value = (-1)^negative * mantissa * 2^exponent, rounded to nearest, ties to even.
    // The mantissa's lowest bit may carry a sticky bit (any nonzero bits below it
    // folded in) provided at least two bits below the kept 64 are present: such a
    // "jammed" value then lies strictly between the same rounding boundaries as the
    // exact one.
    static constexpr TSoftExtendedOn Round(bool negative, Wide mantissa, std::int32_t exponent)
    {
        TSoftExtendedOn r;
        r.negative_ = negative;
        if (mantissa == 0)
            return r;
        const auto high = static_cast<std::uint64_t>(mantissa >> 64);
        const int top =
            high != 0 ? 127 - std::countl_zero(high) : 63 - std::countl_zero(static_cast<std::uint64_t>(mantissa));
        std::uint64_t kept = 0;
        if (top <= 63) {
            kept = static_cast<std::uint64_t>(mantissa) << (63 - top);
            exponent -= 63 - top;
        } else {
            const int shift = top - 63;
            kept = static_cast<std::uint64_t>(mantissa >> shift);
            const Wide rest = mantissa & ((Wide{1} << shift) - 1);
            const Wide half = Wide{1} << (shift - 1);
            exponent += shift;
            if (rest > half || (rest == half && (kept & 1) != 0)) {
                ++kept;
                if (kept == 0) { // carried out of 64 bits: 2^64
                    kept = std::uint64_t{1} << 63;
                    ++exponent;
                }
            }
        }
        const std::int32_t unbiased = exponent + 63;
        if (unbiased < kMinExponent || unbiased > kMaxExponent)
            ExtendedRangeFailure("dépassement de l'exposant");
        r.significand_ = kept;
        r.exponent_ = exponent;
        return r;
    }

    // Exact: the parts of a value of this format.
    static constexpr TSoftExtendedOn FromParts(const TExtendedParts& parts)
    {
        return Round(parts.negative, parts.significand, parts.exponent);
    }

    constexpr TExtendedParts Parts() const { return TExtendedParts{negative_, significand_, exponent_}; }

    constexpr bool IsZero() const { return significand_ == 0; }

    friend constexpr TSoftExtendedOn operator-(const TSoftExtendedOn& x)
    {
        TSoftExtendedOn r = x;
        r.negative_ = !r.negative_;
        return r;
    }

    friend constexpr TSoftExtendedOn operator+(const TSoftExtendedOn& a, const TSoftExtendedOn& b)
    {
        if (a.IsZero() || b.IsZero()) {
            if (!a.IsZero())
                return a;
            if (!b.IsZero())
                return b;
            TSoftExtendedOn zero; // -0 only for -0 + -0
            zero.negative_ = a.negative_ && b.negative_;
            return zero;
        }
        // x the operand of larger magnitude, y the other.
        const bool aLarger =
            a.exponent_ > b.exponent_ || (a.exponent_ == b.exponent_ && a.significand_ >= b.significand_);
        const TSoftExtendedOn& x = aLarger ? a : b;
        const TSoftExtendedOn& y = aLarger ? b : a;
        // 62 bits of room below the significands; y shifted into place with a sticky bit.
        constexpr int kGuard = 62;
        const Wide big = Wide{x.significand_} << kGuard;
        const std::int64_t distance = static_cast<std::int64_t>(x.exponent_) - y.exponent_;
        Wide small = 1; // y lies wholly below the guard bits: sticky only
        if (distance < 128) {
            const Wide full = Wide{y.significand_} << kGuard;
            small = full >> distance;
            if ((small << distance) != full)
                small |= 1;
        }
        const std::int32_t exponent = x.exponent_ - kGuard;
        if (x.negative_ == y.negative_)
            return Round(x.negative_, big + small, exponent);
        if (big == small)
            return TSoftExtendedOn{}; // exact cancellation gives +0
        return Round(x.negative_, big - small, exponent);
    }

    friend constexpr TSoftExtendedOn operator-(const TSoftExtendedOn& a, const TSoftExtendedOn& b) { return a + (-b); }

    friend constexpr TSoftExtendedOn operator*(const TSoftExtendedOn& a, const TSoftExtendedOn& b)
    {
        const bool negative = a.negative_ != b.negative_;
        if (a.IsZero() || b.IsZero()) {
            TSoftExtendedOn zero;
            zero.negative_ = negative;
            return zero;
        }
        return Round(negative, Wide{a.significand_} * b.significand_, a.exponent_ + b.exponent_);
    }

    friend constexpr TSoftExtendedOn operator/(const TSoftExtendedOn& a, const TSoftExtendedOn& b)
    {
        if (b.IsZero())
            ExtendedRangeFailure("division par zéro");
        const bool negative = a.negative_ != b.negative_;
        if (a.IsZero()) {
            TSoftExtendedOn zero;
            zero.negative_ = negative;
            return zero;
        }
        // 65 quotient bits from the first division, 8 more from the remainder, and
        // whatever is left as a sticky bit.
        constexpr int kExtra = 8;
        const Wide numerator = Wide{a.significand_} << 64;
        const Wide quotient = numerator / b.significand_;
        const Wide remainder = numerator % b.significand_;
        const Wide low = (remainder << kExtra) / b.significand_;
        const bool sticky = (remainder << kExtra) % b.significand_ != 0;
        const Wide mantissa = (quotient << kExtra) | low | (sticky ? 1 : 0);
        return Round(negative, mantissa, a.exponent_ - b.exponent_ - 64 - kExtra);
    }

    constexpr TSoftExtendedOn& operator+=(const TSoftExtendedOn& b) { return *this = *this + b; }
    constexpr TSoftExtendedOn& operator-=(const TSoftExtendedOn& b) { return *this = *this - b; }
    constexpr TSoftExtendedOn& operator*=(const TSoftExtendedOn& b) { return *this = *this * b; }
    constexpr TSoftExtendedOn& operator/=(const TSoftExtendedOn& b) { return *this = *this / b; }

    // Truncation toward zero keeping the format (the sign of a zero result is kept:
    // trunc(-0.5) is -0).
    friend constexpr TSoftExtendedOn Trunc(const TSoftExtendedOn& x)
    {
        if (x.IsZero() || x.exponent_ >= 0)
            return x;
        TSoftExtendedOn r = x;
        if (x.exponent_ <= -64) {
            r.significand_ = 0;
            r.exponent_ = 0;
            return r;
        }
        r.significand_ &= ~((std::uint64_t{1} << -x.exponent_) - 1); // bit 63 stays: nonzero
        return r;
    }

    // Conversions to integers truncate toward zero, as the C++ casts of long double do.
    constexpr explicit operator std::int64_t() const
    {
        if (IsZero() || exponent_ <= -64)
            return 0;
        if (exponent_ > 0)
            ExtendedRangeFailure("conversion en entier 64 bits");
        const std::uint64_t magnitude = exponent_ == 0 ? significand_ : significand_ >> -exponent_;
        constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
        if (magnitude > kLimit || (magnitude == kLimit && !negative_))
            ExtendedRangeFailure("conversion en entier 64 bits");
        return negative_ ? static_cast<std::int64_t>(std::uint64_t{0} - magnitude)
                         : static_cast<std::int64_t>(magnitude);
    }

    constexpr explicit operator std::int32_t() const
    {
        const auto wide = static_cast<std::int64_t>(*this);
        if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max())
            ExtendedRangeFailure("conversion en entier 32 bits");
        return static_cast<std::int32_t>(wide);
    }

    // Ordered like the numbers (+0 == -0).
    friend constexpr bool operator==(const TSoftExtendedOn& a, const TSoftExtendedOn& b) { return Compare(a, b) == 0; }
    friend constexpr bool operator!=(const TSoftExtendedOn& a, const TSoftExtendedOn& b) { return Compare(a, b) != 0; }
    friend constexpr bool operator<(const TSoftExtendedOn& a, const TSoftExtendedOn& b) { return Compare(a, b) < 0; }
    friend constexpr bool operator<=(const TSoftExtendedOn& a, const TSoftExtendedOn& b) { return Compare(a, b) <= 0; }
    friend constexpr bool operator>(const TSoftExtendedOn& a, const TSoftExtendedOn& b) { return Compare(a, b) > 0; }
    friend constexpr bool operator>=(const TSoftExtendedOn& a, const TSoftExtendedOn& b) { return Compare(a, b) >= 0; }

private:
    static constexpr int Compare(const TSoftExtendedOn& a, const TSoftExtendedOn& b)
    {
        if (a.IsZero() && b.IsZero())
            return 0;
        const int aSign = a.IsZero() ? 0 : (a.negative_ ? -1 : 1);
        const int bSign = b.IsZero() ? 0 : (b.negative_ ? -1 : 1);
        if (aSign != bSign)
            return aSign < bSign ? -1 : 1;
        // Same sign, both nonzero: compare magnitudes, then orient by the sign.
        int magnitude = 0;
        if (a.exponent_ != b.exponent_)
            magnitude = a.exponent_ < b.exponent_ ? -1 : 1;
        else if (a.significand_ != b.significand_)
            magnitude = a.significand_ < b.significand_ ? -1 : 1;
        return aSign * magnitude;
    }

    bool negative_ = false;
    std::uint64_t significand_ = 0; // top bit set, or 0 for zero
    std::int32_t exponent_ = 0;     // of the significand's lowest bit
};

// The software format of the program: on the compiler's 128-bit integer where it has
// one, on limbs elsewhere.
using TSoftExtended = TSoftExtendedOn<TUnsigned128>;

// The decimal constant `text` (digits with an optional point and an optional
// exponent "e-6") rounded once, to nearest with ties to even, to the format: the
// value a correct compiler gives the same literal with an L suffix on x86-64, built
// the same way on every machine. Up to 19 significant digits and 18 decimal places.
template <class TWide = TUnsigned128>
constexpr TSoftExtendedOn<TWide> SoftExtendedFromDecimal(const char* text)
{
    std::uint64_t digits = 0;
    int digitCount = 0;
    int decimalExponent = 0;
    bool afterPoint = false;
    const char* p = text;
    for (; *p != '\0' && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        if (*p < '0' || *p > '9' || digitCount == 19)
            ExtendedRangeFailure("constante décimale mal écrite");
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        ++digitCount;
        if (afterPoint)
            --decimalExponent;
    }
    if (*p != '\0') {
        ++p;
        const bool negativeExponent = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        int e = 0;
        for (; *p != '\0'; ++p)
            e = e * 10 + (*p - '0');
        decimalExponent += negativeExponent ? -e : e;
    }
    using Wide = TWide;
    if (digits == 0)
        return TSoftExtendedOn<TWide>{};
    Wide power = 1;
    for (int k = 0; k < (decimalExponent < 0 ? -decimalExponent : decimalExponent); ++k) {
        if (power > (~Wide{0}) / 10)
            ExtendedRangeFailure("constante décimale hors de portée");
        power *= 10;
    }
    if (decimalExponent >= 0) {
        if (Wide{digits} > (~Wide{0}) / power)
            ExtendedRangeFailure("constante décimale hors de portée");
        return TSoftExtendedOn<TWide>::Round(false, Wide{digits} * power, 0); // an integer: one rounding
    }
    // digits / 10^k: scale the numerator to the top of 128 bits, divide, keep the
    // remainder as a sticky bit. At least 66 quotient bits are needed for the jam.
    const int shift = std::countl_zero(digits) + 63;
    const Wide numerator = Wide{digits} << shift;
    const Wide quotient = numerator / power;
    if ((quotient >> 65) == 0)
        ExtendedRangeFailure("constante décimale trop fine");
    const Wide mantissa = quotient | (numerator % power != 0 ? 1 : 0);
    return TSoftExtendedOn<TWide>::Round(false, mantissa, -shift);
}

#if (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64 && !defined(QUORVEL_SOFTWARE_EXTENDED)
#define QUORVEL_HARDWARE_EXTENDED 1

using Extended = long double;

inline long double Trunc(long double x)
{
    return __builtin_truncl(x);
}

// The x87 register image in memory: 64-bit significand with its leading bit
// explicit, then sign and 15-bit exponent biased by 16383.
inline TExtendedParts ExtendedParts(long double x)
{
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &x, sizeof bytes);
    std::uint64_t significand = 0;
    std::memcpy(&significand, bytes, sizeof significand);
    const unsigned signAndExponent = static_cast<unsigned>(bytes[8]) | (static_cast<unsigned>(bytes[9]) << 8);
    constexpr std::int32_t kBias = 16383;
    const unsigned biased = signAndExponent & 0x7fffu;
    const bool normal = biased != 0 && biased != 0x7fffu && (significand >> 63) != 0;
    if (!normal && !(biased == 0 && significand == 0))
        ExtendedRangeFailure("infini, NaN ou sous-normal");
    TExtendedParts parts;
    parts.negative = (signAndExponent & 0x8000u) != 0;
    parts.significand = significand;
    parts.exponent = significand == 0 ? 0 : static_cast<std::int32_t>(biased) - kBias - 63;
    return parts;
}

// The same value as a long double, exact (the software type's parts are x87 parts).
constexpr long double HardwareExtended(const TSoftExtended& x)
{
    const TExtendedParts parts = x.Parts();
    long double value = static_cast<long double>(parts.significand); // exact: 64 bits
    for (std::int32_t e = parts.exponent; e > 0; --e)
        value *= 2.0L;
    for (std::int32_t e = parts.exponent; e < 0; ++e)
        value *= 0.5L;
    return parts.negative ? -value : value;
}

// A named constant of the computation, evaluated while compiling.
consteval long double ExtendedFromDecimal(const char* text)
{
    return HardwareExtended(SoftExtendedFromDecimal(text));
}

inline long double ExtendedFromParts(const TExtendedParts& parts)
{
    const long double magnitude = __builtin_ldexpl(static_cast<long double>(parts.significand), parts.exponent);
    return parts.negative ? -magnitude : magnitude;
}

#else

using Extended = TSoftExtended;

inline TExtendedParts ExtendedParts(const TSoftExtended& x)
{
    return x.Parts();
}

// A named constant of the computation, evaluated while compiling.
consteval TSoftExtended ExtendedFromDecimal(const char* text)
{
    return SoftExtendedFromDecimal(text);
}

inline TSoftExtended ExtendedFromParts(const TExtendedParts& parts)
{
    return TSoftExtended::FromParts(parts);
}

#endif
