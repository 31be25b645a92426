#include "ScriptJson.h"

#include "JsonText.h"

#include "ObserverSky.h"
#include "ReticleStars.h"
#include "Tick.h"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace {

// The value part of a "label : value" line; the whole text when it has no label.
std::string_view ValueOf(std::string_view line)
{
    constexpr std::string_view kSeparator = " : ";
    const std::size_t at = line.find(kSeparator);
    return at == std::string_view::npos ? line : line.substr(at + kSeparator.size());
}

// Shortest text that reads back as the same double; the C locale's point always.
std::string Number(double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    if (error != std::errc())
        return "null";
    return std::string(text, end);
}

class TObject {
public:
    void Add(std::string_view key, const std::string& json)
    {
        text_ += text_.empty() ? "{" : ",";
        text_ += JsonString(key) + ':' + json;
    }
    std::string Close() const { return text_.empty() ? "{}" : text_ + '}'; }

private:
    std::string text_;
};

} // namespace

std::string ScriptJson(const TClockReading& reading, const TLocaleForms& forms, const TObserverInputs& inputs,
                       bool ofDate, std::optional<double> latitudeDegrees)
{
    const TTickTexts texts = ComputeTick(reading, forms, inputs);
    TObject object;
    object.Add("heure_locale", JsonString(ValueOf(texts.localTimeLine)));
    object.Add("heure_tu", JsonString(ValueOf(texts.universalTimeLine)));
    object.Add("date", JsonString(ValueOf(texts.dateLine)));
    object.Add("jour_julien", JsonString(ValueOf(texts.julianDayLine)));
    object.Add("heure_siderale", JsonString(texts.siderealTime));
    object.Add("angle_horaire", JsonString(texts.hourAngle));
    if (ofDate) {
        TSkyRequest request;
        request.sidereal = true;
        request.reticleStars = true;
        const TObserverSky sky =
            ObserverSkyOf(reading, inputs, PlaceOfLatitude(latitudeDegrees, TPlaceSource::CommandLine), request);
        object.Add("tsl_moyen_h", Number(sky.sidereal->meanHours));
        object.Add("tsl_vrai_h", Number(sky.sidereal->apparentHours));
        std::string stars;
        for (const TReticleStarPlace& place : sky.reticleStars) {
            const TPoleStarPlace& at = place.ofDate.place;
            TObject star;
            star.Add("nom", JsonString(place.star->star->name));
            star.Add("angle_horaire_h", Number(at.hourAngleHours));
            star.Add("cadran_h",
                     Number(ReticleReadingHours(
                         ViewAngleDegrees(at.hourAngleHours, place.star->star->south, TViewOrientation::Inverted), 0)));
            star.Add("distance_arcmin", Number(at.polarDistanceArcmin));
            if (place.ofDate.hasAltitude)
                star.Add("hauteur_deg", Number(place.ofDate.altitudeDegrees));
            stars += (stars.empty() ? "" : ",") + star.Close();
        }
        object.Add("etoiles", '[' + stars + ']');
    }
    return object.Close() + '\n';
}
