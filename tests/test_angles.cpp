// The angle normalisers: each range's ends, exact multiples of a turn, negative
// angles, the far values, and what NaN and the infinities give.

#include "Angles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

struct DoubleCase {
    double degrees;
    double wrapped;
};

// Every value here is exact in binary: the results compare exactly, zeros by sign too.
TEST(Angles, WrapDegreesIntoZeroTo360)
{
    // The last rows: a turn added to a negative angle this small rounds to 360, which
    // the range stops short of.
    const DoubleCase cases[] = {
        {0.0, 0.0},     {-0.0, 0.0},     {359.75, 359.75},     {360.0, 0.0},     {-360.0, 0.0},
        {720.5, 0.5},   {-0.25, 359.75}, {-180.0, 180.0},      {180.0, 180.0},   {-359.75, 0.25},
        {-1080.0, 0.0}, {kTiny, kTiny},  {1.0e6 + 0.5, 280.5}, {-1.0e-300, 0.0}, {-kTiny, 0.0},
    };
    for (const DoubleCase& c : cases) {
        const double wrapped = WrapDegrees(c.degrees);
        EXPECT_EQ(wrapped, c.wrapped) << c.degrees;
        EXPECT_FALSE(std::signbit(wrapped)) << c.degrees;
        EXPECT_GE(wrapped, 0.0) << c.degrees;
        EXPECT_LT(wrapped, 360.0) << c.degrees;
    }
    for (const double nowhere : {kNaN, kInf, -kInf})
        EXPECT_TRUE(std::isnan(WrapDegrees(nowhere))) << nowhere;
}

TEST(Angles, WrapSignedDegreesIntoMinus180To180)
{
    const DoubleCase cases[] = {
        {0.0, 0.0},           {10.25, 10.25},  {-10.25, -10.25}, {180.0, 180.0},  {-180.0, -180.0},
        {180.5, -179.5},      {-180.5, 179.5}, {359.75, -0.25},  {-359.75, 0.25}, {360.0, 0.0},
        {-360.0, 0.0},        {540.0, 180.0},  {-540.0, -180.0}, {900.0, 180.0},  {1.0e6 + 0.5, -79.5},
        {-1.0e6 - 0.5, 79.5}, {kTiny, kTiny},  {-kTiny, -kTiny},
    };
    for (const DoubleCase& c : cases) {
        const double wrapped = WrapSignedDegrees(c.degrees);
        EXPECT_EQ(wrapped, c.wrapped) << c.degrees;
        EXPECT_GE(wrapped, -180.0) << c.degrees;
        EXPECT_LE(wrapped, 180.0) << c.degrees;
    }
    for (const double nowhere : {kNaN, kInf, -kInf})
        EXPECT_TRUE(std::isnan(WrapSignedDegrees(nowhere))) << nowhere;
}

// Exact: over many turns, angles that are no short binary fractions come back less
// whole turns, with nothing rounded away.
TEST(Angles, WrapSignedDegreesLosesNothing)
{
    for (int step = -4000; step <= 4000; ++step) {
        const double degrees = step * 0.7071067811865476;
        const double wrapped = WrapSignedDegrees(degrees);
        const double turns = (degrees - wrapped) / 360.0;
        EXPECT_EQ(turns, std::round(turns)) << degrees;
        EXPECT_EQ(wrapped + 360.0 * turns, degrees) << degrees;
    }
}

TEST(Angles, WholeDegreesAndHours)
{
    const std::pair<int, int> degreeCases[] = {{0, 0},      {359, 359}, {360, 0},       {-1, 359},     {-360, 0},
                                               {-370, 350}, {725, 5},   {INT_MIN, 232}, {INT_MAX, 127}};
    for (const auto& [degrees, wrapped] : degreeCases)
        EXPECT_EQ(WrapDegrees(degrees), wrapped) << degrees;
    const std::pair<std::int32_t, std::int32_t> hourCases[] = {
        {0, 0}, {23, 23}, {24, 0}, {-1, 23}, {47, 23}, {-25, 23}, {-48, 0}, {INT32_MIN, 16}, {INT32_MAX, 7}};
    for (const auto& [hours, wrapped] : hourCases)
        EXPECT_EQ(WrapHours(hours), wrapped) << hours;
}

} // namespace
