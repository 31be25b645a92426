// Where the window opens on screens of every size.

#include "Placement.h"

#include <gtest/gtest.h>

namespace {

TEST(Placement, KeepsTheLayoutsPlaceOrMovesTheLeastIntoTheScreen)
{
    const QRect layout(643, 229, 486, 146); // the outer frame at its layout's place
    struct Case {
        const char* name;
        QRect window, available;
        QPoint at;
    };
    const Case cases[] = {
        {"fits: stays", layout, QRect(0, 0, 1280, 1024), {643, 229}},
        {"panel on top: still fits", layout, QRect(0, 30, 1280, 994), {643, 229}},
        // 1280 x 800 at scale 2 is 640 x 400 in the window's pixels.
        {"scale 2 on 1280 x 800", layout, QRect(0, 0, 640, 400), {154, 229}},
        {"1024 x 768 at 150 %", layout, QRect(0, 0, 683, 512), {197, 229}},
        {"too low as well", layout, QRect(0, 0, 640, 300), {154, 154}},
        {"a second screen on the right", layout, QRect(1280, 0, 1920, 1080), {1280, 229}},
        {"wider than the area: its left edge", layout, QRect(0, 0, 400, 400), {0, 229}},
        {"larger both ways: top-left corner", layout, QRect(10, 20, 300, 100), {10, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceInside(c.window, c.available), c.at) << c.name;
}

} // namespace
