#pragma once

// The clock's only window: the observer's choices on the left, the six texts of
// every tick around them. It wires the controls to the computation and the settings
// file and does nothing else.
//
// Names that stay as they are: the clock's design describes the window by them, and
// the tests, the settings file's description and the manual follow it. Rename none:
// - the unit Unit1, the class TForm1 and its instance Form1;
// - the controls Label1 ... Label8, GroupBox1 ... GroupBox4, ComboBox1, ComboBox2,
//   LabeledEdit1, LabeledEdit2, RadioGroup1 and Timer1 (also their object names,
//   which the tests look up);
// - the handlers Timer1Timer, LabeledEdit1Change, LabeledEdit2Change, FormCreate and
//   FormClose;
// - in core/, TObserverInputs (zoneIndex, summerIndex, degrees, minutes,
//   eastWestIndex); in settings/, LoadSettings, SaveSettings and the file name
//   "config_quorvel.txt".
// Everything else here (Timer2, the night look, the sky tips) is ours to name.

#include "ClockFields.h"
#include "ClockVerdict.h"
#include "Gpsd.h"
#include "Indi.h"
#include "LocalClock.h"
#include "LongitudeChecks.h"
#include "ObserverPlace.h"
#include "Settings.h"
#include "Tick.h"
#include "ViewOptions.h"
#include "Warnings.h"
#include "ZoneGuard.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QShortcut;
class QTimer;
class TComboBox;
class TLabeledEdit;
class TPolarView;
class TRadioGroup;

// Where a window takes what it relies on beyond its choices: the computer's zone (for
// the first start and the zone guard), the kernel's view of the system clock, the
// system clock against the boot clock, and gpsd. Set before the window is made: the
// first start reads them while it is built.
struct TWindowSources {
    std::function<TZoneOffsets()> zoneOffsets;         // empty: the computer's own
    std::function<TKernelClockState()> kernelClock;    // empty: the kernel's
    std::function<TSystemClocks()> systemClocks;       // empty: the computer's own
    std::optional<TGpsdAddress> gpsd = TGpsdAddress{}; // nothing: no gpsd asked
    std::optional<TIndiAddress> indi = TIndiAddress{}; // nothing: no INDI server asked
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The sources of every window made from now on (the program's, or a test's).
    static void SetSourcesOfNextForms(TWindowSources sources);

    // settingsPath: where the choices are kept; empty means beside the executable.
    explicit TForm1(const QString& settingsPath = QString(), QWidget* parent = nullptr);
    ~TForm1() override;

    // The clock a tick reads; the computer's local clock unless a test sets another.
    void SetClock(std::function<TClockReading()> clock);
    // The computer's zone now (its offset from UTC and the summer-time part of it)
    // that the zone guard holds the choices against; the computer's own unless a test
    // sets another.
    void SetZoneOffsetsSource(std::function<TZoneOffsets()> zoneOffsets);

    // The zone guard: the captions of the zone and summer selectors turn red, with a
    // tooltip saying why, while the choice differs from the computer's offset. Checked
    // at start, when a choice changes and once a minute (summer time starts and ends
    // while the clock runs).
    void CheckZoneGuard();
    bool ZoneGuardShown() const { return zoneGuardOn_; }

    // The clock's verdict (ClockVerdict.h), read again once a minute and whenever
    // gpsd's state changes: Label1 red while the clock is wrong, and its tooltip, and
    // the sidereal time's tip, say where the time comes from.
    void CheckClock();
    const TClockJudgement& ClockJudgement() const { return clockJudgement_; }
    // Asks gpsd at `address` from now on, or no gpsd (nothing).
    void SetGpsdAddress(std::optional<TGpsdAddress> address);
    TGpsdClient* Gpsd() const { return gpsd_; }

    // The mounts an INDI server follows (MountCheck.h), judged again whenever they
    // report and whenever the clock or the choices are checked: a mount's site that
    // differs turns the "est/ouest" caption red, its time or offset the local time,
    // with tooltips naming the mount. Never against a clock known to be wrong.
    const std::vector<TMountJudgement>& MountJudgements() const { return mountJudgements_; }
    // Reads the mounts at `address` from now on, or none (nothing).
    void SetIndiAddress(std::optional<TIndiAddress> address);
    TIndiClient* Indi() const { return indi_; }
    // Ctrl+M, in the clock or the view: a confirmation that lists what would be sent
    // to each mount (or why nothing is), and sends it on Enter.
    void AskToSetMounts();

