// The extended format of the computation (core/Extended.h).
//
// On every machine: the software type against results worked out by hand (ties, carries,
// signed zeros), and the named constants. On x86-64, where long double is the x87
// format itself, the software type against the hardware on millions of random operands,
// bit for bit. Each of these runs on both 128-bit integers the software type may form
// its results in: the compiler's own (where it has one) and the 64-bit limbs of 32-bit
// machines (Unsigned128.h).

#include "Extended.h"
#include "ExtendedTesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <type_traits>

namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

constexpr TExtendedParts Parts(bool negative, std::uint64_t significand, std::int32_t exponent)
{
    return TExtendedParts{negative, significand, exponent};
}

template <class TSoft>
TSoft Soft(bool negative, std::uint64_t significand, std::int32_t exponent)
{
    return TSoft::FromParts(Parts(negative, significand, exponent));
}

// The software type on each 128-bit integer this machine can build it on.
using SoftwareFormats = ::testing::Types<
#if defined(__SIZEOF_INT128__)
    TSoftExtendedOn<unsigned __int128>,
#endif
    TSoftExtendedOn<TUnsigned128Limbs>>;

struct FormatName {
    template <class TSoft>
    static std::string GetName(int)
    {
        return std::is_same_v<typename TSoft::Wide, TUnsigned128Limbs> ? "Limbs" : "Int128";
    }
};

template <class TSoft>
class SoftExtended : public ::testing::Test { };
TYPED_TEST_SUITE(SoftExtended, SoftwareFormats, FormatName);

template <class TSoft>
class SoftExtendedDeathTest : public ::testing::Test { };
TYPED_TEST_SUITE(SoftExtendedDeathTest, SoftwareFormats, FormatName);

// Worked by hand: 1 is 2^63 * 2^-63; one unit in the last place of 1 is 2^-63.
template <class TSoft>
struct ArithmeticCase {
    const char* name;
    TSoft result;
    TExtendedParts expected;
};

