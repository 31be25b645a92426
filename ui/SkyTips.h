#pragma once

// The sky of date in tooltips: hovering the sidereal time shows the exact mean and
// apparent sidereal times; hovering the hour angle shows the pole star of date, its
// dial reading and distance, and the reticle drawn.
//
// A QToolTip holds only text, so each tip is a small frameless tooltip window of
// its own, shown on the QEvent::ToolTip of a watched widget and hidden when the
// pointer leaves it. While a tip is shown it follows the clock: it asks the window
// for the clock reading and the choices every 100 ms, as the window's own tick does,
// and computes again only when they changed (once a second). Nothing is computed,
// and no timer runs, while no tip is shown.

#include "ClockFields.h"
#include "ObserverPlace.h"
#include "SiderealTime.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

class QLabel;
class QTimer;
class TReticle;

// What a tip needs from the window to show the sky of the same instant.
struct TSkyTipInputs {
    TClockReading reading;                               // the clock reading of the window's tick
    TObserverInputs observer;                            // the observer's choices, as the tick reads them
    std::string decimalSeparator;                        // the locale's, as the Julian day line uses it
    std::optional<THourMinuteSecond> displayedHourAngle; // the hour angle the display shows; none before a tick
    TObserverPlace place;                                // where the pole star is placed for
    std::string clockNote;                               // where the time comes from and what it is worth, French

    bool operator==(const TSkyTipInputs&) const = default;
};

enum class TSkyTipKind { SiderealTime, PoleStar };

// One tip window.
class TSkyTip : public QWidget {
    Q_OBJECT
public:
    explicit TSkyTip(TSkyTipKind kind, QWidget* fontSource);

    // Computes the sky of date for `inputs` and shows it.
    void ShowSky(const TSkyTipInputs& inputs);

    QLabel* Text = nullptr;
    TReticle* Reticle = nullptr; // pole-star tip only
    QLabel* Legend = nullptr;    // pole-star tip only

protected:
    // By night, a frame of one pixel in the tip's ink: black on the black window,
    // the tip would otherwise show no edge.
    void paintEvent(QPaintEvent* event) override;

private:
    TSkyTipKind kind_;
};

// Watches widgets for hovering and shows, moves, refreshes and hides the tips.
class TSkyTips : public QObject {
    Q_OBJECT
public:
    TSkyTips(QWidget* window, std::function<TSkyTipInputs()> inputs);
    ~TSkyTips() override;

    // Hovering `widget` (and its children, whose tooltip requests reach it) shows
    // the tip of `kind`.
    void Watch(QWidget* widget, TSkyTipKind kind);

    TSkyTip* Tip(TSkyTipKind kind) const;

    // No tip opens over these widgets (the sidereal time and the hour angle, which the
    // observer reads while a tip explains them): the tips, and Qt's text tooltips of
    // the widgets given to WatchTextTip, open where PlaceTip puts them.
    void KeepClear(std::initializer_list<QWidget*> widgets);
    // Qt's own tooltip of `widget` (its toolTip text) opens clear of KeepClear's
    // widgets too.
    void WatchTextTip(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show(TSkyTipKind kind, const QPoint& globalPosition);
    // Where a tip of `size` opens for the pointer at `globalPosition`.
    QPoint TipPlace(const QSize& size, const QPoint& globalPosition) const;
    // Moves Qt's text tooltip, when one shows, clear of KeepClear's widgets.
    void PlaceTextTip(const QPoint& globalPosition) const;
    void Hide();
    void Refresh(bool always);

    QWidget* window_;
    std::function<TSkyTipInputs()> inputs_;
    QPointer<TSkyTip> siderealTip_;
    QPointer<TSkyTip> poleStarTip_;
    TSkyTip* shown_ = nullptr;
    QTimer* refresh_ = nullptr;
    TSkyTipInputs last_;
    QList<QPointer<QWidget>> keepClear_;
};
