#pragma once

// Where the window opens: at its layout's place, unless it would not then fit wholly
// inside the screen's available area (a small screen, 150 % or 200 % scaling).

#include <QLineF>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <functional>
#include <optional>

class QObject;

// The top-left corner of `outer` (the frame's rectangle at its layout's place) moved
// the least distance that brings it wholly inside `available`; unchanged when it is
// already inside. Along an axis on which the window is larger than the area, it
// takes the area's first pixel (the top-left corner for a window larger both ways),
// so that its caption and menu stay reachable.
QPoint PlaceInside(const QRect& outer, const QRect& available);

// Qt learns a window's frame (its title bar and borders) only once the window manager
// has framed it, some time after the window is shown, and later still on a loaded
// machine: a window that places itself by its frame looks for it at this interval.
inline constexpr int kFrameLookMs = 50;

// Asks `framed` now and again every kFrameLookMs until it answers true or `waitMs`
// have passed, then calls `then`: the frame came, or will not come soon, and `then`
// reads which. Nothing is asked or called once `context` is gone.
void WaitForFrame(QObject* context, int waitMs, std::function<bool()> framed, std::function<void()> then);

// Where a second window of `size` (its frame) opens beside `avoid` (a rectangle it must
// not cover): right of it, else left, else below, else above, each wholly inside
// `available` and level with `avoid`'s top (or left) edge as far as the area allows;
// none when no side has room.
std::optional<QPoint> PlaceBeside(const QSize& size, const QRect& avoid, const QRect& available);

// Where the polar-scope view opens when no side of the clock has room for it square:
// below the clock, as wide as `available` (up to `widest`), its client area as high
// as the room below the clock gives, within `lowest` and `highest`. The clock moves
// up, as little as makes that room, when it stands too low for it; the observer at a
// small screen keeps both windows whole and the clock's warnings in sight. `clock`:
// the clock's frame; `frame`: the view's frame extent (outer size less client size).
// None when the area is too low for the clock and the lowest view even so.
struct TBelowPlace {
    QPoint clockAt;  // the clock frame's top-left corner
    QRect viewFrame; // the view's outer rectangle
};
std::optional<TBelowPlace> PlaceBelow(const QRect& clock, const QSize& frame, int lowest, int highest, int widest,
                                      const QRect& available);

// How the polar-scope view lays out its client area of `size`, and the sizes of its
// texts (pixels). Beside a square of the client's height, a column of `textsColumn`
// pixels or more holds the texts: the reticle and the texts stand side by side;
// otherwise the texts stand above and below the reticle. The texts grow with the
// square the reticle has (its side against `baseSide`, the first window's side,
// up to `largest` times): the reading from `baseReading` pixels, the captions from
// `baseCaption`. Below the first side the captions keep `baseCaption` (the window's
// own size, the smallest that reads well) while the reading shrinks with the side,
// so that at the smallest view it stands beside its details.
struct TViewLayout {
    bool sideBySide = false;
    int readingPixels = 0;
    int captionPixels = 0;
    bool operator==(const TViewLayout&) const = default;
};
inline constexpr int kViewTextsColumn = 240;
TViewLayout ViewLayoutFor(const QSize& size, int baseSide, int baseReading, int baseCaption, double largest);

// Where a tip of `size` opens for the pointer at `pointer` (screen coordinates), inside
// `available` and clear of every rectangle of `keepClear` (displays it must not hide)
// and of the pointer itself. Tried in turn, each moved the least into `available`:
// below and right of the pointer, where Qt opens its own tips; above it; below all of
// `keepClear`; above them; left of them; right of them. The first that is clear is
// taken; when none is, the one that hides the least of `keepClear`.
QPoint PlaceTip(const QSize& size, const QPoint& pointer, const QRect& available, const QList<QRect>& keepClear);

// Where a star's name of `size` is written beside its dot at `dot` (pixels; `clearance`
// from its centre to the name keeps the dot and its ring free): the polar picture's one
// rule (LabelPlace.h), for the view's pixels.
QRectF PlaceLabel(const QSizeF& size, const QPointF& dot, double clearance, const QList<QRectF>& obstacles,
                  const QList<QLineF>& lines, const QRectF& bounds);