    // The longitude held against the GPS or the zone's meridian (LongitudeChecks.h):
    // the "est/ouest" caption red, both longitudes in the tooltips.
    void CheckLongitudeChoice();
    bool LongitudeFlagged() const { return longitudeFlagged_; }
    // Every warning the window shows now (the clock's verdict, the zone guard, the
    // longitude's checks, the edits' marks), as the polar-scope view repeats them.
    std::vector<TWarning> Warnings() const;
    // Ctrl+G: the GPS's longitude into the edits and the side, as the observer's choice.
    void TakeGpsLongitude();

    // Night vision: the whole window, and all it opens, red on black for eyes adapted
    // to the dark. Ctrl+N switches it; it is not kept in the settings file.
    void SetNightVision(bool on);
    bool NightVision() const;

    // Opens the polar-scope view ("Viseur polaire"), built on first use, beside the
    // clock: Ctrl+R, a double click on the hour angle. Closing it leaves the clock
    // running. Asked before the clock has taken its place on the screen (quorvel
    // --viseur at start), it opens once the clock has: beside it, it must know where
    // the clock stands and how large its frame is.
    void OpenPolarView();
    // The clock has been framed and placed on its screen (FitOuterFrame has run).
    bool Placed() const { return placed_; }
    TPolarView* PolarView() const { return polarView_; }
    // The observer's place: the latitudes its witnesses gave (ObserverPlace.h), the
    // options file's from the start. The view, the tips and the checks read it.
    const TPlaceCandidates& Place() const { return place_; }
    // A witness's latitude from now on (the GPS's, --latitude's), or none: the view
    // follows the place that counts.
    void OfferLatitude(TPlaceSource source, std::optional<double> latitudeDegrees);

    // Saves the choices once for the run, whichever way the run ends (the close box,
    // the end of the desktop session, a termination request), and again if choices
    // made since wait for Timer2.
    void SaveSettingsOnce();
    // Saves the choices as the controls hold them now, and tells the observer when
    // that failed (see ReportSaveOutcome). Writes nothing while the file's load failed
    // on an input/output error and no choice has been made since: the file may hold
    // the observer's real choices, which the defaults must not replace.
    void SaveChoices();

    QGroupBox* GroupBox1;       // "Heure/Date"
    QLabel* Label2;             // date line
    QLabel* Label1;             // local time line
    QLabel* Label3;             // universal time line (blue)
    QLabel* Label7;             // Julian day line
    QGroupBox* GroupBox2;       // "Paramètres"
    QLabel* Label4;             // caption "fuseau horaire"
    QLabel* Label5;             // caption "heure d'été"
    TComboBox* ComboBox1;       // time zone, items "-12" .. "+12"
    TComboBox* ComboBox2;       // summer-time offset, items "+0", "+1"
    TLabeledEdit* LabeledEdit1; // longitude degrees
    TLabeledEdit* LabeledEdit2; // longitude arc minutes
    TRadioGroup* RadioGroup1;   // east or west of Greenwich
    QGroupBox* GroupBox3;       // "Heure Sidérale locale"
    QLabel* Label6;             // local sidereal time (blue, large)
    QGroupBox* GroupBox4;       // "Angle Horaire"
    QLabel* Label8;             // hour angle of the pole star (green, large)
    QTimer* Timer1;             // the 100 ms tick
    QTimer* Timer2;             // saves the choices once they have been still for a second

    // Handlers.
    void Timer1Timer();
    void Timer2Timer();
    void LabeledEdit1Change();
    void LabeledEdit2Change();
    void FormCreate();
    void FormClose();

