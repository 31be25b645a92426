#pragma once

// The window's look, as one style sheet for the whole window: every look the window
// takes extends this sheet rather than replacing it.

#include "ViewOptions.h"

#include <QCursor>
#include <QObject>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QLineEdit;
class QStyle;
class QWidget;

// The day look, for the window's font (families, pixel size) and the pixel size of
// the two large displays:
// - every control writes with the window's font, the sidereal time and the hour
//   angle with the larger size;
// - the group boxes draw their frame as the layout was drawn for: the top edge runs
//   through the middle of the caption's line, and the children's coordinates count
//   from the box's outer top-left corner, so a control at y 12 sits wholly below it;
// - the universal-time line and the sidereal time are blue (0, 0, 255), the hour
//   angle green (0, 128, 0), whatever colour role the window's background gives the
//   labels' text;
// - what tells the observer something is wrong is red (204, 0, 0): the captions and
//   edits MarkWrong marks.
QString DayStyleSheet(const QStringList& fontFamilies, int pixelSize, int largePixelSize);

// Night vision: the day sheet and rules over it that paint every control the window
// holds or opens (its selectors' lists, the caret and selections, tooltips, the error
// box and its button) red on black, at the brightness step now (NightBrightness: the
// reds below are those of 100 %). No pixel has any green or blue, none is brighter
// than red 200:
// - ordinary texts, frames, the radio buttons and the caret red 140 (kNightRed);
// - the universal-time line, the sidereal time and the hour angle red 200
//   (kNightBrightRed), as is what MarkWrong marks, its captions underlined;
// - a selection is black on red 140.
// The sheet repaints what Fusion would otherwise draw in fixed light lines; the
// palette of NightPalette covers what paints from its palette alone.
QString NightStyleSheet(const QStringList& fontFamilies, int pixelSize, int largePixelSize);

// Red of the night look's ordinary texts and frames, and of its bright displays, at
// full brightness.
inline constexpr int kNightRed = 140;
inline constexpr int kNightBrightRed = 200;

// Every colour role, in every colour group, red or black: text-like roles red 140,
// background-like roles black, light and shadow lines dark reds.
QPalette NightPalette();

// The error box's stop sign for night vision, drawn here because the style's own is a
// coloured picture: a red octagon with a black cross, on transparency. `size` in
// device-independent pixels, drawn for `devicePixelRatio`.
QPixmap NightStopIcon(int size, qreal devicePixelRatio);

// The style under the window's sheet: the application's, except that by night an edit
// has a caret of no width. Qt paints a caret by inverting the pixels under it, which
// turns black into white whatever the colours say: by night an edit shows the caret
// that PaintCaretByNight paints. Shared by every window that asks; lives as long as
// the application.
QStyle* WindowStyle();

// By night, paints `edit`'s caret after the edit has painted itself: one pixel wide,
// as high as the text line, in the edit's text colour, where Qt's own would stand.
// Steady while the edit has the focus, as the program sets no blinking. By night the
// edit draws no caret of its own at all: at no width Qt's still inverts one device
// column where it falls between pixels (a scaled desktop).
void PaintCaretByNight(QLineEdit* edit);

// Night vision through one door. The look is recorded once, on the window that
// switches it (ApplyLook on itself, before it sets its sheet), and read by IsNight.
// Qt needs three things for a widget to look right by night: the window's style sheet
// (for the roles its rules name: text, background, selection), the night palette (for
// the roles the sheet does not reach: Mid, Light, the tooltip roles) and, for our own
// painting (the caret, the error box's sign), IsNight. A child widget gets the sheet
// from the window; everything else comes through FollowLook.

// Whether `widget` or a window above it is in night vision.
bool IsNight(const QWidget* widget);

// Gives a widget the night palette, or takes it back to the palette it inherits, and
// records the look for IsNight.
void ApplyLook(QWidget* widget, bool night);

// Switches a window's look: records it and gives the window its palette (ApplyLook)
// first, so that an open error box finds the look when the sheet reaches it, then
// sets `sheet` on the window, then brings every follower along (FollowLook): a
// follower's palette set before the sheet would be undone by it.
void SwitchLook(QWidget* window, bool night, const QString& sheet);

// The one call a widget of ours makes to follow the window's look: a tooltip-like
// widget, a tool window, a second top-level view, child of the window or not. Call it
// once, right after making `follower`: it takes `window`'s look at once, and again
// each time the window switches it, until either is destroyed. A top-level follower
// that has no parent does not get the window's sheet: its own texts and frames need
// a sheet of its own for the night (NightStyleSheet).
void FollowLook(QWidget* follower, QWidget* window);

// Marks a control as telling the observer what is wrong, or clears the mark (its
// property `wrong`):
// - a caption: the local time of a clock judged wrong, the zone and summer captions
//   while the zone guard is on, the east/west box's caption of a doubtful longitude,
//   the view's warning line and its reading when the sky cannot be trusted; red
//   (204, 0, 0) by day, bright red (kNightBrightRed) and underlined by night;
// - an edit whose typed text the edit rule replaced, or whose value is out of range:
//   border and text red (204, 0, 0) by day, bright red by night.
// Qt matches the sheets' property selectors when it polishes a widget: the control is
// polished again, only when its mark changes, as that costs a style pass.
void MarkWrong(QWidget* control, bool on);

// ---------------------------------------------------------------- night brightness
//
// Dimmer than the screen goes: by night every red of the look (the sheet's, the
// palette's, the caret's, the stop sign's) is a share of its full shade, one of the
// steps kNightBrightnessSteps (settings/ViewOptions.h). The step holds for every
// window of the application; it starts at the brightest and is not kept by this
// module (the options file keeps it as `nuit-eclat`).

// The step now, in per cent.
int NightBrightness();

// Sets the step; false, and nothing changed, when `percent` is not one of
// kNightBrightnessSteps. Announces a change through NightLook().
bool SetNightBrightness(int percent);

// One step dimmer (towards 25) or brighter (towards 100) than the step now; the
// last step stays. The window's Ctrl+moins and Ctrl+plus.
void DimNight();
void BrightenNight();

// A red of full shade `red` (0-255) at the step now: what the look paints.
int NightShade(int red);

// Announces changes of the step. A window that shows the night look connects to
// BrightnessChanged and, while it is in night vision, takes its sheet and palette
// again (they are built at the step now).
class TNightLook : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void BrightnessChanged(int percent);
};
TNightLook* NightLook();

// ---------------------------------------------------------------- night pointer

// The mouse pointer by night: an arrow in the bright displays' red at the brightness
// step now, its point at the hot spot (0, 0), drawn for the primary screen's device
// pixels; no pixel has any green or blue.
QCursor NightPointer();

// Shows NightPointer over every window of the application (an override cursor, so
// that the edits' text pointer and the windows opened later show it too), again at
// the step now when already shown; or takes the ordinary pointers back.
void ShowNightPointer(bool on);
