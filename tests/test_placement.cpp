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

TEST(Placement, TheViewOpensBesideWhatItMustNotCover)
{
    const QRect clock(643, 229, 486, 146); // the clock's frame at its layout's place
    const QSize view(362, 382);            // 360 x 360 in a frame
    struct Case {
        const char* name;
        QRect avoid, available;
        std::optional<QPoint> at;
    };
    const Case cases[] = {
        {"room on the right", clock, QRect(0, 0, 1920, 1080), QPoint(1129, 229)},
        {"no room on the right: on the left", clock, QRect(0, 0, 1280, 1024), QPoint(281, 229)},
        {"on the left, slid up to fit", clock, QRect(0, 0, 1280, 500), QPoint(281, 118)},
        {"a wide clock: below it", QRect(100, 0, 1080, 146), QRect(0, 0, 1280, 1024), QPoint(100, 146)},
        {"a low screen: above it", QRect(100, 500, 1080, 146), QRect(0, 0, 1280, 646), QPoint(100, 118)},
        // Scale 2 on 1280 x 800: no side of the clock has room, beside its two displays
        // (the sidereal time and the hour angle, right of the clock's middle) there is.
        {"scale 2: beside the displays", QRect(466, 229, 161, 105), QRect(0, 0, 640, 400), QPoint(104, 18)},
        {"no room anywhere", QRect(0, 0, 640, 400), QRect(0, 0, 640, 400), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QPoint> at = PlaceBeside(view, c.avoid, c.available);
        EXPECT_EQ(at, c.at) << c.name;
        if (at) {
            EXPECT_TRUE(c.available.contains(QRect(*at, view))) << c.name;
            EXPECT_FALSE(QRect(*at, view).intersects(c.avoid)) << c.name;
        }
    }
}

} // namespace

TEST(Placement, TipsOpenClearOfTheDisplaysAndThePointer)
{
    // 1280 x 800 at scale 2: the sidereal time and the hour angle of the window at
    // 154, 229, one above the other.
    const QRect screen(0, 0, 640, 400);
    const QList<QRect> displays{QRect(474, 247, 100, 26), QRect(474, 303, 100, 26)};
    struct Case {
        const char* name;
        QSize size;
        QPoint pointer;
        QRect available;
        QList<QRect> keepClear;
        QPoint at;
    };
    const Case cases[] = {
        {"far from the displays: Qt's place", {100, 30}, {100, 100}, screen, displays, {102, 116}},
        {"nothing to keep clear: Qt's place, in the screen", {180, 40}, {520, 260}, screen, {}, {460, 276}},
        {"in the screen's corner: above the pointer, never under it", {100, 30}, {630, 390}, screen, {}, {540, 344}},
        {"below would hide the hour angle: above the pointer", {180, 40}, {520, 260}, screen, displays, {460, 204}},
        {"too tall above and below: left of the displays", {200, 250}, {520, 316}, screen, displays, {273, 150}},
        {"no room on the left: right of the displays",
         {200, 250},
         {50, 112},
         screen,
         {QRect(10, 100, 100, 26), QRect(10, 156, 100, 26)},
         {111, 128}},
        {"nowhere clear: the place that hides the least",
         {100, 30},
         {300, 230},
         screen,
         {QRect(0, 0, 640, 200), QRect(0, 215, 640, 185)},
         {302, 184}},
    };
    for (const Case& c : cases) {
        const QPoint at = PlaceTip(c.size, c.pointer, c.available, c.keepClear);
        EXPECT_EQ(at, c.at) << c.name << ": got " << at.x() << ", " << at.y();
        EXPECT_TRUE(c.available.contains(QRect(at, c.size))) << c.name;
    }
}

TEST(Placement, StarNamesGoWhereTheyCoverNothing)
{
    // A name 40 x 12 beside a dot at 100, 100, 11 px from its centre, in a 200 x 200
    // drawing.
    const QSizeF size(40, 12);
    const QPointF dot(100, 100);
    const QRectF drawing(0, 0, 200, 200);
    const QLineF across(0, 100, 200, 100);  // a line through the dot, left to right
    const QLineF upright(100, 0, 100, 200); // and top to bottom
    const QRectF numeral(115, 92, 10, 16);  // a "3" just right of the dot
    struct Case {
        const char* name;
        QPointF dot;
        QList<QRectF> obstacles;
        QList<QLineF> lines;
        QPointF topLeft;
    };
    const Case cases[] = {
        {"nothing near: right of the dot, level with it", dot, {}, {}, {111, 94}},
        {"a numeral on the right: left", dot, {numeral}, {}, {49, 94}},
        {"a line through the dot: above", dot, {}, {across}, {80, 77}},
        {"lines both ways: the upper right corner", dot, {}, {across, upright}, {107.778, 80.222}},
        {"by the drawing's right edge: left", {190, 100}, {}, {}, {139, 94}},
        {"in the drawing's top left corner: below and right", {5, 5}, {}, {}, {12.778, 12.778}},
    };
    for (const Case& c : cases) {
        const QRectF box = PlaceLabel(size, c.dot, 11, c.obstacles, c.lines, drawing);
        EXPECT_NEAR(box.left(), c.topLeft.x(), 0.01) << c.name;
        EXPECT_NEAR(box.top(), c.topLeft.y(), 0.01) << c.name;
        EXPECT_EQ(box.size(), size) << c.name;
    }
    // Nowhere clear: the place that covers the least, here below the dot, where the
    // obstacle leaves most room.
    const QList<QRectF> around{QRectF(0, 0, 200, 99), QRectF(0, 101, 200, 10), QRectF(0, 125, 200, 75)};
    const QRectF least = PlaceLabel(size, dot, 11, around, {}, drawing);
    EXPECT_NEAR(least.top(), 111, 0.01);
}
