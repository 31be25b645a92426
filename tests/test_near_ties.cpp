// The near-tie inputs (NearTieCases.h): the display texts of the x87 extended format,
// on every machine the clock is built for.

#include "NearTieCases.h"
#include "Tick.h"

#include <gtest/gtest.h>

namespace {

std::string Row(const NearTieCase& c)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d zone item %d", c.local.year, c.local.month,
                  c.local.day, c.local.hour, c.local.minute, c.local.second, c.observer.zoneIndex);
    return text;
}

TEST(NearTies, TheLastBitDecidesTheSecondAsOnX87)
{
    for (const NearTieCase& c : kNearTieCases) {
        const TTickTexts t = ComputeTick(c.local, FrenchLocaleForms(), c.observer);
        EXPECT_EQ(t.julianDayLine, c.julianDayLine) << Row(c);
        EXPECT_EQ(t.siderealTime, c.siderealTime) << Row(c);
        EXPECT_EQ(t.hourAngle, c.hourAngle) << Row(c);
    }
}

} // namespace
