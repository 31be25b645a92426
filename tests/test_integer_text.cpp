#include "IntegerText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ParseCase {
    std::string text;
    std::int32_t value;
    std::int32_t errorPosition; // 0 success; -1: any failure position beyond the end
};

const ParseCase kParseCases[] = {
    {"", 0, 1},
    {"12", 12, 0},
    {"   12", 12, 0},
    {"12 ", 12, 3},
    {"12a", 12, 3},
    {"-12a", 12, 4}, // the sign is not applied to a partial value
    {"+7", 7, 0},
    {"-7", -7, 0},
    {"007", 7, 0},
    {"$FF", 255, 0},
    {"0x1f", 31, 0},
    {"0X1F", 31, 0},
    {"x10", 16, 0},
    {"X10", 16, 0},
    {"$FFFFFFFF", -1, 0}, // hexadecimal is the 32-bit pattern read as signed
    {"$80000000", -2147483648, 0},
    {"$100000000", 268435456, 10}, // the limit test stops before the ninth digit
    {"-$10", 0, 2},                // no hexadecimal after a sign
    {"-", 0, -1},
    {"+", 0, -1},
    {"$", 0, -1},
    {"0x", 0, -1},
    {"   ", 0, -1},
    {"\t5", 0, 1},
    {"0", 0, 0},
    {"2147483647", 2147483647, 0},
    {"2147483648", -2147483648, -1},
    {"-2147483648", -2147483648, 0},
    {"-2147483649", 2147483647, -1},
    {"9999999999", 999999999, 10},
    {"99999999990", 999999999, 10},
    {std::string(1, '\x1a'), 0, 1},
    {"1 2", 1, 2},
    {"0x1g", 1, 4},
};

TEST(ParseIntLoose, FollowsTheTable)
{
    for (const ParseCase& c : kParseCases) {
        const TParseResult r = ParseIntLoose(c.text);
        SCOPED_TRACE("text '" + c.text + "'");
        EXPECT_EQ(r.value, c.value);
        if (c.errorPosition >= 0)
            EXPECT_EQ(r.errorPosition, c.errorPosition);
        else
            EXPECT_GT(r.errorPosition, static_cast<std::int32_t>(c.text.size()));
    }
}

TEST(ParseIntStrict, ReturnsTheValueOrRaisesTheFrenchMessage)
{
    EXPECT_EQ(ParseIntStrict("  42"), 42);
    EXPECT_EQ(ParseIntStrict("$1F"), 31);
    for (const std::string text : {"", "abc", "12 ", "\x1a", "-"}) {
        try {
            ParseIntStrict(text);
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + text + "' n'est pas une valeur enti\xC3\xA8re correcte");
        }
    }
}

TEST(DecimalText, WritesPlainDigits)
{
    const std::pair<std::int32_t, std::string> cases[] = {
        {0, "0"},
        {7, "7"},
        {-7, "-7"},
        {1000000, "1000000"},
        {2147483647, "2147483647"},
        {-2147483647 - 1, "-2147483648"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(DecimalText(value), text) << value;
}

TEST(DecimalText, ParsesBackToTheSameValue)
{
    for (std::int64_t v = -2147483648LL; v <= 2147483647LL; v += 7919 * 104729LL) {
        const auto value = static_cast<std::int32_t>(v);
        const TParseResult r = ParseIntLoose(DecimalText(value));
        EXPECT_TRUE(r.ok()) << value;
        EXPECT_EQ(r.value, value);
    }
}

} // namespace
