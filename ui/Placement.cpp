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
