#include "Placement.h"

#include <algorithm>

namespace {

// The start of a span of `length` moved the least into [first, first + room).
int PlaceAlong(int start, int length, int first, int room)
{
    if (length > room)
        return first;
    return std::clamp(start, first, first + room - length);
}

} // namespace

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
