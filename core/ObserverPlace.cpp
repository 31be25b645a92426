#include "ObserverPlace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPoleDegrees = 90.0;
constexpr int kMinutesPerDegree = 60;
constexpr int kLastWholeDegree = 89; // a usable latitude never reaches the pole

std::size_t Slot(TPlaceSource source)
{
    return static_cast<std::size_t>(source);
}

} // namespace

std::optional<double> UsableLatitude(std::optional<double> degrees)
{
    // Written so that NaN fails: every comparison with it is false.
    if (!degrees || !(*degrees > -kPoleDegrees && *degrees < kPoleDegrees))
        return std::nullopt;
    return degrees;
}

TObserverPlace PlaceOfLatitude(std::optional<double> latitudeDegrees, TPlaceSource source)
{
    TObserverPlace place;
    place.latitudeDegrees = latitudeDegrees;
    if (latitudeDegrees)
        place.latitudeSource = source;
    return place;
}

bool TPlaceCandidates::Offer(TPlaceSource source, std::optional<double> latitudeDegrees)
{
    const TObserverPlace before = Place();
    latitudes_[Slot(source)] = UsableLatitude(latitudeDegrees);
    return Place() != before;
}

std::optional<double> TPlaceCandidates::Candidate(TPlaceSource source) const
{
    return latitudes_[Slot(source)];
}

TObserverPlace TPlaceCandidates::Place() const
{
    return PlaceAmong(
        {TPlaceSource::Typed, TPlaceSource::Gps, TPlaceSource::Mount, TPlaceSource::CommandLine, TPlaceSource::File});
}

TObserverPlace TPlaceCandidates::PlaceAmong(std::initializer_list<TPlaceSource> sources) const
{
    // The order of TPlaceSource decides, whatever the order of `sources`.
    std::optional<TPlaceSource> winner;
    for (const TPlaceSource source : sources)
        if (latitudes_[Slot(source)] && (!winner || Slot(source) < Slot(*winner)))
            winner = source;
    if (!winner)
        return {};
    return PlaceOfLatitude(latitudes_[Slot(*winner)], *winner);
}

TLatitudeParts LatitudePartsOf(double latitudeDegrees)
{
    TLatitudeParts parts;
    parts.south = latitudeDegrees < 0.0;
    const long totalMinutes = std::lround(std::fabs(latitudeDegrees) * kMinutesPerDegree);
    parts.degrees = static_cast<int>(std::min<long>(totalMinutes / kMinutesPerDegree, kLastWholeDegree));
    parts.minutes = static_cast<int>(totalMinutes - static_cast<long>(parts.degrees) * kMinutesPerDegree);
    parts.minutes = std::min(parts.minutes, kMinutesPerDegree - 1);
    return parts;
}
