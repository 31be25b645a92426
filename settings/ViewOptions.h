#pragma once

// The polar-scope view's choices kept between runs: "options_quorvel.txt" beside the
// five-line settings file (ViewOptionsPath), which it never touches. UTF-8, one
// "clé=valeur" line each, any line end (LF, CR LF, CR); a line whose first character
// is "#" is a comment, and blank lines are skipped:
//   reticule    horloge | horloge-annees | trois-etoiles | octant   (horloge)
//   vue         renversee | droite | miroir                        (renversee)
//   rotation    whole degrees clockwise 0..359 (-179..-1 read too)  (0)
//   latitude    decimal degrees, -90 < phi < 90                    (none)
// The accented words (horloge-années, trois-étoiles, renversée) and a latitude with a
// decimal comma (48,85) are read too; a save writes the plain forms above.
//   nuit-eclat  100 | 70 | 50 | 35 | 25, per cent of night red    (100)
// Read leniently: a key we do not know is kept and written back by the save (a newer
// version's choices survive an older one); a bad value falls back to its default and
// its key is reported, so that the view names it once. The same key twice: the last
// line counts.
// Read within bounds, so that a file grown huge (by a bug, by hand) costs the start
// nothing: the first kMaxViewOptionsBytes only, lines up to kMaxViewOptionsLineBytes,
// and the first kMaxUnknownViewOptions unknown keys; what lies beyond is left out (the
// next save writes without it) and the load says so (TViewOptions::cut).

#include "ReticleChoice.h"
#include "Settings.h"
#include "Warnings.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TViewOptions {
    TReticleChoice reticle = TReticleChoice::Clock;
    TViewOrientation view = TViewOrientation::Inverted;
    int rotationDegrees = 0; // 0..359, clockwise
    std::optional<double> latitudeDegrees;
    int nightBrightnessPercent = 100;
    // Lines of keys we do not know, key and value as read, in file order.
    std::vector<std::pair<std::string, std::string>> unknown;
    // Keys whose value was refused, with the value as read, in file order, each key
    // once (its last refused value).
    std::vector<std::pair<std::string, std::string>> refused;
    // Something of the file was left out: lines past the bounds above.
    bool cut = false;

    bool operator==(const TViewOptions&) const = default;
};

inline constexpr std::size_t kMaxViewOptionsBytes = 1024 * 1024;
inline constexpr std::size_t kMaxViewOptionsLineBytes = kMaxSettingsLineBytes; // 4096, as the five-line file's
inline constexpr std::size_t kMaxUnknownViewOptions = 256;

// The choices a text gives.
TViewOptions ParseViewOptions(std::string_view text);

// The text a save writes: a comment line, the five keys (latitude only when there is
// one), then the unknown keys as read; LF line ends.
std::string ViewOptionsText(const TViewOptions& options);

// What the view and the page say once of refused values, empty when none:
// "options_quorvel.txt : valeurs refusées (reticule=octogone, rotation=400) ; valeurs
// par défaut reprises" (in the singular for one).
std::string RefusedOptionsText(const TViewOptions& options);

// What a load found: the choices, or why the file that is there could not be read.
struct TViewOptionsRead {
    TViewOptions options; // the defaults when there is no file or it could not be read
    bool failed = false;  // a plain file is there but could not be read
    int osError = 0;      // why (errno)
};

// Reads the file at `path` within the bounds above. No file (or a name that is no
// plain file, which a save then refuses) gives the defaults and no failure.
TViewOptionsRead ReadViewOptions(const std::string& path);

// The choices of ReadViewOptions: the defaults when there is no file or it cannot be
// read.
TViewOptions LoadViewOptions(const std::string& path);

// Writes the file at `path` in one step (SaveTextAtomically), the same bytes not again.
// Never throws.
TSaveOutcome SaveViewOptions(const std::string& path, const TViewOptions& options) noexcept;

// The choices the observer changed in a run, each set once changed. A save writes them
// over what the file holds at that moment: what the observer did not change, and the
// keys we do not know, stay as the file has them.
struct TViewOptionChanges {
    std::optional<TReticleChoice> reticle;
    std::optional<TViewOrientation> view;
    std::optional<int> rotationDegrees;
    std::optional<std::optional<double>> latitudeDegrees; // set to none: withdrawn
    std::optional<int> nightBrightnessPercent;
};

// `options` with the changes made.
TViewOptions WithChanges(TViewOptions options, const TViewOptionChanges& changes);

// Saves a run's changes: the file is read again first, and when that read fails
// nothing is written (it may hold the observer's choices, which the defaults must not
// replace): the outcome says so (kUnreadFileReason). Else the changes go over what the
// file holds, written only when the bytes differ. Never throws.
TSaveOutcome SaveViewOptionChanges(const std::string& path, const TViewOptionChanges& changes) noexcept;

// The reason of a save refused because the file could not be read.
inline constexpr const char* kUnreadFileReason = "le fichier n'a pas pu être lu";

// What the standard error says once, at start, of an options file that could not be
// read ("<program> : options du viseur polaire non lues dans <chemin> : <raison> ; ...")
// or that was cut; with its line end. Empty when the load has nothing to say.
std::string ViewOptionsReadLine(const std::string& program, const std::string& path, const TViewOptionsRead& read);

// What the view's note says of the same, on one line; empty when nothing.
std::string ViewOptionsReadNote(const TViewOptionsRead& read);

// The night look's brightness steps, in per cent of its full reds, brightest first:
// dimmer than the screen itself goes, for eyes adapted to the dark. The look steps
// through them (ui/Look.h) and the file keeps one as `nuit-eclat`.
inline constexpr std::array<int, 5> kNightBrightnessSteps = {100, 70, 50, 35, 25};

// A latitude as the options file and both command lines (--latitude) write it:
// decimal degrees with a point (48.85, -33.87, +10), north positive, usable
// (UsableLatitude: strictly between -90 and 90); none otherwise.
std::optional<double> LatitudeOfText(std::string_view text);
// What such a latitude is, as a usage error says it.
inline constexpr const char* kLatitudeTextForm =
    "des degrés décimaux avec un point, strictement entre -90 et 90, nord positif";

// The latitude the three fields give: degrees 0..89 and minutes 0..59 as decimal
// digits (spaces around allowed), `south` for "S"; none when a text is not such a
// number or the result is not strictly between -90 and 90.
std::optional<double> LatitudeOfParts(std::string_view degreesText, std::string_view minutesText, bool south);

// The latitude fields' texts that are whole numbers out of their range (degrees over
// 89, minutes over 59), as the view marks them and says why; nothing when both are
// within range or not yet numbers (half typed).
std::optional<TWarning> LatitudePartsWarning(std::string_view degreesText, std::string_view minutesText);

// The rotation turned by `stepDegrees` (any sign), brought back into 0..359.
int TurnedRotation(int rotationDegrees, int stepDegrees);
