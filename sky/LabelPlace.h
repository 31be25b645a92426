#pragma once

// Where a star's name is written beside its dot on a polar picture, so that it covers no
// numeral, dot, line or other name: plain geometry, in whatever units a painter draws in
// (the view's pixels, the page's SVG units), y downward.

#include <vector>

struct TLabelBox {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    bool operator==(const TLabelBox&) const = default;
};

struct TLabelLine {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
};

// Where a name `width` x `height` goes beside its dot at (`dotX`, `dotY`); `clearance`
// from the dot's centre to the name keeps the dot and its ring free. Tried in turn:
// right of the dot (level with it), left, above, below, then the four corners. The
// first wholly inside `bounds` that touches none of `obstacles` (numerals, dots, names
// already written) and crosses none of `lines` (the ring, ticks, the pole's cross, a
// pattern's edges) is taken; when none is clear, the one that covers the least of them
// (a unit of line counting as much as four of area).
TLabelBox PlaceLabelBox(double width, double height, double dotX, double dotY, double clearance,
                        const std::vector<TLabelBox>& obstacles, const std::vector<TLabelLine>& lines,
                        const TLabelBox& bounds);