TYPED_TEST(SoftExtended, RoundsToNearestWithTiesToEven)
{
    const TypeParam kOne = Soft<TypeParam>(false, kTopBit, -63);
    const TypeParam halfUlp = Soft<TypeParam>(false, kTopBit, -127);      // 2^-64
    const TypeParam quarterUlp = Soft<TypeParam>(false, kTopBit, -128);   // 2^-65
    const TypeParam oneAndUlp = Soft<TypeParam>(false, kTopBit | 1, -63); // 1 + 2^-63
    const TypeParam three = TypeParam(3);
    const ArithmeticCase<TypeParam> cases[] = {
        {"1 + 2^-64 ties to 1 (even)", kOne + halfUlp, Parts(false, kTopBit, -63)},
        {"(1 + 2^-63) + 2^-64 ties up to the even 1 + 2^-62", oneAndUlp + halfUlp, Parts(false, kTopBit | 2, -63)},
        {"1 + 2^-64 + 2^-65: above the tie, rounds up", kOne + (halfUlp + quarterUlp), Parts(false, kTopBit | 1, -63)},
        {"1 + 2^-200: sticky bit only, stays 1", kOne + Soft<TypeParam>(false, kTopBit, -263),
         Parts(false, kTopBit, -63)},
        {"1 - 2^-200: just below 1 rounds to 1", kOne - Soft<TypeParam>(false, kTopBit, -263),
         Parts(false, kTopBit, -63)},
        {"1 - 2^-65: halfway below 1 ties to 1", kOne - quarterUlp, Parts(false, kTopBit, -63)},
        {"1 + (2^-64 + 2^-127): the far bit lifts the tie", kOne + Soft<TypeParam>(false, kTopBit | 1, -127),
         Parts(false, kTopBit | 1, -63)},
        {"1 - (2^-65 + 2^-128): the far bit lowers the tie", kOne - Soft<TypeParam>(false, kTopBit | 1, -128),
         Parts(false, ~std::uint64_t{0}, -64)},
        {"(2^64 - 1) / 3: no remainder, exact", Soft<TypeParam>(false, ~std::uint64_t{0}, 0) / three,
         Parts(false, 0xaaaaaaaaaaaaaaaau, -1)},
        {"1 / (2 - 2^-63) = (1 + 2^-64 + 2^-128 ...) / 2: just above a tie, rounds up",
         kOne / Soft<TypeParam>(false, ~std::uint64_t{0}, -63), Parts(false, kTopBit | 1, -64)},
        {"1 - 2^-64 is exact (finer spacing below 1)", kOne - halfUlp, Parts(false, ~std::uint64_t{0}, -64)},
        {"(2^64 - 1) * 2^-64 + 2^-65 carries into the next binade",
         Soft<TypeParam>(false, ~std::uint64_t{0}, -64) + Soft<TypeParam>(false, kTopBit, -128),
         Parts(false, kTopBit, -63)},
        {"1 / 3", kOne / three, Parts(false, 0xaaaaaaaaaaaaaaabu, -65)},
        {"2 / 3", TypeParam(2) / three, Parts(false, 0xaaaaaaaaaaaaaaabu, -64)},
        {"-1 / 3", -kOne / three, Parts(true, 0xaaaaaaaaaaaaaaabu, -65)},
        {"(2^64 - 1)^2 = 2^128 - 2^65 + 1: the final 1 is below half, dropped",
         Soft<TypeParam>(false, ~std::uint64_t{0}, 0) * Soft<TypeParam>(false, ~std::uint64_t{0}, 0),
         Parts(false, 0xfffffffffffffffeu, 64)},
        {"(2^32 + 1)^2 = 2^64 + 2^33 + 1: a tie, to the even 2^64 + 2^33",
         TypeParam(std::int64_t{4294967297}) * TypeParam(std::int64_t{4294967297}),
         Parts(false, kTopBit | (std::uint64_t{1} << 32), 1)},
        {"3 * (2^63 + 1): 2^64 + 2^63 + 3 ties to even", TypeParam(3) * Soft<TypeParam>(false, kTopBit | 1, 0),
         Parts(false, 0xc000000000000002u, 1)},
        {"1 - 1 is +0", kOne - kOne, Parts(false, 0, 0)},
        {"-1 + 1 is +0", -kOne + kOne, Parts(false, 0, 0)},
        {"-0 + -0 is -0", -TypeParam() + -TypeParam(), Parts(true, 0, 0)},
        {"-0 - +0 is -0", -TypeParam() - TypeParam(), Parts(true, 0, 0)},
        {"+0 + -0 is +0", TypeParam() + -TypeParam(), Parts(false, 0, 0)},
        {"-0 * 3 is -0", -TypeParam() * three, Parts(true, 0, 0)},
        {"-0 / -3 is +0", -TypeParam() / -three, Parts(false, 0, 0)},
        {"trunc(-0.75) is -0", Trunc(-Soft<TypeParam>(false, 0xc000000000000000u, -64)), Parts(true, 0, 0)},
        {"trunc(2.5) is 2", Trunc(Soft<TypeParam>(false, 0xa000000000000000u, -62)), Parts(false, kTopBit, -62)},
        {"trunc(-(2^63 + 0.5)) keeps the integer part", Trunc(-Soft<TypeParam>(false, 0xc000000000000000u, -1)),
         Parts(true, 0xc000000000000000u, -1)},
        {"INT64_MIN converts exactly", TypeParam(std::numeric_limits<std::int64_t>::min()), Parts(true, kTopBit, 0)},
        {"-7 from a 32-bit integer", TypeParam(std::int32_t{-7}), Parts(true, 0xe000000000000000u, -61)},
    };
    for (const ArithmeticCase<TypeParam>& c : cases)
        EXPECT_EQ(PartsText(c.result.Parts()), PartsText(c.expected)) << c.name;
}

