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

#include "ReticleChoice.h"
#include "Warnings.h"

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

    bool operator==(const TViewOptions&) const = default;
};

// The choices a text gives.
TViewOptions ParseViewOptions(std::string_view text);

// The text a save writes: a comment line, the five keys (latitude only when there is
// one), then the unknown keys as read; LF line ends.
std::string ViewOptionsText(const TViewOptions& options);

// What the view and the page say once of refused values, empty when none:
// "options_quorvel.txt : valeurs refusées (reticule=octogone, rotation=400) ; valeurs
// par défaut reprises" (in the singular for one).
std::string RefusedOptionsText(const TViewOptions& options);

// The file at `path`; the defaults when there is none or it cannot be read.
TViewOptions LoadViewOptions(const std::string& path);

// Writes the file at `path` in one step (SaveTextAtomically). Never throws.
void SaveViewOptions(const std::string& path, const TViewOptions& options) noexcept;

// Keeps the night look's brightness step (`nuit-eclat`) in the file at `path`, the
// other choices and the unknown keys as they are there; nothing is written when the
// file already holds it. For a change made while the view, which otherwise saves its
// choices itself, is not open. Never throws.
void SaveNightBrightness(const std::string& path, int percent) noexcept;

// The night look's steps, brightest first: 100, 70, 50, 35, 25 per cent.
std::vector<int> NightBrightnessSteps();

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
