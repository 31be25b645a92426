#include "Reticle.h"

#include "DialSizes.h"
#include "Placement.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kTipSide = 150;          // the tip's dial, width and height, pixels
constexpr double kNumeralRoom = 5.0;   // beyond a line of the numerals' font, outside the ring
constexpr double kNameClearance = 2.0; // between a star's ring and its name, pixels
constexpr int kRingSegments = 90;      // the ring as the names see it: 4 deg chords

QColor Blend(const QColor& from, const QColor& to, double share)
{
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * share),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * share),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * share));
}

// A point of the frame: `radius` ring radii from the pole, `degrees` clockwise from
// the top.
QPointF At(double degrees, double radius)
{
    const double radians = degrees * std::numbers::pi / 180.0;
    return QPointF(std::sin(radians), -std::cos(radians)) * radius;
}

// A pen one device pixel wide whatever the frame's scale.
QPen Hairline(const QColor& colour, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(colour, 1.0, style);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

TDialDrawing::TDialDrawing(QWidget* parent, QPalette::ColorRole background, QPalette::ColorRole ink, bool fill)
    : QWidget(parent)
    , fill_(fill)
{
    setBackgroundRole(background);
    setForegroundRole(ink);
}

void TDialDrawing::SetPicture(TPolarPicture picture)
{
    picture_ = std::move(picture);
    update();
}

QPointF TDialDrawing::Centre() const
{
    return {width() / 2.0, height() / 2.0};
}

double TDialDrawing::NumeralMargin() const
{
    // The numerals grow with the view's texts.
    return QFontMetricsF(font()).height() + kNumeralRoom;
}

double TDialDrawing::RingRadius() const
{
    return std::max(1.0, std::min(width(), height()) / 2.0 - NumeralMargin());
}

double TDialDrawing::PixelsPerArcmin() const
{
    // A picture not yet set stands for nothing: one arc minute to the ring.
    return RingRadius() / std::max(picture_.ringArcmin, 1.0);
}

void TDialDrawing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(foregroundRole());
    const QColor background = palette().color(backgroundRole());
    const QColor faint = Blend(background, ink, kDialFaintShare);
    if (fill_)
        painter.fillRect(rect(), background);

    // The frame: the pole at the origin, the ring's radius the unit. Texts are written
    // in pixels at its points (`frame.map`), upright and at the font's own size.
    QTransform frame;
    frame.translate(Centre().x(), Centre().y());
    frame.scale(RingRadius(), RingRadius());
    painter.setTransform(frame);
    const double perArcmin = 1.0 / std::max(picture_.ringArcmin, 1.0); // ring radii
    const auto place = [&](const TStarDot& star) { return At(star.angleDegrees, star.distanceArcmin * perArcmin); };
    const QFontMetricsF metrics(font());
    const auto writeAt = [&](const QRectF& box, int flags, const QString& text) {
        painter.resetTransform();
        painter.drawText(box, flags, text);
        painter.setTransform(frame);
    };

    // The engraved reticle, turned by the rotation: its ring, a tick every hour (the
    // quarters longer), the quarter numerals outside, the pole's cross. What is drawn
    // is kept in `drawn` (pixels), for the stars' names to keep clear of.
    QList<QLineF> drawn;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Hairline(picture_.starPattern ? faint : ink));
    painter.drawEllipse(QPointF(), 1.0, 1.0);
    for (int step = 0; step < kRingSegments; ++step)
        drawn << frame.map(QLineF(At(step * 360.0 / kRingSegments, 1.0), At((step + 1) * 360.0 / kRingSegments, 1.0)));
    for (const TDialTick& mark : picture_.ticks) {
        const QLineF tick(At(mark.angleDegrees, 1.0),
                          At(mark.angleDegrees, 1.0 - (mark.quarter ? kDialLongTick : kDialShortTick)));
        painter.drawLine(tick);
        drawn << frame.map(tick);
    }
    painter.setPen(Hairline(ink));
    numerals_.clear();
    const double numeralRadius = 1.0 + NumeralMargin() / 2.0 / RingRadius();
    for (const TDialNumeral& numeral : picture_.numerals) {
        const QString text = QString::fromStdString(numeral.text);
        const QPointF at = frame.map(At(numeral.angleDegrees, numeralRadius));
        const double w = metrics.horizontalAdvance(text);
        numerals_.push_back(QRectF(at.x() - w / 2.0, at.y() - metrics.height() / 2.0, w, metrics.height()));
        writeAt(numerals_.back(), Qt::AlignCenter, text);
    }
    for (const double arm : {0.0, 90.0}) {
        const QLineF cross(At(picture_.crossAngleDegrees + arm, kDialCrossArm),
                           At(picture_.crossAngleDegrees + arm + 180.0, kDialCrossArm));
        painter.drawLine(cross);
        drawn << frame.map(cross);
    }

    // Year circles, faint, each labelled where the picture says.
    for (const TYearCircle& circle : picture_.yearCircles) {
        const double radius = circle.distanceArcmin * perArcmin;
        painter.setPen(Hairline(faint));
        painter.drawEllipse(QPointF(), radius, radius);
        painter.setPen(Hairline(ink));
        const QPointF at = frame.map(At(circle.labelAngleDegrees, radius));
        const QString year = QString::number(circle.year);
        writeAt(QRectF(at.x() + 2.0, at.y() - 2.0 - metrics.ascent(), metrics.horizontalAdvance(year) + 1.0,
                       metrics.height()),
                Qt::AlignLeft | Qt::AlignTop, year);
    }

    // The chosen star's circle on the clock reticles, dotted so the eye finds the star
    // on it.
    if (picture_.dottedCircleArcmin) {
        const double radius = *picture_.dottedCircleArcmin * perArcmin;
        painter.setPen(Hairline(ink, Qt::DotLine));
        painter.drawEllipse(QPointF(), radius, radius);
    }

    // The outline through the pattern's stars (the Octant's trapezoid).
    if (!picture_.outline.empty()) {
        painter.setPen(Hairline(faint));
        QList<QPointF> corners;
        for (const std::size_t index : picture_.outline)
            corners << place(picture_.stars[index]);
        painter.drawPolygon(corners.data(), static_cast<int>(corners.size()));
        for (qsizetype i = 0; i < corners.size(); ++i)
            drawn << frame.map(QLineF(corners[i], corners[(i + 1) % corners.size()]));
    }

    // The stars, faint ones first so that where two meet tonight's stays on top: a
    // disc sized by its role and magnitude with a rim of the background that keeps it
    // apart from the lines and from a faint star it overlaps; the chosen one ringed.
    const bool ringed = DialRingsChosenStar(picture_);
    QList<QRectF> taken(numerals_.begin(), numerals_.end());
    double clearance = 0; // pixels from a dot's centre to its name
    for (const TStarDot& star : picture_.stars) {
        const QPointF at = place(star);
        const double radius = DialDotRadius(star, RingRadius());
        if (star.role == TStarRole::Displayed) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(faint);
        } else {
            painter.setPen(Hairline(background));
            painter.setBrush(ink);
        }
        painter.drawEllipse(at, radius, radius);
        painter.setBrush(Qt::NoBrush);
        double extent = radius;
        if (star.role == TStarRole::Chosen && ringed) {
            painter.setPen(Hairline(ink));
            painter.drawEllipse(at, kDialChosenRing, kDialChosenRing);
            extent = kDialChosenRing;
        }
        extent *= RingRadius();
        clearance = std::max(clearance, extent);
        const QPointF centre = frame.map(at);
        taken << QRectF(centre - QPointF(extent, extent), QSizeF(2 * extent, 2 * extent));
    }

    // Their names on the star reticles, each where it covers no numeral, dot, line or
    // other name (a name by the 3 read as "3 UMi"; one across a line of the trapezoid).
    names_.clear();
    painter.setPen(Hairline(ink));
    for (const TStarDot& star : picture_.stars) {
        if (!star.named)
            continue;
        const QString name = QString::fromStdString(star.name);
        const QRectF box = PlaceLabel(QSizeF(metrics.horizontalAdvance(name), metrics.height()), frame.map(place(star)),
                                      clearance + kNameClearance, taken, drawn, QRectF(rect()));
        writeAt(box, Qt::AlignCenter, name);
        taken << box;
        names_.push_back(box);
    }
}

// ---------------------------------------------------------------------------------

TReticle::TReticle(QWidget* parent)
    : TDialDrawing(parent, QPalette::ToolTipBase, QPalette::ToolTipText, false)
{
    setObjectName(QStringLiteral("Reticle"));
}

QSize TReticle::sizeHint() const
{
    return {kTipSide, kTipSide};
}

QSize TReticle::minimumSizeHint() const
{
    return {kTipSide, kTipSide};
}
