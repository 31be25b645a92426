// Where the window opens on screens of every size.

#include "Placement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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

// 1280 x 800 at 200 % (640 x 400): no side of the clock has room for the view square.
// Below it, as wide as the screen and 240 high at least, the clock moved up as little
// as makes the room. openbox's frame at scale 2: 1 px each side, 10 above, 3 below.
TEST(Placement, WithoutRoomBesideTheViewGoesBelowTheClock)
{
    const QSize frame(1, 13);
    struct Case {
        const char* name;
        QRect clock, available;
        std::optional<QPoint> clockAt;
        QRect view;
    };
    const Case cases[] = {
        {"scale 2: the clock moved to the top", QRect(155, 229, 485, 146), QRect(0, 0, 640, 400), QPoint(155, 1),
         QRect(0, 147, 640, 253)},
        {"the clock high enough: stays", QRect(155, 0, 485, 146), QRect(0, 0, 640, 400), QPoint(155, 0),
         QRect(0, 146, 640, 254)},
        {"a taller screen: the view 360 high at most, under the clock", QRect(155, 100, 485, 146),
         QRect(0, 0, 640, 700), QPoint(155, 100), QRect(0, 246, 640, 373)},
        {"a wide screen: 720 wide at most, level with the clock", QRect(800, 229, 485, 146), QRect(0, 0, 1400, 400),
         QPoint(800, 1), QRect(679, 147, 721, 253)},
        {"a panel on top", QRect(155, 229, 485, 146), QRect(0, 20, 640, 380), std::nullopt, QRect()},
        {"too low for both", QRect(155, 100, 485, 146), QRect(0, 0, 640, 390), std::nullopt, QRect()},
        {"too narrow", QRect(0, 0, 200, 146), QRect(0, 0, 230, 800), std::nullopt, QRect()},
    };
    for (const Case& c : cases) {
        const std::optional<TBelowPlace> place = PlaceBelow(c.clock, frame, 240, 360, 720, c.available);
        ASSERT_EQ(place.has_value(), c.clockAt.has_value()) << c.name;
        if (!place)
            continue;
        EXPECT_EQ(place->clockAt, *c.clockAt) << c.name;
        EXPECT_EQ(place->viewFrame, c.view) << c.name;
        const QRect clock(place->clockAt, c.clock.size());
        EXPECT_TRUE(c.available.contains(clock)) << c.name;
        EXPECT_TRUE(c.available.contains(place->viewFrame)) << c.name;
        EXPECT_FALSE(place->viewFrame.intersects(clock)) << c.name;
        EXPECT_GE(place->viewFrame.height() - frame.height(), 240) << c.name;
    }
}

// The view's texts grow with the square its reticle has, up to three times; below the
// first side (360) the captions keep the window's 11 px and the reading shrinks. A
// column of 240 px beside a square of the height puts the reticle and the texts side
// by side.
TEST(Placement, TheViewsTextsGrowWithItsSize)
{
    struct Case {
        QSize size;
        TViewLayout layout;
    };
    const Case cases[] = {
        {{360, 360}, {false, 40, 11}},  {{240, 240}, {false, 27, 11}},    {{240, 600}, {false, 27, 11}},
        {{720, 720}, {false, 80, 22}},  {{1080, 1080}, {false, 120, 33}}, {{2000, 2000}, {false, 120, 33}},
        {{479, 240}, {false, 27, 11}},  {{480, 240}, {true, 27, 11}},     {{640, 253}, {true, 28, 11}},
        {{1920, 1080}, {true, 93, 26}}, {{1100, 360}, {true, 40, 11}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewLayoutFor(c.size, 360, 40, 11, 3.0), c.layout) << c.size.width() << " x " << c.size.height();
}

// A window waits for its frame: it takes its place as soon as the frame is there,
// looking every kFrameLookMs, and after its wait at the latest; once, and never
// after the window is gone.
TEST(FrameWait, LooksUntilTheFrameComesOrTheWaitIsOver)
{
    int argc = 1;
    char name[] = "test_placement";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    struct Case {
        const char* name;
        int framedAtLook; // the look that finds the frame, from 1; 0: never
        int waitMs;
        int looks;       // how many times the frame is looked for
        bool destroyed;  // the window goes after its first look
        int placedTimes; // how many times it then takes its place
    };
    const Case cases[] = {
        {"framed at once: placed at once", 1, 1000, 1, false, 1},
        {"framed at the third look", 3, 1000, 3, false, 1},
        {"never framed: placed after the wait", 0, 200, 200 / kFrameLookMs, false, 1},
        {"no wait: placed without looking", 0, 0, 0, false, 1},
        {"gone before it is framed: nothing more", 0, 1000, 1, true, 0},
    };
    for (const Case& c : cases) {
        auto window = std::make_unique<QObject>();
        int looks = 0;
        int placed = 0;
        QElapsedTimer clock;
        clock.start();
        qint64 placedAfterMs = -1;
        WaitForFrame(
            window.get(), c.waitMs, [&] { return ++looks == c.framedAtLook; },
            [&] {
                ++placed;
                placedAfterMs = clock.elapsed();
            });
        if (c.destroyed)
            window.reset();
        // Until two looks' time after it took its place (no look may follow), or after
        // every look the case allows.
        const auto waiting = [&] {
            const qint64 until = placed > 0 ? placedAfterMs : c.waitMs;
            return clock.elapsed() < until + 2 * kFrameLookMs;
        };
        while (waiting())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(looks, c.looks) << c.name;
        EXPECT_EQ(placed, c.placedTimes) << c.name;
        // Timers never fire early: the looks before the one that counted took their time.
        if (c.placedTimes == 1) {
            const int lastLook = c.framedAtLook > 0 ? c.framedAtLook - 1 : c.waitMs / kFrameLookMs;
            EXPECT_GE(placedAfterMs, lastLook * kFrameLookMs) << c.name;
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

// A dot at a fractional place (as every dot of a drawing scaled to its ring stands) with
// nothing near: the name right of it, wherever the rounding of the box's sides falls.
TEST(Placement, RoundingNeverMovesANameThatCoversNothing)
{
    const QSizeF size(28.7, 12.3);
    const QRectF drawing(0, 0, 348, 236);
    int elsewhere = 0;
    for (int i = 0; i < 400; ++i) {
        const QPointF dot(100.0 + i * 0.173, 60.0 + i * 0.131);
        const QRectF box = PlaceLabel(size, dot, 10.95, {}, {}, drawing);
        elsewhere += std::abs(box.left() - (dot.x() + 10.95)) > 1e-9 || std::abs(box.center().y() - dot.y()) > 1e-9;
    }
    EXPECT_EQ(elsewhere, 0) << "names moved off the dot's right with nothing there";
}
