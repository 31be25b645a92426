#pragma once

// The polar-scope view ("Viseur polaire"): a second window, kept on top like the clock,
// that draws the observer's own reticle large, centred on the true celestial pole, with
// tonight's stars on it, and says in large figures where the pole star goes on it.
//
// Beneath the reading it repeats every warning the clock shows, in the clock's words
// (core/Warnings.h), red as the clock draws them; the reading itself turns red when
// the position it gives rests on one of them.
//
// Its texts grow with it, up to three times (a full screen read from the mount); at
// its smallest, 240 px a side, each stays whole. A view wider than it is high by
// 240 px or more puts the reticle on the left and the texts beside it.
//
// It computes only while it is shown: a 250 ms timer runs from its show to its hide and
// asks the sky again only when the clock's second, the observer's choices or the
// view's own choices changed. Nothing of it exists before it is first opened.
//
// Its choices (reticle, orientation, rotation, typed latitude) live in
// options_quorvel.txt (ViewOptions.h): saved a second after the observer's last change
// and when the view or the clock closes, each save merging the run's changes into what
// the file holds then; a file that cannot be read is never written. The latitude it draws for is the observer's
// place, which the clock's window owns (ObserverPlace.h): a latitude typed here joins
// it as the typed one.

#include "ClockFields.h"
#include "ObserverPlace.h"
#include "ObserverSky.h"
#include "Placement.h"
#include "Reticle.h"
#include "ViewOptions.h"
#include "Warnings.h"

#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

// What the view needs from the clock for one refresh.
struct TPolarViewInputs {
    TClockReading reading;          // the clock reading of the window's tick
    TObserverInputs observer;       // zone, summer time, longitude
    std::string decimalSeparator;   // the locale's
    std::vector<TWarning> warnings; // every warning the clock shows now
};

// The reticle and the stars, drawn square in the middle of the widget from the sky's
// picture by the reticle's one painter (Reticle.h). Colours come from the palette's
// WindowText (ink) and Window (background) roles, so the window's looks (night vision:
// red on black) recolour the whole drawing.
class TPolarDrawing : public TDialDrawing {
    Q_OBJECT
public:
    explicit TPolarDrawing(QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

class TPolarView : public QWidget {
    Q_OBJECT
public:
    // `clock`: the clock's window (the view is its child window: its look and style
    // sheet reach the view). `place`: the observer's place, the window's, which the view
    // reads and where a typed latitude goes. `optionsPath`: the options file.
    // `changes`: the observer's changes of the run, the window's (made before the view
    // opened too), which every save writes over what the file holds then. `reportSave`:
    // tells the observer how each of the loop's saves went.
    TPolarView(QWidget* clock, std::function<TPolarViewInputs()> inputs, TPlaceCandidates& place,
               std::string optionsPath, TViewOptionChanges& changes,
               std::function<void(const TSaveOutcome&)> reportSave);

    // The observer's place changed from outside (the GPS, the command line): shown in
    // the latitude fields and drawn anew.
    void PlaceChanged();

    // The observer's choices, as from the context menu and the keys.
    void SetReticle(TReticleChoice reticle);
    void SetView(TViewOrientation view);
    void SetRotation(int rotationDegrees);

    const TViewOptions& Options() const { return options_; }

    // The latitude in use (the place's), none without one.
    std::optional<double> Latitude() const;

    // The night look's brightness step changed (Ctrl+moins, Ctrl+plus on the clock):
    // kept with the view's choices, saved a second later as they are.
    void KeepNightBrightness(int percent);

    // Saves the options now if a change waits for its save.
    void SaveOptionsIfPending();

    // Opens beside the clock window: square, 360 pixels a side or less where the
    // screen is smaller, never under 240. When no side has room for that (1280 x 800
    // at 200 %), below the clock, as wide as the screen and at least 240 high, the
    // reticle and the texts side by side: the clock moves up to make that room if it
    // must, so that the view covers none of its warnings. Only on a screen too low
    // even for that does it stand over the clock, and then never over its sidereal
    // time and hour angle (`displays` gives them, global coordinates). Once the
    // window manager has framed the view (up to two seconds), it looks again: a clock
    // still on its way to its place when the view opened (a loaded machine at start)
    // can have given a place over the displays, over the clock or off the screen, and
    // the view then takes its place anew.
    void PlaceBesideClock(QWidget* clock, std::function<QRect()> displays);
    // Whether the view has looked at its place again once framed (or given up waiting).
    bool PlaceSettled() const { return !lookingAgain_; }

    // Recomputes at once (the timer otherwise does it when something changed).
    void Refresh();

    TPolarDrawing* Drawing = nullptr;
    QLabel* Reading = nullptr;     // the pole star's reading, large: "4 h 22"; red when the position rests on a warning
    QLabel* Warning = nullptr;     // beneath it, the clock's warnings (red), their reasons in its tooltip
    QLabel* Details = nullptr;     // its name, hour angle and distance
    QLabel* Orientation = nullptr; // reticle, orientation and rotation
    QLabel* Note = nullptr;        // where the latitude comes from, refused options
    QLineEdit* LatitudeDegrees = nullptr;
    QLineEdit* LatitudeMinutes = nullptr;
    QComboBox* LatitudeSide = nullptr; // "aucune", "N", "S"

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ObserverChanged(); // a choice to save in a second
    void KeepOptions();     // the options wait for their save
    void SaveOptions();     // the save, now
    void LatitudeTyped();
    void MarkLatitudeFields(); // a value out of range red, and said beneath the reading
    void ShowLatitudeFields();
    void Tick();
    void Arrange(const TViewLayout& layout); // the rows and the texts' sizes for the size
    void TakePlace();                        // beside placeClock_, clear of placeDisplays_()
    void LookAgain();                        // once framed: placed anew if it must be

    std::function<TPolarViewInputs()> inputs_;
    std::string optionsPath_;
    TPlaceCandidates& place_;
    TViewOptions options_; // what the file held at the view's opening, with the run's changes
    TViewOptionChanges& changes_;
    std::function<void(const TSaveOutcome&)> reportSave_;
    QString readNote_; // the file could not be read, or only in part
    QTimer* refresh_ = nullptr;
    QTimer* save_ = nullptr;
    QString refusedNote_; // named once: until the observer's first change
    bool dirty_ = true;
    TClockReading lastReading_;
    TObserverInputs lastObserver_;
    std::vector<TWarning> lastWarnings_;
    std::optional<TWarning> latitudeWarning_; // the latitude fields hold a value out of range
    QWidget* header_ = nullptr;               // the reading and its details
    QWidget* latitudeRow_ = nullptr;          // the latitude fields and their captions
    int captionPixels_ = 0;                   // the window's font size, the captions' least
    TViewLayout layout_;                      // as last arranged
    QWidget* placeClock_ = nullptr;
    std::function<QRect()> placeDisplays_;
    bool clearOfClock_ = true; // placed beside or below the clock, not over it
    bool lookingAgain_ = false;
};
