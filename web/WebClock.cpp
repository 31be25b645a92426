#include "WebClock.h"

#include "KernelClock.h"
#include "LocalClock.h"
#include "LocaleForms.h"
#include "LongitudeChecks.h"
#include "MountCheck.h"
#include "ObserverSky.h"
#include "PolarSvg.h"
#include "ScriptJson.h"
#include "SkyTexts.h"
#include "Tick.h"
#include "ZoneGuard.h"

#include <QLocale>
#include <QTimer>

#include <sys/stat.h>

namespace {

// The next second's snapshot comes this long after the second begins: the clock's
// texts have turned by then.
constexpr int kAfterSecondMs = 20;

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
    // an alarm after the GPS that raised it went. Each warning in the clock's words
    // (core/Warnings.h), in the window's order; the page lists their reasons, the
    // polar picture carries them as the view does.
    const TClockJudgement judgement = evidence_.Judge(gpsd_->State());
    content.verdict = judgement.word;
    std::vector<TWarning> warnings;
    const auto add = [&](const std::optional<TWarning>& warning) {
        if (warning)
            warnings.push_back(*warning);
    };
    add(ClockWarning(judgement));
    const std::optional<TGpsFix>& fix = gpsd_->Fix();
    add(ZoneGuardWarning(CheckZoneChoice(LocalZoneOffsetsNow(), inputs_.zoneIndex, inputs_.summerIndex)));
    std::optional<double> gpsLongitude;
    if (fix)
        gpsLongitude = fix->longitudeDegrees;
    add(LongitudeWarning(CheckLongitude(EastLongitudeOf(inputs_), gpsLongitude, ZoneOffsetOfItem(inputs_.zoneIndex))));
    add(OutOfRangeWarning(inputs_.degrees, true));
    add(OutOfRangeWarning(inputs_.minutes, false));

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
        add(MountWarning(mountJudgement));
        if (!candidates.Candidate(TPlaceSource::Mount))
            candidates.Offer(TPlaceSource::Mount, MountWitnessLatitude(mount.state, observer.eastLongitude));
    }
    for (const TWarning& warning : warnings)
        content.warnings.push_back(warning.reason);
    // The page's own: its files.
    if (settingsError_)
        content.warnings.push_back(SettingsErrorText(*settingsError_, sources_.settingsPath));
    if (!options_.refused.empty())
        content.warnings.push_back(RefusedOptionsText(options_));
    const TObserverPlace place = candidates.Place();
    const std::optional<double> latitude = place.latitudeDegrees;
    content.placeNote = PlaceNoteText(place);

    // The sky of date through the one door the view and the tips use: its lines, and
    // the view's polar picture for the options file's reticle, orientation and rotation.
    TSkyRequest request;
    request.sidereal = true;
    request.poleStar = true;
    request.polarPicture = TReticleView{options_.reticle, options_.view, options_.rotationDegrees};
    request.decimalSeparator = forms.decimalSeparator;
    request.warnings = warnings;
    try {
        json = StateJson(ScriptJson(reading, forms, inputs_, true, latitude), judgement.word, content.warnings);
        const TObserverSky sky = ObserverSkyOf(reading, inputs_, place, request);
        const TSkyOfDateLines& lines = sky.lines;
        content.sky = {Split("ciel-moyen", lines.meanSiderealTime), Split("ciel-vrai", lines.apparentSiderealTime),
                       Split("ciel-etoile", lines.poleStar),        Split("ciel-angle", lines.hourAngle),
                       Split("ciel-reticule", lines.dial),          Split("ciel-distance", lines.polarDistance)};
        if (!lines.altitude.empty())
            content.sky.push_back(Split("ciel-hauteur", lines.altitude));
        const TPolarPicture& picture = *sky.picture;
        content.svg = PolarSvg(picture);
        content.reading = picture.reading;
        content.details = picture.details;
        content.legend = picture.legend;
        content.placeNote = picture.placeNote;
    } catch (const std::exception& error) {
        content.details = error.what();
        if (json.empty())
            json = StateJson("{}", judgement.word, content.warnings);
    }
    return content;
}
