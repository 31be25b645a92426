#pragma once

// The observer's place on the Earth and where it came from, built once and handed to
// everything that draws the sky (the polar-scope view, the tips, the tool).
//
// A latitude can come from several witnesses at once. They are kept side by side,
// each as it was last given, and one rule, written here only, says which counts:
//   1. typed in the polar-scope view during this run: the observer's own word, given
//      while looking at the result, beats any instrument;
//   2. a GPS's fix: it measures where the receiver stands;
//   3. a mount's site (read from the mount's own controller);
//   4. the command line's (--latitude): holds for the run it was given to;
//   5. the options file's: the latitude typed in an earlier run.
// Usage:
//   TPlaceCandidates candidates;
//   candidates.Offer(TPlaceSource::File, options.latitudeDegrees);
//   candidates.Offer(TPlaceSource::Gps, fix.latitudeDegrees);   // none when the fix goes
//   const TObserverPlace place = candidates.Place();            // the GPS's, "du GPS"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>

// Where a latitude came from, in the order in which they win (see above).
enum class TPlaceSource { Typed, Gps, Mount, CommandLine, File };
inline constexpr std::size_t kPlaceSourceCount = 5;

// A latitude the sky can be computed for: finite and strictly between -90 and +90
// degrees. At a pole the hour angle has no meaning (every direction is south, or
// north) and the observed place of a pole star is undefined; NaN and infinities come
// from broken receivers and files. Every latitude that enters the program (a GPS's
// fix, the command line, the options file, the view's fields, a mount) is judged by
// this one rule where it enters; the rest of the program only reads it.
std::optional<double> UsableLatitude(std::optional<double> degrees);

// The observer's place as the sky is computed for it.
struct TObserverPlace {
    std::optional<double> latitudeDegrees;      // north positive, usable; none when no witness gives one
    std::optional<TPlaceSource> latitudeSource; // set exactly when latitudeDegrees is

    bool operator==(const TObserverPlace&) const = default;
};

// The place of a latitude given by one source (a test, the tool's --latitude): the
// value as it is, unjudged (the sky's routines refuse one outside -90..90).
TObserverPlace PlaceOfLatitude(std::optional<double> latitudeDegrees, TPlaceSource source);

// The latitudes each witness gave, and the one that counts.
class TPlaceCandidates {
public:
    // The latitude of `source` from now on: a usable value (UsableLatitude), or none
    // (the witness withdrew it, or gave one that is not usable). True when the place
    // that counts changed.
    bool Offer(TPlaceSource source, std::optional<double> latitudeDegrees);

    // What `source` last gave, none when it gave nothing usable.
    std::optional<double> Candidate(TPlaceSource source) const;

    // The place that counts: the first source in the order of TPlaceSource holding a
    // latitude; no latitude when none does.
    TObserverPlace Place() const;
    // The same rule over `sources` only (a view that follows only some witnesses).
    TObserverPlace PlaceAmong(std::initializer_list<TPlaceSource> sources) const;

private:
    std::array<std::optional<double>, kPlaceSourceCount> latitudes_{};
};

// A latitude as the observer reads it: whole degrees, whole arc minutes (rounded to
// the nearest; 59.5' and over carry into the degree, and 89 deg 59.5' and over stay
// 89 deg 59') and the side.
struct TLatitudeParts {
    int degrees = 0; // 0..89
    int minutes = 0; // 0..59
    bool south = false;
};
TLatitudeParts LatitudePartsOf(double latitudeDegrees);
