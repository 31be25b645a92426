#include "ClockFields.h"
#include "ExtendedTesting.h"
#include "JulianDay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

TClockFields DateFields(int day, int month, int year, int minute = 0, int second = 0)
{
    TClockFields f;
    f.day = day;
    f.month = month;
    f.year = year;
    f.minute = minute;
    f.second = second;
    return f;
}

TEST(JulianDay, J2000IsExact)
{
    TClockFields f = DateFields(1, 1, 2000);
    const Extended jd = ComputeJulianDay(f, 12);
    EXPECT_EQ(jd, Extended(2451545));
    EXPECT_EQ(FormatJulianDayLine(jd, ","), "JJ : 2451545,000000");
    EXPECT_EQ(FormatJulianDayLine(jd, "."), "JJ : 2451545.000000");
}

TEST(JulianDay, JanuaryAndFebruaryCountAsMonths13And14OfThePreviousYear)
{
    TClockFields f = DateFields(15, 2, 2021, 30, 15);
    const Extended jd = ComputeJulianDay(f, 20);
    EXPECT_EQ(f.month, 14);
    EXPECT_EQ(f.year, 2020);
    EXPECT_EQ(JulianDayText(jd, ","), "2459261,354340");

    TClockFields malformed = DateFields(1, 0, 2021); // a month of 0 shifts too
    ComputeJulianDay(malformed, 0);
    EXPECT_EQ(malformed.month, 12);
    EXPECT_EQ(malformed.year, 2020);
}

TEST(JulianDay, UniversalHourOutsideTheDayLandsOnTheNeighbouringDay)
{
    struct Case {
        TClockFields fields;
        std::int32_t universalHour;
        TClockFields sameInstant;
        std::int32_t sameHour;
    };
    const Case cases[] = {
        // Local 00:30 on 1 July with +1 and summer time is 22:30 UT on 30 June.
        {DateFields(1, 7, 2023, 30), -2, DateFields(30, 6, 2023, 30), 22},
        // Local 23:50 on 5 April in zone -12 is 11:50 UT on 6 April.
        {DateFields(5, 4, 2024, 50), 35, DateFields(6, 4, 2024, 50), 11},
        {DateFields(31, 12, 2023, 0), 24, DateFields(1, 1, 2024, 0), 0},
    };
    for (const Case& c : cases) {
        TClockFields f = c.fields;
        TClockFields g = c.sameInstant;
        EXPECT_EQ(JulianDayText(ComputeJulianDay(f, c.universalHour), "."),
                  JulianDayText(ComputeJulianDay(g, c.sameHour), "."));
        EXPECT_EQ(f.day, c.fields.day); // the date fields are not moved
    }
}

// Exact Julian day of a civil date at 0 h UT, in integers (Fliegel & Van Flandern 1968),
// minus one half: the Julian day number starts at noon.
std::int64_t JulianDayNumberAtNoon(std::int64_t y, std::int64_t m, std::int64_t d)
{
    const std::int64_t a = (14 - m) / 12;
    const std::int64_t yy = y + 4800 - a;
    const std::int64_t mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// The Julian day in exact integer arithmetic, rounded half up to 6 decimals:
// JD = N / 86400 with N the whole seconds since the epoch noon, so the text is
// floor(N * 10^6 / 86400 + 1/2) millionths of a day.
std::string ExactJulianDayText(int year, int month, int day, int secondOfDay)
{
    const std::int64_t n = JulianDayNumberAtNoon(year, month, day) * 86400 - 43200 + secondOfDay;
    const std::int64_t millionths = (n * 2000000 + 86400) / 172800;
    char text[40];
    std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(millionths / 1000000),
                  static_cast<long long>(millionths % 1000000));
    return text;
}

TEST(JulianDayText, IsTheExactValueRoundedHalfUpOverAWholeDay)
{
    // Every second of 15 February 2021, zone +0: 86400 texts, 1600 of them on a half.
    int halves = 0;
    for (int s = 0; s < 86400; ++s) {
        TClockFields f = DateFields(15, 2, 2021, (s / 60) % 60, s % 60);
        const std::string text = JulianDayText(ComputeJulianDay(f, s / 3600), ".");
        const std::string expected = ExactJulianDayText(2021, 2, 15, s);
        ASSERT_EQ(text, expected) << "second of day " << s;
        const std::int64_t n = (JulianDayNumberAtNoon(2021, 2, 15) * 86400 - 43200 + s) * 10000000LL;
        halves += (n % 86400 == 0 && (n / 86400) % 10 == 5) ? 1 : 0;
    }
    EXPECT_EQ(halves, 1600); // one second in 54
}

