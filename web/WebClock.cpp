#include "WebClock.h"

#include "KernelClock.h"
#include "LocalClock.h"
#include "LocaleForms.h"
#include "LongitudeChecks.h"
#include "MountCheck.h"
#include "ObserverSky.h"
#include "PolarSvg.h"
#include "ReticleStars.h"
#include "ScriptJson.h"
#include "SkyTexts.h"
#include "Tick.h"
#include "ZoneGuard.h"

#include <QLocale>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace {

// The next second's snapshot comes this long after the second begins: the clock's
// texts have turned by then.
constexpr int kAfterSecondMs = 20;
constexpr double kClockRingArcmin = 45.0; // what a clock reticle's ring stands for, at least
constexpr double kClockSpare = 1.2;       // ring over the farthest circle, clock reticles
constexpr double kPatternSpare = 1.15;    // ring over the farthest star, star reticles

// "heure locale : 21:30:15" as its label and its value.
TPageLine Split(std::string id, const std::string& line)
{
    constexpr std::string_view kSeparator = " : ";
    const std::size_t at = line.find(kSeparator);
    if (at == std::string::npos)
        return {std::move(id), {}, line};
    return {std::move(id), line.substr(0, at), line.substr(at + kSeparator.size())};
}

} // namespace

TWebClock::TWebClock(THttpServer& server, TSources sources, QObject* parent)
    : QObject(parent)
    , server_(server)
    , sources_(std::move(sources))
    , evidence_(TClockSources{sources_.kernelClock, {}})
{
    tick_ = new QTimer(this);
    tick_->setSingleShot(true);
    tick_->setTimerType(Qt::PreciseTimer);
    connect(tick_, &QTimer::timeout, this, [this] {
        Publish();
        if (streams_ > 0)
            ArmTick();
    });
    gpsd_ = new TGpsdClient(this);
    // Every change of what gpsd says goes to the gatherer at once, client or not: a
    // GPS that finds the clock wrong and then goes leaves the verdict "fausse".
    connect(gpsd_, &TGpsdClient::StateChanged, this, [this] { evidence_.Judge(gpsd_->State()); });
    gpsd_->SetAddress(sources_.gpsd);
    indi_ = new TIndiClient(this);
    indi_->SetAddress(sources_.indi);
}

THttpServer::TCallbacks TWebClock::Callbacks()
{
    THttpServer::TCallbacks callbacks;
    callbacks.snapshotWanted = [this] {
        // One computation however many requests wait for it.
        if (!asked_.exchange(true))
            QMetaObject::invokeMethod(
                this, [this] { Publish(); }, Qt::QueuedConnection);
    };
    callbacks.streamsChanged = [this](int streams) {
        QMetaObject::invokeMethod(
            this, [this, streams] { FollowStreams(streams); }, Qt::QueuedConnection);
    };
    return callbacks;
}

void TWebClock::FollowStreams(int streams)
{
    streams_ = streams;
    if (streams_ == 0)
        tick_->stop();
    else if (!tick_->isActive())
        ArmTick();
}

void TWebClock::ArmTick()
{
    const std::int64_t now = SystemClockMilliseconds();
    tick_->start(static_cast<int>(1000 - now % 1000) + kAfterSecondMs);
}

TWebClock::TFileStamp TWebClock::StampOf(const std::string& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        return {};
    return {true, static_cast<long long>(status.st_size),
            static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec,
            static_cast<unsigned long long>(status.st_ino)};
}

void TWebClock::FollowFiles()
{
    const TFileStamp settings = StampOf(sources_.settingsPath);
    if (!filesRead_ || settings != settingsStamp_) {
        settingsStamp_ = settings;
        TSettingsRead read;
        if (SettingsFileExists(sources_.settingsPath))
            read = LoadSettings(sources_.settingsPath);
        settingsError_ = read.error;
        inputs_ = InputsAfterSetting(ChoicesAfterLoad(read));
    }
    const std::string optionsPath = ViewOptionsPath(sources_.settingsPath);
    const TFileStamp options = StampOf(optionsPath);
    if (!filesRead_ || options != optionsStamp_) {
        optionsStamp_ = options;
        options_ = LoadViewOptions(optionsPath);
    }
    filesRead_ = true;
}

