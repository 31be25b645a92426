// The 128-bit unsigned integer on two 64-bit limbs (core/Unsigned128.h), on which the
// software extended format and the Julian-day digits are formed where the compiler has
// no 128-bit integer (32-bit ARM): results worked out by hand on every machine, and
// the compiler's own unsigned __int128 on random operands where it has one.

#include "Unsigned128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace {

using Limbs = TUnsigned128Limbs;

std::string Hex(const Limbs& x)
{
    char text[40];
    std::snprintf(text, sizeof text, "0x%016llx_%016llx", static_cast<unsigned long long>(x.High()),
                  static_cast<unsigned long long>(x.Low()));
    return text;
}

constexpr std::uint64_t kOnes = ~std::uint64_t{0};
const Limbs kPattern{0x0123456789abcdefu, 0xfedcba9876543210u};

TEST(Unsigned128Limbs, WorkedByHand)
{
    struct Case {
        const char* name;
        Limbs result;
        Limbs expected;
    };
    const Case cases[] = {
        {"(2^64 - 1)^2 = 2^128 - 2^65 + 1", Limbs{kOnes} * Limbs{kOnes}, {0xfffffffffffffffeu, 1}},
        {"(2^64 - 1) * 2 carries through the middle column", Limbs{kOnes} * Limbs{2}, {1, 0xfffffffffffffffeu}},
        {"(2^32 + 1)^2 = 2^64 + 2^33 + 1", Limbs{0x100000001u} * Limbs{0x100000001u}, {1, 0x200000001u}},
        {"a pattern times 2^32 + 1, modulo 2^128",
         kPattern * Limbs{0x100000001u},
         {0x8acf135788888888u, 0x7530eca876543210u}},
        {"(2^64 - 1) + 1 carries into the high limb", Limbs{kOnes} + Limbs{1}, {1, 0}},
        {"2^64 - 1 borrows from the high limb", Limbs{1, 0} - Limbs{1}, {0, kOnes}},
        {"0 - 1 wraps to 2^128 - 1", Limbs{0} - Limbs{1}, {kOnes, kOnes}},
        {"shift left by 4", kPattern << 4, {0x123456789abcdeffu, 0xedcba98765432100u}},
        {"shift right by 4", kPattern >> 4, {0x00123456789abcdeu, 0xffedcba987654321u}},
        {"shift left by 68", kPattern << 68, {0xedcba98765432100u, 0}},
        {"shift right by 68", kPattern >> 68, {0, 0x00123456789abcdeu}},
        {"shift by 0", kPattern << 0, kPattern},
        {"1 << 127", Limbs{1} << 127, {std::uint64_t{1} << 63, 0}},
        {"2^127 >> 127", Limbs{std::uint64_t{1} << 63, 0} >> 127, {0, 1}},
        {"2^127 / 3", Limbs{std::uint64_t{1} << 63, 0} / Limbs{3}, {0x2aaaaaaaaaaaaaaau, 0xaaaaaaaaaaaaaaaau}},
        {"2^127 % 3", Limbs{std::uint64_t{1} << 63, 0} % Limbs{3}, {0, 2}},
        {"(2^64 * 10^18 + 5) / 10^18", Limbs{1000000000000000000u, 5} / Limbs{1000000000000000000u}, {1, 0}},
        {"(2^64 * 10^18 + 5) % 10^18", Limbs{1000000000000000000u, 5} % Limbs{1000000000000000000u}, {0, 5}},
        {"(2^128 - 1) / (2^64 + 1)", Limbs{kOnes, kOnes} / Limbs{1, 1}, {0, kOnes}},
        {"(2^128 - 1) % (2^64 + 1)", Limbs{kOnes, kOnes} % Limbs{1, 1}, {0, 0}},
        {"a smaller dividend: 5 / 2^64", Limbs{5} / Limbs{1, 0}, {0, 0}},
        {"within 64 bits: 1000 / 7", Limbs{1000} / Limbs{7}, {0, 142}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(c.result), Hex(c.expected)) << c.name;
    EXPECT_TRUE((Limbs{1, 0} > Limbs{0, kOnes}));
    EXPECT_TRUE((Limbs{1, 2} < Limbs{1, 3}));
    EXPECT_EQ((Limbs{1, 0}.BitWidth()), 65);
    EXPECT_EQ(Limbs{0}.BitWidth(), 0);
}

#if defined(__SIZEOF_INT128__)

using Native = unsigned __int128;

Limbs FromNative(Native x)
{
    return {static_cast<std::uint64_t>(x >> 64), static_cast<std::uint64_t>(x)};
}

// An operand of a random width from 1 to 128 bits, sometimes all ones below it.
Native RandomOperand(std::mt19937_64& random)
{
    Native x = (Native{random()} << 64) | random();
    const int width = 1 + static_cast<int>(random() % 128);
    if (width < 128)
        x &= (Native{1} << width) - 1;
    if (random() % 8 == 0)
        x = width < 128 ? (Native{1} << width) - 1 : ~Native{0};
    return x;
}

TEST(Unsigned128Limbs, MatchesTheCompilersInteger)
{
    std::mt19937_64 random(128);
    for (int i = 0; i < 200000; ++i) {
        const Native a = RandomOperand(random), b = RandomOperand(random);
        const Limbs la = FromNative(a), lb = FromNative(b);
        const int shift = static_cast<int>(random() % 128);
        const auto same = [](const Limbs& got, Native want) { return got == FromNative(want); };
        ASSERT_PRED2(same, la + lb, a + b) << Hex(la) << " + " << Hex(lb);
        ASSERT_PRED2(same, la - lb, a - b) << Hex(la) << " - " << Hex(lb);
        ASSERT_PRED2(same, la * lb, a * b) << Hex(la) << " * " << Hex(lb);
        ASSERT_PRED2(same, la << shift, a << shift) << Hex(la) << " << " << shift;
        ASSERT_PRED2(same, la >> shift, a >> shift) << Hex(la) << " >> " << shift;
        if (b != 0) {
            ASSERT_PRED2(same, la / lb, a / b) << Hex(la) << " / " << Hex(lb);
            ASSERT_PRED2(same, la % lb, a % b) << Hex(la) << " % " << Hex(lb);
        }
        ASSERT_EQ(la < lb, a < b) << Hex(la) << " < " << Hex(lb);
        ASSERT_EQ(la == lb, a == b) << Hex(la) << " == " << Hex(lb);
    }
}

#endif

} // namespace
