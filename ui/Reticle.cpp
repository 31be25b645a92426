#include "Reticle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kSide = 150;          // preferred width and height, pixels
constexpr int kNumeralMargin = 14;  // room for the numerals outside the ring, pixels
constexpr double kStarRadius = 4.0; // pixels
constexpr double kFaintStarRadius = 3.5;
constexpr double kFaintShare = 0.45; // of the ink in the faint star's colour
constexpr double kHalo = 1.0;        // background-coloured rim around the star, pixels
constexpr double kLongTick = 7.0;    // at 12, 3, 6 and 9 o'clock, pixels
constexpr double kShortTick = 4.0;
constexpr double kCrossArm = 5.0; // the pole's cross, pixels
constexpr int kDialHours = 12;

QColor Blend(const QColor& from, const QColor& to, double share)
{
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * share),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * share),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * share));
}

// Unit vector of a dial reading in screen coordinates: 0 h up, clockwise.
QPointF DialDirection(double dialHours)
{
    const double angle = dialHours / kDialHours * 2.0 * std::numbers::pi;
    return {std::sin(angle), -std::cos(angle)};
}

} // namespace

TReticle::TReticle(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Reticle"));
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
}

void TReticle::SetPicture(TPolarPicture picture)
{
    picture_ = std::move(picture);
    update();
}

QSize TReticle::sizeHint() const
{
    return {kSide, kSide};
}

QSize TReticle::minimumSizeHint() const
{
    return {kSide, kSide};
}

double TReticle::RingRadius() const
{
    return std::min(width(), height()) / 2.0 - kNumeralMargin;
}

double TReticle::PixelsPerArcmin() const
{
    return RingRadius() / std::max(picture_.ringArcmin, 1.0);
}

void TReticle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const QColor ink = colours.color(foregroundRole());
    const QColor background = colours.color(backgroundRole());
    const QColor faint = Blend(background, ink, kFaintShare);

    const QPointF centre(width() / 2.0, height() / 2.0);
    const double ring = RingRadius();

    // The dial: its ring, a tick for every hour, the four quarter numerals outside.
    painter.setPen(QPen(ink, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, ring, ring);
    for (int hour = 0; hour < kDialHours; ++hour) {
        const QPointF direction = DialDirection(hour);
        const double tick = hour % 3 == 0 ? kLongTick : kShortTick;
        painter.drawLine(centre + direction * ring, centre + direction * (ring - tick));
    }
    const QFontMetricsF metrics(font());
    for (int hour = 0; hour < kDialHours; hour += 3) {
        const QString numeral = QString::number(hour == 0 ? kDialHours : hour);
        const QPointF at = centre + DialDirection(hour) * (ring + kNumeralMargin / 2.0);
        const QRectF box(at.x() - metrics.horizontalAdvance(numeral) / 2.0, at.y() - metrics.height() / 2.0,
                         metrics.horizontalAdvance(numeral), metrics.height());
        painter.drawText(box, Qt::AlignCenter, numeral);
    }

    // The pole.
    painter.drawLine(centre - QPointF(kCrossArm, 0), centre + QPointF(kCrossArm, 0));
    painter.drawLine(centre - QPointF(0, kCrossArm), centre + QPointF(0, kCrossArm));

    // The star's circle, dotted so the eye finds the star on it.
    const double radius = picture_.dottedCircleArcmin.value_or(0.0) * PixelsPerArcmin();
    painter.setPen(QPen(ink, 1.0, Qt::DotLine));
    painter.drawEllipse(centre, radius, radius);

    // The faint star first: where the two coincide, tonight's star stays on top.
    // A rim of the background keeps tonight's star apart from the faint one when
    // they overlap (in 2026 they stand 9 degrees apart on the dial).
    for (const TStarDot& star : picture_.stars) {
        const QPointF at = centre + DialDirection(star.angleDegrees / 30.0) * star.distanceArcmin * PixelsPerArcmin();
        if (star.role == TStarRole::Displayed) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(faint);
            painter.drawEllipse(at, kFaintStarRadius, kFaintStarRadius);
        } else {
            painter.setPen(QPen(background, kHalo));
            painter.setBrush(ink);
            painter.drawEllipse(at, kStarRadius, kStarRadius);
        }
    }
}
