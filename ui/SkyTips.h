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
#include "SiderealTime.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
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
    std::optional<double> latitude;                      // the GPS's, degrees north, when it has a fix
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show(TSkyTipKind kind, const QPoint& globalPosition);
    void Hide();
    void Refresh(bool always);

    QWidget* window_;
    std::function<TSkyTipInputs()> inputs_;
    QPointer<TSkyTip> siderealTip_;
    QPointer<TSkyTip> poleStarTip_;
    TSkyTip* shown_ = nullptr;
    QTimer* refresh_ = nullptr;
    TSkyTipInputs last_;
};