// Reference for the two roundings, written independently of the fast path: 18
// significant digits of the exact value (ScientificText, the C library's "%.17Le"
// worked out on integers), then half up at the sixth decimal.
std::string TwoRoundingsReference(Extended value)
{
    const std::string scientific = ScientificText(ExtendedParts(value), 17);
    const char* digits = scientific.c_str();
    std::string mantissa;
    const char* p = digits;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            mantissa += *p;
    const int exponent = std::atoi(p + 1);
    const int integerDigits = exponent + 1; // value >= 1 here
    std::string kept = mantissa.substr(0, integerDigits + 6);
    if (mantissa[integerDigits + 6] >= '5') {
        int k = static_cast<int>(kept.size()) - 1;
        while (k >= 0 && kept[k] == '9')
            kept[k--] = '0';
        if (k < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[k];
    }
    return kept.substr(0, kept.size() - 6) + "." + kept.substr(kept.size() - 6);
}

// The reference's digits, worked out by hand: ties to even, carries into a new digit,
// zeros of both signs.
TEST(JulianDayText, ReferenceDigitsByHand)
{
    struct Case {
        TExtendedParts parts;
        int decimals;
        const char* text;
    };
    constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
    const Case cases[] = {
        {{false, 0xc000000000000000u, -63}, 0, "2e+00"},                    // 1.5: a tie, to the even 2
        {{false, 0xa000000000000000u, -62}, 0, "2e+00"},                    // 2.5: a tie, to the even 2
        {{false, kTop, -66}, 1, "1.2e-01"},                                 // 0.125
        {{true, 0xc000000000000000u, -65}, 1, "-3.8e-01"},                  // -0.375
        {{false, 0x9800000000000000u, -60}, 0, "1e+01"},                    // 9.5 up to 10: one more digit
        {{false, ~std::uint64_t{0}, 0}, 17, "1.84467440737095516e+19"},     // 2^64 - 1
        {{false, 10000000000000000050u, 0}, 17, "1.00000000000000000e+19"}, // a tie, kept even
        {{false, 10000000000000000150u, 0}, 17, "1.00000000000000002e+19"}, // a tie, up to even
        {{false, kTop, -127}, 5, "5.42101e-20"},                            // 2^-64 = 5.42101086...e-20
        {{false, 0, 0}, 2, "0.00e+00"},
        {{true, 0, 0}, 2, "-0.00e+00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScientificText(c.parts, c.decimals), c.text) << PartsText(c.parts);
}

#if __LDBL_MANT_DIG__ >= 64
// The integer digits of the reference are the C library's, where long double holds the
// value: every binade from 2^-200 to 2^100, the Julian days' 18 digits and others.
TEST(JulianDayText, ReferenceDigitsAreTheCLibrarys)
{
    std::mt19937_64 random(17);
    for (int i = 0; i < 20000; ++i) {
        TExtendedParts parts;
        parts.negative = random() % 2 == 0;
        parts.significand = random() | (std::uint64_t{1} << 63);
        if (random() % 4 == 0) // short significands: short decimals, ties
            parts.significand &= ~((std::uint64_t{1} << (random() % 64)) - 1);
        parts.exponent = static_cast<std::int32_t>(random() % 300) - 263;
        const int decimals = i % 3 == 0 ? static_cast<int>(random() % 30) : 17;
        const Extended value = ExtendedFromParts(parts);
        char text[80];
        std::snprintf(text, sizeof text, "%.*Le", decimals, ExactLongDouble(value));
        ASSERT_EQ(ScientificText(parts, decimals), text) << PartsText(parts);
    }
    const TExtendedParts zero{true, 0, 0};
    char text[80];
    std::snprintf(text, sizeof text, "%.17Le", -0.0L);
    EXPECT_EQ(ScientificText(zero, 17), text);
}
#endif

TEST(JulianDayText, MatchesTheTwoRoundingsForArbitraryValues)
{
    // Full 64-bit significands from 1 to about 2^37 (beyond every Julian day), both signs.
    std::mt19937_64 random(20210215);
    for (int i = 0; i < 20000; ++i) {
        TExtendedParts parts;
        parts.negative = random() % 4 == 0;
        parts.significand = random() | (std::uint64_t{1} << 63);
        parts.exponent = -63 + static_cast<std::int32_t>(random() % 38);
        const Extended value = ExtendedFromParts(parts);
        const std::string reference = TwoRoundingsReference(parts.negative ? -value : value);
        ASSERT_EQ(JulianDayText(value, "."), (parts.negative ? "-" : "") + reference) << PartsText(parts);
    }
}

TEST(JulianDayText, HandlesValuesOutsideThePresentEra)
{
    const std::pair<Extended, std::string> cases[] = {
        {ExtendedFromDecimal("0.5"), "0.500000"},
        {Extended(0), "0.000000"},
        {-Extended(0), "0.000000"},
        {-ExtendedFromDecimal("0.25"), "-0.250000"},
        {ExtendedFromDecimal("4.9e-7"), "0.000000"},
        {ExtendedFromDecimal("5e-7"), "0.000001"},
        {-ExtendedFromDecimal("4e-7"), "0.000000"},
        {-ExtendedFromDecimal("1524.5"), "-1524.500000"},
        {ExtendedFromDecimal("9999999.9999996"), "10000000.000000"},
        {ExtendedFromDecimal("123456789012.5"), "123456789012.500000"},
        // 10^18 and beyond: past the integer fast path.
        {ExtendedFromDecimal("1e18"), "1000000000000000000.000000"},
        {ExtendedFromDecimal("123456789e20"), "12345678900000000000000000000.000000"},
        // Integers of 20 digits ending in 50: the first rounding to 18 digits is a tie
        // and goes to the even neighbour.
        {Extended(std::int64_t{5000000000000000025}) * Extended(2), "10000000000000000000.000000"},
        {Extended(std::int64_t{5000000000000000075}) * Extended(2), "10000000000000000200.000000"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(JulianDayText(value, "."), text) << text;
}

} // namespace
