#pragma once

// A polar scope's reticle as the observer sees it through the eyepiece, drawn from the
// sky's polar picture (ObserverSky.h): the dial's ring with its ticks and quarter
// numerals around the pole (the centre cross), the year circles, the chosen star's
// dotted circle, a pattern's outline, the stars, and the names of the stars that carry
// one. One painter draws the tips' small dial (TReticle) and the polar-scope view's
// large picture (TPolarDrawing, PolarView.h), so the two never drift apart.
//
// The frame is set up once: the pole at the widget's centre, the ring's radius as the
// unit (one line of the font kept outside it for the numerals), angles clockwise from
// the top as the picture gives them, already turned with the engraved reticle. Every
// mark is drawn at its size in ring radii (DialSizes.h); lines stay one pixel wide.
// Texts are written upright in pixels, at the frame's points.
//
// Every colour comes from the widget's palette, through its two roles: the background
// role and the foreground role (the ink); faint marks (the ring of a star-pattern
// reticle, the year circles, a pattern's outline, the star where the displayed hour
// angle would put it) are the ink blended half-way from the background. A palette or
// a style sheet that recolours the text and the background of another scheme (night
// vision: red on black) recolours the whole picture.

#include "ObserverSky.h"

#include <QRectF>
#include <QWidget>

#include <vector>

class TDialDrawing : public QWidget {
    Q_OBJECT
public:
    void SetPicture(TPolarPicture picture);
    const TPolarPicture& Picture() const { return picture_; }

    // The pole on the widget, the ring's radius and the drawing's scale, in pixels.
    QPointF Centre() const;
    double RingRadius() const;
    double PixelsPerArcmin() const;

    // Where the last paint wrote the quarter numerals and the stars' names (in the
    // order of the picture's named stars; none on the clock reticles), widget pixels.
    const std::vector<QRectF>& Numerals() const { return numerals_; }
    const std::vector<QRectF>& Names() const { return names_; }

protected:
    // `background` and `ink`: the palette's roles the picture is drawn with; `fill`:
    // whether the painter lays the background itself (the view) or leaves it to the
    // widget behind (the tip paints its own, rounded as the style has it).
    TDialDrawing(QWidget* parent, QPalette::ColorRole background, QPalette::ColorRole ink, bool fill);
    void paintEvent(QPaintEvent* event) override;

private:
    double NumeralMargin() const; // room for the numerals outside the ring, pixels

    bool fill_ = false;
    TPolarPicture picture_;
    std::vector<QRectF> numerals_;
    std::vector<QRectF> names_;
};

// The pole star tip's dial: a fixed 150-pixel square in the tip's own colours
// (QPalette::ToolTipBase behind, painted only when autoFillBackground is set;
// QPalette::ToolTipText for the ink).
class TReticle : public TDialDrawing {
    Q_OBJECT
public:
    explicit TReticle(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