void TWebClock::Publish()
{
    asked_ = false;
    FollowFiles();
    auto snapshot = std::make_shared<TWebSnapshot>();
    snapshot->unixSecond = SystemClockMilliseconds() / 1000;
    const TPageContent content = Content(snapshot->json);
    snapshot->event = PageEvent(content);
    snapshot->page = [content](int brightness) { return PageHtml(content, brightness); };
    ++computed_;
    server_.Publish(std::move(snapshot));
}

TPageContent TWebClock::Content(std::string& json)
{
    TPageContent content;
    const TClockReading reading = ReadLocalClock();
    const TLocaleForms forms = LocaleFormsFrom(QLocale());
    const TTickTexts texts = ComputeTick(reading, forms, inputs_);
    content.clock = {Split("heure-locale", texts.localTimeLine),
                     Split("heure-tu", texts.universalTimeLine),
                     Split("date", texts.dateLine),
                     Split("jour-julien", texts.julianDayLine),
                     {"heure-siderale", "Heure sidérale locale", texts.siderealTime},
                     {"angle-horaire", "Angle horaire", texts.hourAngle}};

    // The witnesses, as the window weighs them: the same gatherer, which also keeps
    // an alarm after the GPS that raised it went.
    const TClockJudgement judgement = evidence_.Judge(gpsd_->State());
    content.verdict = judgement.word;
    if (judgement.verdict != TClockVerdict::Reliable)
        content.warnings.push_back(ClockTooltip(judgement));
    const std::optional<TGpsFix>& fix = gpsd_->Fix();

    if (settingsError_)
        content.warnings.push_back(SettingsErrorText(*settingsError_, sources_.settingsPath));
    const TZoneGuard guard = CheckZoneChoice(LocalZoneOffsetsNow(), inputs_.zoneIndex, inputs_.summerIndex);
    if (guard.on)
        content.warnings.push_back(guard.tooltip);
    std::optional<double> gpsLongitude;
    if (fix)
        gpsLongitude = fix->longitudeDegrees;
    const double chosen = (inputs_.degrees + inputs_.minutes / 60.0) * (inputs_.eastWestIndex == 0 ? 1.0 : -1.0);
    const TLongitudeCheck longitude = CheckLongitude(chosen, gpsLongitude, ZoneOffsetOfItem(inputs_.zoneIndex));
    if (longitude.on)
        content.warnings.push_back(longitude.tooltip);
    for (const auto& [value, degrees] : {std::pair{inputs_.degrees, true}, std::pair{inputs_.minutes, false}})
        if (const std::optional<std::string> range = OutOfRangeTooltip(value, degrees))
            content.warnings.push_back(*range);
    if (!options_.refused.empty())
        content.warnings.push_back(RefusedOptionsText(options_));

    // The place, by the one rule of its witnesses: the GPS's, a mount's site, the
    // view's options file.
    TPlaceCandidates candidates;
    candidates.Offer(TPlaceSource::File, options_.latitudeDegrees);
    if (fix)
        candidates.Offer(TPlaceSource::Gps, fix->latitudeDegrees);
    // Each mount, held against the clock's own values (never against a clock known
    // to be wrong: the judgement says so itself) and the place of every witness but
    // the mounts.
    TMountObserver observer;
    observer.eastLongitude = EastLongitudeOf(inputs_);
    observer.offsetHours = ObserverOffsetHours(inputs_);
    observer.verdict = judgement.verdict;
    observer.clockReason = judgement.reason;
    const TObserverPlace witnessed = candidates.Place();
    observer.latitude = witnessed.latitudeDegrees;
    observer.latitudeSource = MountObserverSourceName(witnessed.latitudeSource);
    for (const TIndiMount& mount : indi_->Mounts()) {
        const TMountJudgement mountJudgement = JudgeMount(mount.state, observer);
        if (mountJudgement.verdict != TMountVerdict::Agrees)
            content.warnings.push_back(mountJudgement.tip);
        if (!candidates.Candidate(TPlaceSource::Mount))
            candidates.Offer(TPlaceSource::Mount, MountWitnessLatitude(mount.state, observer.eastLongitude));
    }
    const TObserverPlace place = candidates.Place();
    const std::optional<double> latitude = place.latitudeDegrees;
    content.placeNote = PlaceNoteText(place);

    try {
        json = StateJson(ScriptJson(reading, forms, inputs_, true, latitude), judgement.word, content.warnings);
        const TSkyOfDate sky = SkyOfDateFor(reading, inputs_, latitude);
        const TSkyOfDateLines lines = SkyOfDateLines(sky.sidereal, sky.star, forms.decimalSeparator);
        content.sky = {Split("ciel-moyen", lines.meanSiderealTime), Split("ciel-vrai", lines.apparentSiderealTime),
                       Split("ciel-etoile", lines.poleStar),        Split("ciel-angle", lines.hourAngle),
                       Split("ciel-reticule", lines.dial),          Split("ciel-distance", lines.polarDistance)};
        if (!lines.altitude.empty())
            content.sky.push_back(Split("ciel-hauteur", lines.altitude));

        // The polar picture, as the view draws it.
        const bool south = SouthernHemisphere(latitude);
        const TReticleChoice reticle = ReticleForHemisphere(options_.reticle, south);
        const TViewOrientation orientation = options_.view;
        const std::vector<TReticleStarPlace> places =
            ReticleStarsOfDate(sky.instant, EastLongitudeOf(inputs_), latitude);
        TSvgPicture picture;
        picture.starPattern = reticle == TReticleChoice::ThreeStars || reticle == TReticleChoice::Octant;
        picture.octant = reticle == TReticleChoice::Octant;
        picture.rotationDegrees = options_.rotationDegrees;
        double farthest = 0;
        for (const TReticleStarPlace& place : places) {
            const bool chosenStar = &place == &places.front();
            if (!picture.starPattern && !chosenStar)
                continue;
            const TPoleStarPlace& at = place.ofDate.place;
            picture.stars.push_back({place.star->label,
                                     ViewAngleDegrees(at.hourAngleHours, place.star->star->south, orientation),
                                     at.polarDistanceArcmin, place.star->magnitude, chosenStar});
            farthest = std::max(farthest, at.polarDistanceArcmin);
        }
        const TReticleStar& poleStar = *places.front().star;
        if (reticle == TReticleChoice::ClockAndYears)
            for (const int year : YearCircleYears()) {
                picture.yearCircles.emplace_back(year, PolarDistanceOnNewYear(*poleStar.star, year));
                farthest = std::max(farthest, picture.yearCircles.back().second);
            }
        if (!picture.starPattern)
            picture.dottedCircleArcmin = places.front().ofDate.place.polarDistanceArcmin;
        picture.ringArcmin =
            picture.starPattern ? farthest * kPatternSpare : std::max(kClockRingArcmin, farthest * kClockSpare);
        content.svg = PolarSvg(picture);
        const TPoleStarPlace& pole = places.front().ofDate.place;
        content.reading =
            ReadingText(ReticleReadingHours(picture.stars.front().angleDegrees, options_.rotationDegrees));
        content.details = std::string(poleStar.label) + " · angle horaire " + HourAngleText(pole.hourAngleHours)
                          + " · distance polaire "
                          + PolarDistanceText(pole.polarDistanceArcmin, forms.decimalSeparator);
        content.legend = ViewLegend(reticle, options_.view, options_.rotationDegrees);
    } catch (const std::exception& error) {
        content.details = error.what();
        if (json.empty())
            json = StateJson("{}", judgement.word, content.warnings);
    }
    return content;
}
