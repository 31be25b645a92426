#pragma once

// Where the window opens: at its layout's place, unless it would not then fit wholly
// inside the screen's available area (a small screen, 150 % or 200 % scaling).

#include <QPoint>
#include <QRect>

// The top-left corner of `outer` (the frame's rectangle at its layout's place) moved
// the least distance that brings it wholly inside `available`; unchanged when it is
// already inside. Along an axis on which the window is larger than the area, it
// takes the area's first pixel (the top-left corner for a window larger both ways),
// so that its caption and menu stay reachable.
QPoint PlaceInside(const QRect& outer, const QRect& available);
