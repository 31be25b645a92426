#include "Placement.h"

#include "LabelPlace.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The start of a span of `length` moved the least into [first, first + room).
int PlaceAlong(int start, int length, int first, int room)
{
    if (length > room)
        return first;
    return std::clamp(start, first, first + room - length);
}

void LookForFrame(QObject* context, int looksLeft, const std::function<bool()>& framed,
                  const std::function<void()>& then)
{
    if (looksLeft <= 0 || framed()) {
        then();
        return;
    }
    QTimer::singleShot(kFrameLookMs, context,
                       [context, looksLeft, framed, then] { LookForFrame(context, looksLeft - 1, framed, then); });
}

} // namespace

void WaitForFrame(QObject* context, int waitMs, std::function<bool()> framed, std::function<void()> then)
{
    LookForFrame(context, waitMs / kFrameLookMs, framed, then);
}

QPoint PlaceInside(const QRect& outer, const QRect& available)
{
    return QPoint(PlaceAlong(outer.left(), outer.width(), available.left(), available.width()),
                  PlaceAlong(outer.top(), outer.height(), available.top(), available.height()));
}

std::optional<QPoint> PlaceBeside(const QSize& size, const QRect& avoid, const QRect& available)
{
    // Each side in the order tried: the corner the window would take there, before it
    // slides along that side to fit the area.
    const QPoint candidates[] = {
        {avoid.right() + 1, avoid.top()},
        {avoid.left() - size.width(), avoid.top()},
        {avoid.left(), avoid.bottom() + 1},
        {avoid.left(), avoid.top() - size.height()},
    };
    for (int side = 0; side < 4; ++side) {
        const QPoint corner = candidates[side];
        const bool across = side < 2; // beside: slides up and down; below or above: sideways
        QPoint at = PlaceInside(QRect(corner, size), available);
        if (across)
            at.setX(corner.x());
        else
            at.setY(corner.y());
        const QRect placed(at, size);
        if (available.contains(placed) && !placed.intersects(avoid))
            return at;
    }
    return std::nullopt;
}

std::optional<TBelowPlace> PlaceBelow(const QRect& clock, const QSize& frame, int lowest, int highest, int widest,
                                      const QRect& available)
{
    const int width = std::min(available.width(), widest + frame.width());
    const int lowestOuter = lowest + frame.height();
    if (clock.height() + lowestOuter > available.height() || width < lowest + frame.width())
        return std::nullopt;
    TBelowPlace place;
    // The clock wholly inside the area first, then up as far as the lowest view needs.
    place.clockAt = PlaceInside(clock, available);
    place.clockAt.setY(std::min(place.clockAt.y(), available.bottom() + 1 - lowestOuter - clock.height()));
    const int top = place.clockAt.y() + clock.height();
    const int height = std::min(available.bottom() + 1 - top, highest + frame.height());
    place.viewFrame = QRect(PlaceInside(QRect(clock.left(), top, width, height), available).x(), top, width, height);
    return place;
}

TViewLayout ViewLayoutFor(const QSize& size, int baseSide, int baseReading, int baseCaption, double largest)
{
    TViewLayout layout;
    layout.sideBySide = size.width() - size.height() >= kViewTextsColumn;
    // The square the reticle has, and as much for the texts beside it when they stand
    // there: the smaller of the two sets the texts' size.
    const int square = layout.sideBySide ? std::min(size.height(), size.width() - size.height())
                                         : std::min(size.width(), size.height());
    const double scale = std::min(static_cast<double>(square) / baseSide, largest);
    layout.readingPixels = static_cast<int>(std::lround(baseReading * scale));
    layout.captionPixels = static_cast<int>(std::lround(baseCaption * std::max(scale, 1.0)));
    return layout;
}

namespace {

// How many pixels of `keepClear` a tip at `tip` hides (overlaps counted twice).
qint64 HiddenArea(const QRect& tip, const QList<QRect>& keepClear)
{
    qint64 hidden = 0;
    for (const QRect& area : keepClear) {
        const QRect overlap = tip & area;
        hidden += static_cast<qint64>(overlap.width()) * overlap.height();
    }
    return hidden;
}

} // namespace

QPoint PlaceTip(const QSize& size, const QPoint& pointer, const QRect& available, const QList<QRect>& keepClear)
{
    // Qt's own tips open 2 pixels right of the pointer and 16 below its hot spot, clear
    // of the arrow's picture.
    const QPoint offset(2, 16);
    QRect kept;
    for (const QRect& area : keepClear)
        kept |= area;
    QList<QRect> clearOf = keepClear;
    clearOf << QRect(pointer, QSize(1, 1));
    const int x = pointer.x() + offset.x();
    const QPoint tries[] = {
        pointer + offset,
        {x, pointer.y() - offset.y() - size.height()},
        {x, kept.bottom() + 2},
        {x, kept.top() - 1 - size.height()},
        {kept.left() - 1 - size.width(), pointer.y() + offset.y()},
        {kept.right() + 2, pointer.y() + offset.y()},
    };
    QPoint best;
    qint64 leastHidden = -1;
    for (const QPoint& at : tries) {
        const QPoint placed = PlaceInside(QRect(at, size), available);
        const qint64 hidden = HiddenArea(QRect(placed, size), clearOf);
        if (hidden == 0)
            return placed;
        if (leastHidden < 0 || hidden < leastHidden) {
            leastHidden = hidden;
            best = placed;
        }
    }
    return best;
}

QRectF PlaceLabel(const QSizeF& size, const QPointF& dot, double clearance, const QList<QRectF>& obstacles,
                  const QList<QLineF>& lines, const QRectF& bounds)
{
    const auto box = [](const QRectF& r) { return TLabelBox{r.left(), r.top(), r.width(), r.height()}; };
    std::vector<TLabelBox> boxes;
    for (const QRectF& obstacle : obstacles)
        boxes.push_back(box(obstacle));
    std::vector<TLabelLine> segments;
    for (const QLineF& line : lines)
        segments.push_back({line.x1(), line.y1(), line.x2(), line.y2()});
    const TLabelBox placed =
        PlaceLabelBox(size.width(), size.height(), dot.x(), dot.y(), clearance, boxes, segments, box(bounds));
    return {placed.left, placed.top, placed.width, placed.height};
}