TYPED_TEST(SoftExtended, ConvertsToIntegersByTruncation)
{
    struct Case {
        TypeParam value;
        std::int64_t expected;
    };
    const Case cases[] = {
        {Soft<TypeParam>(false, 0xf000000000000000u, -62), 3},                // 3.75
        {Soft<TypeParam>(true, 0xf000000000000000u, -62), -3},                // -3.75
        {Soft<TypeParam>(false, kTopBit, -64), 0},                            // 0.5
        {Soft<TypeParam>(true, ~std::uint64_t{0}, -64), 0},                   // just above -1
        {Soft<TypeParam>(false, ~std::uint64_t{0}, -1), 9223372036854775807}, // 2^63 - 0.5
        {Soft<TypeParam>(true, kTopBit, 0), std::numeric_limits<std::int64_t>::min()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<std::int64_t>(c.value), c.expected) << PartsText(c.value.Parts());
    EXPECT_EQ(static_cast<std::int32_t>(Soft<TypeParam>(true, 0xfffffffe00000000u, -33)), -2147483647); // -(2^31 - 1)
    EXPECT_EQ(static_cast<std::int32_t>(Soft<TypeParam>(true, kTopBit, -32)), std::numeric_limits<std::int32_t>::min());
}

TYPED_TEST(SoftExtended, OrdersLikeTheNumbers)
{
    const TypeParam kOne = Soft<TypeParam>(false, kTopBit, -63);
    const TypeParam ascending[] = {-Soft<TypeParam>(false, kTopBit, 10),
                                   -kOne,
                                   -Soft<TypeParam>(false, ~std::uint64_t{0}, -64),
                                   -Soft<TypeParam>(false, kTopBit, -100),
                                   TypeParam(),
                                   Soft<TypeParam>(false, kTopBit, -100),
                                   Soft<TypeParam>(false, ~std::uint64_t{0}, -64),
                                   kOne,
                                   Soft<TypeParam>(false, kTopBit | 1, -63),
                                   Soft<TypeParam>(false, kTopBit, 10)};
    constexpr int kCount = sizeof ascending / sizeof ascending[0];
    for (int i = 0; i < kCount; ++i)
        for (int j = 0; j < kCount; ++j) {
            const TypeParam& a = ascending[i];
            const TypeParam& b = ascending[j];
            EXPECT_EQ(a < b, i < j) << i << " < " << j;
            EXPECT_EQ(a <= b, i <= j) << i << " <= " << j;
            EXPECT_EQ(a == b, i == j) << i << " == " << j;
            EXPECT_EQ(a > b, i > j) << i << " > " << j;
        }
    EXPECT_TRUE(TypeParam() == -TypeParam());
    EXPECT_FALSE(TypeParam() < -TypeParam());
}

// The death of the program on a value outside the format: an overflow, a subnormal
// underflow, a division by zero, a conversion beyond 32 bits.
TYPED_TEST(SoftExtendedDeathTest, StopsOutsideTheFormat)
{
    const TypeParam kOne = Soft<TypeParam>(false, kTopBit, -63);
    const TypeParam huge = Soft<TypeParam>(false, kTopBit, TypeParam::kMaxExponent - 63);
    const TypeParam tiny = Soft<TypeParam>(false, kTopBit, TypeParam::kMinExponent - 63);
    EXPECT_DEATH((void)(huge * TypeParam(2)), "format étendu");
    EXPECT_DEATH((void)(tiny / TypeParam(2)), "format étendu");
    EXPECT_DEATH((void)(kOne / TypeParam()), "division par zéro");
    EXPECT_DEATH((void)static_cast<std::int32_t>(TypeParam(std::int64_t{1} << 31)), "32 bits");
}

// Each decimal constant of the computation, rounded once to the nearest 64-bit
// significand, written out by hand from its binary expansion (and, on x86-64, the
// compiler's own long double literal below).
struct ConstantCase {
    const char* text;
    TExtendedParts expected;
};
const ConstantCase kConstants[] = {
    {"30.6001", Parts(false, 0xf4cd013a92a30553u, -59)},        {"365.25", Parts(false, 0xb6a0000000000000u, -55)},
    {"1524.5", Parts(false, 0xbe90000000000000u, -53)},         {"24110.54841", Parts(false, 0xbc5d18c9320d9946u, -49)},
    {"8640184.812866", Parts(false, 0x83d6b8d017fc7608u, -40)}, {"0.093104", Parts(false, 0xbead4f5903a7546du, -67)},
    {"6.2e-6", Parts(false, 0xd009982f364e70a6u, -81)},
};

TYPED_TEST(SoftExtended, DecimalConstantsRoundOnceToNearest)
{
    for (const ConstantCase& c : kConstants)
        EXPECT_EQ(PartsText(SoftExtendedFromDecimal<typename TypeParam::Wide>(c.text).Parts()), PartsText(c.expected))
            << c.text;
    // 23 h 56 min 4 s in hours, 21541/900 rounded once.
    EXPECT_EQ(PartsText((TypeParam(21541) / TypeParam(900)).Parts()),
              PartsText(Parts(false, 0xbf79be02468acf13u, -59)));
}

#if defined(QUORVEL_HARDWARE_EXTENDED)

// The compiler rounds each long double literal to the x87 format: the constants built
// from text are those very values.
static_assert(ExtendedFromDecimal("30.6001") == 30.6001L);
static_assert(ExtendedFromDecimal("365.25") == 365.25L);
static_assert(ExtendedFromDecimal("1524.5") == 1524.5L);
static_assert(ExtendedFromDecimal("24110.54841") == 24110.54841L);
static_assert(ExtendedFromDecimal("8640184.812866") == 8640184.812866L);
static_assert(ExtendedFromDecimal("0.093104") == 0.093104L);
static_assert(ExtendedFromDecimal("6.2e-6") == 6.2e-6L);
static_assert(ExtendedFromDecimal("86399.5") == 86399.5L);

TEST(ExtendedOnX87, HandWorkedPartsAreTheMachinesOwn)
{
    const std::pair<const char*, long double> literals[] = {
        {"30.6001", 30.6001L},
        {"365.25", 365.25L},
        {"1524.5", 1524.5L},
        {"24110.54841", 24110.54841L},
        {"8640184.812866", 8640184.812866L},
        {"0.093104", 0.093104L},
        {"6.2e-6", 6.2e-6L},
    };
    for (const auto& [text, literal] : literals) {
        const TExtendedParts* expected = nullptr;
        for (const ConstantCase& c : kConstants)
            if (std::string(c.text) == text)
                expected = &c.expected;
        ASSERT_NE(expected, nullptr) << text;
        EXPECT_EQ(PartsText(ExtendedParts(literal)), PartsText(*expected)) << text;
    }
    EXPECT_EQ(PartsText(ExtendedParts(21541.0L / 900.0L)), PartsText(Parts(false, 0xbf79be02468acf13u, -59)));
}

// The software type, on each integer, against the hardware.
template <class TSoft>
class SoftwareOnX87 : public ::testing::Test { };
TYPED_TEST_SUITE(SoftwareOnX87, SoftwareFormats, FormatName);

// Random decimal texts of up to 19 digits with a point or an exponent, against the C
// library's correctly rounded strtold.
TYPED_TEST(SoftwareOnX87, DecimalTextsRoundLikeStrtold)
{
    std::mt19937_64 random(306001);
    for (int i = 0; i < 200000; ++i) {
        const int digitCount = 1 + static_cast<int>(random() % 19);
        std::string text;
        for (int k = 0; k < digitCount; ++k)
            text += static_cast<char>('0' + random() % 10);
        if (text.find_first_not_of('0') == std::string::npos)
            text[0] = '7';
        const int exponent = static_cast<int>(random() % 37) - 18; // within the parser's reach
        text += "e" + std::to_string(exponent);
        const TExtendedParts soft = SoftExtendedFromDecimal<typename TypeParam::Wide>(text.c_str()).Parts();
        const TExtendedParts hard = ExtendedParts(std::strtold(text.c_str(), nullptr));
        ASSERT_EQ(PartsText(soft), PartsText(hard)) << text;
    }
}

// An operand with a random sign and exponent near `exponent`, and a significand of
// one of the shapes that reach the corners of rounding: random, few bits (exact
// results and ties), all ones (carries), a power of two.
TExtendedParts RandomOperand(std::mt19937_64& random, std::int32_t exponent)
{
    TExtendedParts p;
    p.negative = (random() & 1) != 0;
    p.exponent = exponent;
    switch (random() % 6) {
    case 0:
    case 1:
        p.significand = random() | kTopBit;
        break;
    case 2: // low bits cleared: short significands
        p.significand = (random() | kTopBit) & ~((std::uint64_t{1} << (random() % 64)) - 1);
        break;
    case 3: // a few bits set
        p.significand = kTopBit | (std::uint64_t{1} << (random() % 63)) | (std::uint64_t{1} << (random() % 63));
        break;
    case 4: // all ones, or all ones but a few low bits
        p.significand = ~std::uint64_t{0} << (random() % 8);
        break;
    default:
        p.significand = kTopBit;
        break;
    }
    return p;
}

// Exponent distance between two operands: mostly within the significand (the
// cancellations and ties), sometimes far beyond it (the sticky bit).
std::int32_t RandomDistance(std::mt19937_64& random)
{
    const std::uint64_t pick = random() % 8;
    if (pick == 0)
        return static_cast<std::int32_t>(random() % 300) - 150;
    if (pick == 1)
        return static_cast<std::int32_t>(random() % 3) - 1;
    return static_cast<std::int32_t>(random() % 141) - 70;
}

struct OperandPair {
    TExtendedParts a, b;
};

OperandPair RandomPair(std::mt19937_64& random)
{
    const auto base = static_cast<std::int32_t>(random() % 400) - 200; // far inside the range
    OperandPair pair{RandomOperand(random, base), RandomOperand(random, base + RandomDistance(random))};
    if (random() % 16 == 0)
        pair.b.significand = pair.a.significand; // equal magnitudes: exact cancellation
    if (random() % 32 == 0)
        pair.b.significand = 0; // a zero of either sign
    return pair;
}

constexpr int kOperationsEach = 1000000;

template <class TSoft, class SoftOperation, class HardOperation>
void ExpectSameBits(const char* name, std::uint64_t seed, SoftOperation soft, HardOperation hard)
{
    std::mt19937_64 random(seed);
    for (int i = 0; i < kOperationsEach; ++i) {
        const OperandPair pair = RandomPair(random);
        const TExtendedParts got = soft(TSoft::FromParts(pair.a), TSoft::FromParts(pair.b)).Parts();
        const TExtendedParts want = ExtendedParts(hard(ExtendedFromParts(pair.a), ExtendedFromParts(pair.b)));
        if (!(got == want)) // formatted only on a failure: millions of operations
            FAIL() << name << " of " << PartsText(pair.a) << " and " << PartsText(pair.b) << ": " << PartsText(got)
                   << ", the hardware gives " << PartsText(want);
    }
}

TYPED_TEST(SoftwareOnX87, SoftwareAddsLikeTheHardware)
{
    ExpectSameBits<TypeParam>(
        "sum", 1, [](auto a, auto b) { return a + b; }, [](long double a, long double b) { return a + b; });
}

TYPED_TEST(SoftwareOnX87, SoftwareSubtractsLikeTheHardware)
{
    ExpectSameBits<TypeParam>(
        "difference", 2, [](auto a, auto b) { return a - b; }, [](long double a, long double b) { return a - b; });
}

TYPED_TEST(SoftwareOnX87, SoftwareMultipliesLikeTheHardware)
{
    ExpectSameBits<TypeParam>(
        "product", 3, [](auto a, auto b) { return a * b; }, [](long double a, long double b) { return a * b; });
}

TYPED_TEST(SoftwareOnX87, SoftwareDividesLikeTheHardware)
{
    ExpectSameBits<TypeParam>(
        "quotient", 4, [](auto a, auto b) { return b.IsZero() ? a : a / b; },
        [](long double a, long double b) { return b == 0 ? a : a / b; });
}

// Whole parts, conversions to and from integers, comparisons and negation.
TYPED_TEST(SoftwareOnX87, SoftwareTruncatesConvertsAndComparesLikeTheHardware)
{
    const auto same = [](const TExtendedParts& got, const TExtendedParts& want) { return got == want; };
    std::mt19937_64 random(5);
    for (int i = 0; i < kOperationsEach / 4; ++i) {
        // Magnitudes from 2^-70 to 2^63.
        const TExtendedParts p = RandomOperand(random, -133 + static_cast<std::int32_t>(random() % 134));
        const TypeParam soft = TypeParam::FromParts(p);
        const long double hard = ExtendedFromParts(p);
        ASSERT_PRED2(same, Trunc(soft).Parts(), ExtendedParts(Trunc(hard))) << PartsText(p);
        ASSERT_PRED2(same, (-soft).Parts(), ExtendedParts(-hard)) << PartsText(p);
        if (p.exponent < 0) { // |value| < 2^63
            ASSERT_EQ(static_cast<std::int64_t>(soft), static_cast<std::int64_t>(hard)) << PartsText(p);
        }
        if (p.exponent <= -33) { // |value| < 2^31
            ASSERT_EQ(static_cast<std::int32_t>(soft), static_cast<std::int32_t>(hard)) << PartsText(p);
        }
        const auto integer64 = static_cast<std::int64_t>(random());
        const auto integer32 = static_cast<std::int32_t>(random());
        ASSERT_PRED2(same, TypeParam(integer64).Parts(), ExtendedParts(static_cast<long double>(integer64)));
        ASSERT_PRED2(same, TypeParam(integer32).Parts(), ExtendedParts(static_cast<long double>(integer32)));

        const OperandPair pair = RandomPair(random);
        const TypeParam sa = TypeParam::FromParts(pair.a), sb = TypeParam::FromParts(pair.b);
        const long double ha = ExtendedFromParts(pair.a), hb = ExtendedFromParts(pair.b);
        ASSERT_EQ(sa < sb, ha < hb) << PartsText(pair.a) << " < " << PartsText(pair.b);
        ASSERT_EQ(sa == sb, ha == hb) << PartsText(pair.a) << " == " << PartsText(pair.b);
        ASSERT_EQ(sa <= sb, ha <= hb) << PartsText(pair.a) << " <= " << PartsText(pair.b);
    }
}

#endif

} // namespace
