#pragma once

// The 128-bit unsigned integer on which the software extended format (Extended.h) forms
// its exact results and the Julian-day text (JulianDay.cpp) its digits.
//
// TUnsigned128 is the compiler's unsigned __int128 where it has one (x86-64, aarch64):
// the very code that always ran there. 32-bit targets (armhf: the Raspberry Pi's
// 32-bit systems) have none; there it is TUnsigned128Limbs below, the same integer on
// two 64-bit limbs, whose products are formed from 32-bit halves so that no step
// needs more than a 64-bit integer. Building with QUORVEL_LIMB_EXTENDED defined
// selects the limbs where the compiler has the wide integer too, so that the code of
// 32-bit machines runs, and is checked, on x86-64.
//
// Arithmetic is modulo 2^128, as for the built-in type; shifts take counts of 0..127
// and division a nonzero divisor (the callers never do otherwise).

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>

class TUnsigned128Limbs {
public:
    constexpr TUnsigned128Limbs() = default;
    // Implicit, as the built-in type converts from the smaller integers.
    constexpr TUnsigned128Limbs(std::uint64_t value)
        : low_(value)
    { }
    constexpr TUnsigned128Limbs(std::uint64_t high, std::uint64_t low)
        : high_(high)
        , low_(low)
    { }

    constexpr std::uint64_t High() const { return high_; }
    constexpr std::uint64_t Low() const { return low_; }

    // The low bits, as a cast of the built-in type keeps them.
    template <std::integral T>
    constexpr explicit operator T() const
    {
        return static_cast<T>(low_);
    }

    // Members in this order: the defaulted ordering compares the high limbs first.
    friend constexpr bool operator==(const TUnsigned128Limbs&, const TUnsigned128Limbs&) = default;
    friend constexpr std::strong_ordering operator<=>(const TUnsigned128Limbs&, const TUnsigned128Limbs&) = default;

    friend constexpr TUnsigned128Limbs operator+(const TUnsigned128Limbs& a, const TUnsigned128Limbs& b)
    {
        const std::uint64_t low = a.low_ + b.low_;
        const std::uint64_t carry = low < a.low_ ? 1 : 0;
        return {a.high_ + b.high_ + carry, low};
    }

    friend constexpr TUnsigned128Limbs operator-(const TUnsigned128Limbs& a, const TUnsigned128Limbs& b)
    {
        const std::uint64_t borrow = a.low_ < b.low_ ? 1 : 0;
        return {a.high_ - b.high_ - borrow, a.low_ - b.low_};
    }

    // The product modulo 2^128: the full product of the low limbs, plus the low limb
    // times the other's high limb in the upper half (their high parts pass 2^128).
    friend constexpr TUnsigned128Limbs operator*(const TUnsigned128Limbs& a, const TUnsigned128Limbs& b)
    {
        TUnsigned128Limbs product = FullProduct(a.low_, b.low_);
        product.high_ += a.high_ * b.low_ + a.low_ * b.high_;
        return product;
    }

    friend constexpr TUnsigned128Limbs operator/(const TUnsigned128Limbs& a, const TUnsigned128Limbs& b)
    {
        TUnsigned128Limbs remainder;
        return Divide(a, b, remainder);
    }

    friend constexpr TUnsigned128Limbs operator%(const TUnsigned128Limbs& a, const TUnsigned128Limbs& b)
    {
        TUnsigned128Limbs remainder;
        Divide(a, b, remainder);
        return remainder;
    }

    friend constexpr TUnsigned128Limbs operator&(const TUnsigned128Limbs& a, const TUnsigned128Limbs& b)
    {
        return {a.high_ & b.high_, a.low_ & b.low_};
    }
    friend constexpr TUnsigned128Limbs operator|(const TUnsigned128Limbs& a, const TUnsigned128Limbs& b)
    {
        return {a.high_ | b.high_, a.low_ | b.low_};
    }
    friend constexpr TUnsigned128Limbs operator~(const TUnsigned128Limbs& a) { return {~a.high_, ~a.low_}; }

    template <std::integral Count>
    friend constexpr TUnsigned128Limbs operator<<(const TUnsigned128Limbs& a, Count count)
    {
        const int n = static_cast<int>(count);
        if (n == 0)
            return a;
        if (n >= 64)
            return {a.low_ << (n - 64), 0};
        return {(a.high_ << n) | (a.low_ >> (64 - n)), a.low_ << n};
    }

    template <std::integral Count>
    friend constexpr TUnsigned128Limbs operator>>(const TUnsigned128Limbs& a, Count count)
    {
        const int n = static_cast<int>(count);
        if (n == 0)
            return a;
        if (n >= 64)
            return {0, a.high_ >> (n - 64)};
        return {a.high_ >> n, (a.low_ >> n) | (a.high_ << (64 - n))};
    }

    constexpr TUnsigned128Limbs& operator+=(const TUnsigned128Limbs& b) { return *this = *this + b; }
    constexpr TUnsigned128Limbs& operator|=(const TUnsigned128Limbs& b) { return *this = *this | b; }
    constexpr TUnsigned128Limbs& operator*=(const TUnsigned128Limbs& b) { return *this = *this * b; }
    constexpr TUnsigned128Limbs& operator/=(const TUnsigned128Limbs& b) { return *this = *this / b; }
    constexpr TUnsigned128Limbs& operator++() { return *this = *this + 1; }

    // Number of bits up to the highest set one (0 for zero).
    constexpr int BitWidth() const { return high_ != 0 ? 128 - std::countl_zero(high_) : 64 - std::countl_zero(low_); }

    // a * b exactly, from the four products of their 32-bit halves. The middle column
    // gathers the upper half of the lowest product and the lower halves of the two
    // cross products (less than 3 * 2^32: no overflow); what passes its 32 bits is the
    // carry into the upper limb.
    static constexpr TUnsigned128Limbs FullProduct(std::uint64_t a, std::uint64_t b)
    {
        constexpr std::uint64_t kHalf = 0xffffffffu;
        const std::uint64_t a0 = a & kHalf, a1 = a >> 32;
        const std::uint64_t b0 = b & kHalf, b1 = b >> 32;
        const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const std::uint64_t middle = (p00 >> 32) + (p01 & kHalf) + (p10 & kHalf);
        return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & kHalf)};
    }

private:
    // Quotient and remainder of a / b, b nonzero. Within 64 bits the machine divides
    // (on 32-bit ARM through its run-time library); otherwise bit by bit, one step per
    // quotient bit: the divisor is lined up under the dividend's top bit and taken
    // away wherever it fits.
    static constexpr TUnsigned128Limbs Divide(TUnsigned128Limbs a, const TUnsigned128Limbs& b,
                                              TUnsigned128Limbs& remainder)
    {
        if (a.high_ == 0 && b.high_ == 0) {
            remainder = a.low_ % b.low_;
            return a.low_ / b.low_;
        }
        TUnsigned128Limbs quotient;
        if (a >= b) {
            const int shift = a.BitWidth() - b.BitWidth();
            TUnsigned128Limbs divisor = b << shift;
            for (int k = shift; k >= 0; --k) {
                quotient = quotient << 1;
                if (a >= divisor) {
                    a = a - divisor;
                    quotient.low_ |= 1;
                }
                divisor = divisor >> 1;
            }
        }
        remainder = a;
        return quotient;
    }

    std::uint64_t high_ = 0;
    std::uint64_t low_ = 0;
};

#if defined(__SIZEOF_INT128__) && !defined(QUORVEL_LIMB_EXTENDED)
using TUnsigned128 = unsigned __int128;
#else
using TUnsigned128 = TUnsigned128Limbs;
#endif
