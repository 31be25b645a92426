/*
 * Scores eight candidate boxes round a dot by what each would cover, and returns the first that
 * scores practically nothing, or else the lowest. The score adds the area outside the bounds, the
 * area shared with the obstacles and the weighted length of line inside the box. Nothing is kept
 * between calls, so a name placed earlier counts only if the caller passes its box as an obstacle.
 */
#include "LabelPlace.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double Right(const TLabelBox& box)
{
    return box.left + box.width;
}

double Bottom(const TLabelBox& box)
{
    return box.top + box.height;
}

// The area two boxes share.
double Overlap(const TLabelBox& a, const TLabelBox& b)
{
    const double w = std::min(Right(a), Right(b)) - std::max(a.left, b.left);
    const double h = std::min(Bottom(a), Bottom(b)) - std::max(a.top, b.top);
    // Both spans are tested first, because two negative ones would multiply into a positive area.
    return w > 0.0 && h > 0.0 ? w * h : 0.0;
}

// The length of a segment inside a box (Liang and Barsky's clipping).
double LengthInside(const TLabelLine& line, const TLabelBox& box)
{
    const double dx = line.x2 - line.x1;
    const double dy = line.y2 - line.y1;
    double enter = 0.0;
    double leave = 1.0;
    // Each p, q pair is one edge (left, right, top, bottom); the point at fraction t is inside it
    // while p * t <= q.
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {line.x1 - box.left, Right(box) - line.x1, line.y1 - box.top, Bottom(box) - line.y1};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: outside it altogether, or not limited by it. Either way the
        // division below is skipped.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return 0.0;
            continue;
        }
        const double t = q[i] / p[i];
        // A segment from x = 0 to 10 through a box from 2 to 6 enters at 0.2 and leaves at 0.6:
        // length 4.
        if (p[i] < 0.0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
    }
    return leave > enter ? (leave - enter) * std::hypot(dx, dy) : 0.0;
}

} // namespace

TLabelBox PlaceLabelBox(double width, double height, double dotX, double dotY, double clearance,
                        const std::vector<TLabelBox>& obstacles, const std::vector<TLabelLine>& lines,
                        const TLabelBox& bounds)
{
    constexpr double kLineWeight = 4.0;
    // Less than this is rounding, not a covered unit: a box that only meets the bounds'
    // edge measures a millionth or a negative nothing.
    constexpr double kNegligible = 1e-6;
    const double w = width;
    const double h = height;
    const double c = clearance;
    const double d = clearance * std::sqrt(0.5); // the corners: as far along the diagonal
    const double corners[][2] = {
        {dotX + c, dotY - h / 2}, {dotX - c - w, dotY - h / 2}, {dotX - w / 2, dotY - c - h}, {dotX - w / 2, dotY + c},
        {dotX + d, dotY - d - h}, {dotX + d, dotY + d},         {dotX - d - w, dotY - d - h}, {dotX - d - w, dotY + d},
    };
    TLabelBox best;
    double leastCovered = std::numeric_limits<double>::infinity();
    for (const auto& [x, y] : corners) {
        const TLabelBox box{x, y, w, h};
        // Starts from the part of the name outside the bounds; obstacles that overlap each other
        // count twice where they do.
        double covered = w * h - Overlap(box, bounds);
        for (const TLabelBox& obstacle : obstacles)
            covered += Overlap(box, obstacle);
        for (const TLabelLine& line : lines)
            covered += kLineWeight * LengthInside(line, box);
        if (covered < kNegligible)
            return box;
        // Strictly less, so that on a tie the earlier, preferred position stays.
        if (covered < leastCovered) {
            leastCovered = covered;
            best = box;
        }
    }
    return best;
}