    std::int32_t Degrees() const { return degrees_; }
    std::int32_t Minutes() const { return minutes_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    // The keys of both windows, made on `window` (the clock, the view).
    void WireKeys(QWidget* window);
    // Ctrl+R: opens the view, or closes it when open; F11: the view full screen, or
    // back to its place.
    void TogglePolarView();
    void ToggleViewFullScreen();
    // By night Ctrl+moins and Ctrl+plus (or Ctrl+=) step the look's brightness
    // (NightBrightness in Look.h) dimmer or brighter; by day the keys do nothing. The
    // window takes every step, whoever sets it: its night look again at the step now.
    void FollowNightBrightness();
    void FitOuterFrame();
    // The client area sized and the window moved so that the outer frame, with a frame
    // of this extent, has the layout's size and stands inside the screen.
    void FitInside(int frameWidth, int frameHeight);
    // The frame looked for again after the clock was placed without one.
    void FitLateFrame(int attemptsLeft);
    // Where the outer frame of `outerSize` goes: its layout's corner, moved wholly
    // inside the available area of the screen there.
    QPoint OuterCorner(const QSize& outerSize) const;
    void ReadLocaleForms();
    // The observer's choices as a tick reads them from the controls.
    TObserverInputs ObserverInputs() const;
    QString StyleSheet(bool night) const; // the window's sheet, by day or by night
    // Sets the label when `text` differs from `shown`, its text as last set.
    void ShowText(QLabel* label, const std::string& text, std::string& shown);

    // The change handling both longitude edits share: `value` takes what the edit's
    // text gives, and an invalid text is replaced by "0" (which runs it again, nested).
    void LongitudeEditChange(TLabeledEdit* edit, std::int32_t& value);
    // The GPS's latitude while gpsd gives a fix with one (degrees north), else none.
    std::optional<double> GpsLatitude() const;
    // What the mounts are held against, and their judgements from it.
    TMountObserver MountObserver() const;
    // Judges the mounts again; true when a judgement, or the latitude they witness,
    // changed.
    bool JudgeMounts();
    // A mount's news (TIndiClient::MountsChanged): the marks again, only when a
    // judgement changed.
    void MountsReported();
    // The clock's verdict and the mounts' time on the local time; the longitude's
    // checks and the mounts' site on the "est/ouest" caption and the edits.
    void ShowClockMarks();
    void ShowLongitudeMarks();
    // The tooltips of the mounts whose site (or time) differs or is in alert, one a line.
    QString MountTips(bool site) const;
    // Whether a mount's site (or time) differs: the red marks.
    bool MountDiffers(bool site) const;
    // The mark of a typed text the rule replaced, or of a value out of range: the
    // edit's border and text red, the tooltip quoting it.
    struct TEditMark {
        bool replaced = false;         // set from the replacement until cleared
        std::string typed;             // what the observer typed since, as the tooltip quotes it
        std::string typedBeforeZero;   // what it quoted when the edit last became "0"
        std::optional<TWarning> shown; // what the edit is marked for (its tooltip), none when unmarked
    };
    void UpdateEditMark(TLabeledEdit* edit, TEditMark& mark, std::int32_t value, bool degrees);
    // The choices as the controls hold them, in the settings file's terms.
    TSettingsValues CurrentValues() const;
    // An observer's choice: kept aside for a save on the way out, and the file of a
    // failed load may now be replaced.
    void NoteChoice();
    // The first failed save of a file in a run is told once (`told`, the file's): a
    // line on the standard error and, unless the run is ending, the error box. A save
    // that succeeds clears it, so that a later failure is told again.
    void ReportSaveOutcome(const TSaveOutcome& outcome, bool& told);
    // Connects a signal to a handler behind the error boundary: an exception leaving
    // the handler is reported, never carried into Qt's event loop.
    template <class Sender, class Signal, class Handler>
    void ConnectHandler(Sender* sender, Signal signal, Handler handler);

    // State of the unit for the whole run.
    std::int32_t degrees_ = 0;
    std::int32_t minutes_ = 0;
    std::string settingsPath_;

    TLocaleForms localeForms_;
    TTickTexts shownTexts_;                           // what the six labels show, empty before the first tick
    std::optional<THourMinuteSecond> shownHourAngle_; // the hour angle Label8 shows, as numbers
    std::function<TClockReading()> clock_;
    std::function<TZoneOffsets()> zoneOffsets_;
    TGpsdClient* gpsd_ = nullptr;
    TClockEvidence clockEvidence_;
    TIndiClient* indi_ = nullptr;
    std::vector<TMountJudgement> mountJudgements_;
    TClockJudgement clockJudgement_;
    TEditMark degreesMark_, minutesMark_;
    bool loading_ = false; // the settings load sets the edits: no observer typed that
    bool longitudeFlagged_ = false;
    TLongitudeCheck longitudeCheck_;
    TZoneGuard zoneGuard_;
    std::int32_t zoneGuardMinute_ = -1; // the clock's minute of the last check
    bool zoneGuardOn_ = false;
    QString pendingError_; // reported once the window is on screen
    bool settingsSaved_ = false;
    bool keepUnreadFile_ = false; // the load failed on an input/output error; no choice since
    bool saveFailureTold_ = false;
    bool viewSaveFailureTold_ = false; // the same for the view's options file
    TViewOptionChanges viewChanges_;   // the observer's changes of the view's options this run
    bool quitting_ = false;            // the event loop has ended: no box can be answered
    bool frameFitted_ = false;
    bool placed_ = false;             // FitOuterFrame has moved the window to its place
    bool viewWaitsForPlace_ = false;  // OpenPolarView was asked before that
    QList<QShortcut*> nightKeys_;     // the brightness steps' keys, enabled by night
    QList<QShortcut*> escapeKeys_;    // Échap, enabled while the view fills the screen
    TPolarView* polarView_ = nullptr; // none until first opened
    TPlaceCandidates place_;
    // The sheet's fonts: the window's, and the pixel size of the two large displays.
    QStringList fontFamilies_;
    int fontPixelSize_ = 0;
    int largePixelSize_ = 0;
};

// The program's main window.
extern TForm1* Form1;
