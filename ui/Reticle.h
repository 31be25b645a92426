#pragma once

// A polar scope's reticle as the observer sees it through the eyepiece: a 12-hour
// dial with 12 at the top around the pole (the centre cross), the circle on which
// the pole star runs, the star where it stands tonight and, faint on the same
// circle, where the clock's displayed hour angle (fixed right ascension) would put
// it.
//
// Every colour comes from the widget's palette, through its two roles: the
// background role (QPalette::ToolTipBase, painted only when autoFillBackground is
// set) and the foreground role (QPalette::ToolTipText) for the dial, the circle and
// the star, drawn as a filled disc; the faint star is the foreground blended 45 % of
// the way from the background. A palette or a style sheet that recolours the text
// and the background of another scheme (night vision: red on black) recolours the
// whole picture.

#include "ObserverSky.h"

#include <QWidget>

#include <optional>

class TReticle : public QWidget {
    Q_OBJECT
public:
    explicit TReticle(QWidget* parent = nullptr);

    // The dial to draw (ObserverSky.h: the tips' dial).
    void SetPicture(TPolarPicture picture);

    // Drawing scale: the dial's ring stands for the picture's ringArcmin.
    double PixelsPerArcmin() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double RingRadius() const; // pixels

    TPolarPicture picture_;
};
