#pragma once

// Where the window opens: at its layout's place, unless it would not then fit wholly
// inside the screen's available area (a small screen, 150 % or 200 % scaling).

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// The top-left corner of `outer` (the frame's rectangle at its layout's place) moved
// the least distance that brings it wholly inside `available`; unchanged when it is
// already inside. Along an axis on which the window is larger than the area, it
// takes the area's first pixel (the top-left corner for a window larger both ways),
// so that its caption and menu stay reachable.
QPoint PlaceInside(const QRect& outer, const QRect& available);

// Where a second window of `size` (its frame) opens beside `avoid` (a rectangle it must
// not cover): right of it, else left, else below, else above, each wholly inside
// `available` and level with `avoid`'s top (or left) edge as far as the area allows;
// none when no side has room.
std::optional<QPoint> PlaceBeside(const QSize& size, const QRect& avoid, const QRect& available);

// Where a tip of `size` opens for the pointer at `pointer` (screen coordinates), inside
// `available` and clear of every rectangle of `keepClear` (displays it must not hide)
// and of the pointer itself. Tried in turn, each moved the least into `available`:
// below and right of the pointer, where Qt opens its own tips; above it; below all of
// `keepClear`; above them; left of them; right of them. The first that is clear is
// taken; when none is, the one that hides the least of `keepClear`.
QPoint PlaceTip(const QSize& size, const QPoint& pointer, const QRect& available, const QList<QRect>& keepClear);
