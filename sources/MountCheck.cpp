/*
 * Turns the texts of a mount's INDI properties into numbers, compares them with the observer's
 * place, offset and clock, and words the result in French. ReadMountElement fills a TMountState
 * one element at a time through the parsers; JudgeMount reads that state and builds a judgement,
 * which MountWarning may turn into a warning. PlanMountSetting goes the other way and decides what
 * each mount would be sent, without sending it. An absent optional means that nothing readable is
 * held, and the comparisons skip it. Nothing is stored here between calls: the state belongs to
 * the caller.
 */
#include "MountCheck.h"

#include "Angles.h"
#include "ObserverPlace.h"

#include "LongitudeChecks.h"
#include "ZoneGuard.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// What a mount may hold and still be read. Latitudes to the poles; longitudes as
// drivers keep them, 0..360 east or -180..180 (some accept -360..0); elevations from
// the Dead Sea shore to the highest observatories with room to spare; offsets of
// every zone on Earth (-12 h .. +14 h) with a margin.
constexpr double kLatitudeLimit = 90.0;
constexpr double kLongitudeLimit = 360.0;
constexpr double kElevationLowest = -500.0, kElevationHighest = 10000.0;
constexpr double kOffsetLimitHours = 15.0;
constexpr std::int64_t kMillisecondsPerDay = 86400000;

std::string Trimmed(const std::string& text)
{
    const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && blank(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// A plain decimal, the whole text, with an optional sign; locale-free.
std::optional<double> Decimal(std::string_view text)
{
    // from_chars accepts a minus sign but no plus, so one leading plus is removed first; a second
    // one is refused.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so its end must be the text's end:
    // "12abc" is refused. It also reads "inf" and "nan", which isfinite turns away.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Days from 1970-01-01 to a Gregorian date (H. Hinnant's civil-days algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // The year is made to begin in March, so that the leap day falls last and month lengths follow
    // one formula. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
    // 146097 + 135080 - 719468 gives day 0. The month and day must already be valid.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Reads exactly `count` digits from `at`, with no sign or blank; running past the end of the text
// is a failure, not an overrun. There is no overflow check, so callers must keep `count` to nine
// at most.
bool Digits(const std::string& text, std::size_t at, std::size_t count, int& value)
{
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

void Forget(std::vector<std::string>& unreadable, const std::string& label)
{
    // Entries begin with their label and a space, so this prefix finds what an earlier reading of
    // the same element left, whatever text it quoted.
    std::erase_if(unreadable, [&label](const std::string& entry) { return entry.rfind(label + " ", 0) == 0; });
}

// Reads `text` through `parse` into `value` when `valid` accepts it; otherwise the
// value is gone and the text is named.
template <class Parse, class Valid>
void ReadValue(TMountState& state, std::optional<double>& value, const std::string& label, const std::string& text,
               Parse parse, Valid valid)
{
    // The old complaint goes first, whatever the outcome: a readable value clears it and an
    // unreadable one replaces it, so repeated reports never pile up entries for one label.
    Forget(state.unreadable, label);
    const std::optional<double> read = parse(text);
    if (read && valid(*read)) {
        value = *read;
        return;
    }
    // The former value is dropped too: keeping it would let JudgeMount compare something the mount
    // no longer reports.
    value.reset();
    std::string shown = PrintableDeviceName(Trimmed(text));
    state.unreadable.push_back(label + " « " + shown + " »");
}

std::string Joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

} // namespace

// Accepts a plain decimal or two to three sexagesimal parts, each part worth a sixtieth of the one
// before. "48:51:24" gives 48 + 51/60 + 24/3600, about 48.8567. The range of the whole is left to
// the caller, since the first part may be a latitude, a longitude or an offset.
std::optional<double> ParseIndiNumber(const std::string& raw)
{
    const std::string text = Trimmed(raw);
    if (text.empty() || text.size() > 64)
        return std::nullopt;
    // Sexagesimal parts, separated by ':', ';' or spaces; the sign on the first.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // The end of the text counts as a separator, so the last part is stored by the same branch
        // as the others.
        if (i == text.size() || text[i] == ':' || text[i] == ';' || text[i] == ' ') {
            if (i == start)
                return std::nullopt; // an empty part: "12::30", "12 :30"
            parts.emplace_back(text.data() + start, i - start);
            start = i + 1;
        }
    }
    if (parts.size() > 3)
        return std::nullopt;
    if (parts.size() == 1)
        return Decimal(parts.front());
    // The sign is taken from the text and applied at the end, because the first part may be zero:
    // "-0:30" must give -0.5, and the number 0 alone would lose the minus.
    const bool negative = parts.front().front() == '-';
    double value = 0, scale = 1;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        std::string_view part = parts[k];
        if (k == 0 && (part.front() == '-' || part.front() == '+'))
            part.remove_prefix(1);
        // Past the first part no sign is allowed, and no part may have an exponent; a single
        // decimal, which returned above, may have one.
        if (part.empty() || part.front() == '-' || part.front() == '+' || part.find_first_of("eE") != part.npos)
            return std::nullopt;
        const std::optional<double> number = Decimal(part);
        if (!number || (k > 0 && *number >= 60.0))
            return std::nullopt;
        value += *number / scale;
        scale *= 60.0;
    }
    return negative ? -value : value;
}

// Reads "YYYY-MM-DDTHH:MM:SS", with a space allowed for the T, an optional fraction and an
// optional Z, as Unix milliseconds. The length is checked before any fixed position is indexed. A
// numeric zone suffix is refused, since only a dot and digits may follow the seconds.
std::optional<std::int64_t> ParseIndiUtc(const std::string& raw)
{
    std::string text = Trimmed(raw);
    if (!text.empty() && (text.back() == 'Z' || text.back() == 'z'))
        text.pop_back();
    if (text.size() < 19 || text.size() > 32 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ')
        || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    int year, month, day, hour, minute, second;
    if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day)
        || !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second))
        return std::nullopt;
    std::int64_t milliseconds = 0;
    if (text.size() > 19) {
        if (text[19] != '.' || text.size() == 20)
            return std::nullopt;
        int fraction = 0;
        // At most three digits count, as milliseconds; further ones must still be digits but are
        // dropped, not rounded. The limit of 32 characters leaves at most nine of them, which fit
        // in an int.
        if (!Digits(text, 20, text.size() - 20 > 3 ? 3 : text.size() - 20, fraction))
            return std::nullopt;
        int ignored = 0;
        if (text.size() > 23 && !Digits(text, 23, text.size() - 23, ignored))
            return std::nullopt;
        // Short fractions are scaled up to milliseconds: ".5" reads as 5 and is multiplied by ten
        // twice, giving 500.
        for (std::size_t k = text.size() - 20; k < 3; ++k)
            fraction *= 10;
        milliseconds = fraction;
    }
    static constexpr int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is tested before it indexes kDaysInMonth, so this order matters. February has 29
    // in the table and the leap test removes the day in other years. Second 60 is let through for
    // leap seconds and gives the same instant as second 0 of the next minute.
    if (year < 1900 || year > 2199 || month < 1 || month > 12 || day < 1 || day > kDaysInMonth[month - 1]
        || (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return days * kMillisecondsPerDay + ((hour * 60 + minute) * 60 + second) * 1000LL + milliseconds;
}

// Writes UTC to the second, without a zone letter; the milliseconds are cut off.
std::string IndiUtcText(std::int64_t unixMilliseconds)
{
    std::int64_t days = unixMilliseconds / kMillisecondsPerDay;
    std::int64_t rest = unixMilliseconds % kMillisecondsPerDay;
    // Division truncates toward zero, so an instant before 1970 leaves a negative rest. For -1 ms,
    // days goes from 0 to -1 and rest becomes 86399999, which prints 1969-12-31T23:59:59.
    if (rest < 0) {
        rest += kMillisecondsPerDay;
        --days;
    }
    // Civil date from days (the inverse of DaysFromCivil).
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2);
    const std::int64_t seconds = rest / 1000;
    char text[40];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld", static_cast<long long>(year), month, day,
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// Makes text from the network fit to show: control characters become '?', and at most 64
// characters are kept. It counts UTF-8 characters, not bytes, by counting only bytes that do not
// continue one. ReadValue uses it for unreadable values as well as names.
std::string PrintableDeviceName(const std::string& name)
{
    constexpr std::size_t kLongest = 64;
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if ((c & 0xc0) == 0x80) {
            if (!out.empty())
                out += name[i]; // a continuation byte: the same character
            continue;
        }
        // The limit is tested only where a new character begins, so the 64th keeps all its
        // continuation bytes.
        if (characters == kLongest)
            break;
        ++characters;
        if (c < 0x20 || c == 0x7f) {
            out += '?';
        } else if (c == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xa0) {
            out += '?'; // a C1 control character (U+0080..U+009F)
            ++i;
        } else {
            out += name[i];
        }
    }
    // Never end inside a character.
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xc0) == 0x80) {
        std::size_t lead = out.size() - 1;
        while (lead > 0 && (static_cast<unsigned char>(out[lead]) & 0xc0) == 0x80)
            --lead;
        const auto c = static_cast<unsigned char>(out[lead]);
        // The lead byte tells how many bytes the last character needs. If the count differs, the
        // whole character is removed and the new end is checked in turn: a three-byte lead
        // followed by one continuation byte goes entirely.
        const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        if (out.size() - lead == length)
            break;
        out.resize(lead);
    }
    return out;
}

// Stores one element of a report in the mount's state; other properties and unknown elements leave
// the values alone. `nowUnixMs` must be the computer's clock when the report arrived, because the
// mount's time is kept only as a difference from it.
void ReadMountElement(TMountState& state, const std::string& property, const std::string& element,
                      const std::string& text, bool update, std::int64_t nowUnixMs)
{
    if (property == "GEOGRAPHIC_COORD") {
        state.siteKnown = true;
        if (element == "LAT")
            ReadValue(state, state.latitude, "latitude", text, ParseIndiNumber,
                      [](double v) { return std::fabs(v) <= kLatitudeLimit; });
        else if (element == "LONG")
            ReadValue(
                state, state.eastLongitude, "longitude", text,
                [](const std::string& t) -> std::optional<double> {
                    const std::optional<double> v = ParseIndiNumber(t);
                    if (!v || std::fabs(*v) > kLongitudeLimit)
                        return std::nullopt;
                    // The limit is checked before wrapping, which would bring an absurd longitude
                    // into range. Wrapping then gives every driver's convention the same signed
                    // form, so the validity test below has nothing left to refuse.
                    return WrapSignedDegrees(*v);
                },
                [](double) { return true; });
        else if (element == "ELEV")
            ReadValue(state, state.elevation, "altitude", text, ParseIndiNumber,
                      [](double v) { return v >= kElevationLowest && v <= kElevationHighest; });
        return;
    }
    if (property != "TIME_UTC")
        return;
    state.timeKnown = true;
    if (element == "OFFSET") {
        ReadValue(state, state.offsetHours, "décalage", text, ParseIndiNumber,
                  [](double v) { return std::fabs(v) <= kOffsetLimitHours; });
    } else if (element == "UTC") {
        Forget(state.unreadable, "heure");
        const std::optional<std::int64_t> utc = ParseIndiUtc(text);
        if (!utc) {
            state.unreadable.push_back("heure « " + PrintableDeviceName(Trimmed(text)) + " »");
            // Both traces of the earlier time go, so that an unreadable one is neither compared
            // nor used to recognise an offset nobody set.
            state.aheadSeconds.reset();
            state.utcMatchesComputer = false;
            return;
        }
        const double ahead = static_cast<double>(*utc - nowUnixMs) / 1000.0;
        // Set for definitions as well as updates: JudgeMount uses it to tell an unset offset from
        // a clock that really differs.
        state.utcMatchesComputer = std::fabs(ahead) < kMountTimeToleranceSeconds;
        // A defined property replays the value it was given, long ago perhaps: only an
        // update tells the mount's time now.
        if (update)
            state.aheadSeconds = ahead;
    }
}

std::string LatitudeText(double northDegrees)
{
    // Rounding to whole minutes before splitting lets the carry reach the degrees: 48.9999 gives
    // 2940 minutes, shown as 49° 00′ and not 48° 60′. A tiny southern value that rounds to zero is
    // written "nord".
    const auto totalMinutes = static_cast<std::int64_t>(std::llround(std::fabs(northDegrees) * 60.0));
    const std::int64_t minutes = totalMinutes % 60;
    return std::to_string(totalMinutes / 60) + "° " + (minutes < 10 ? "0" : "") + std::to_string(minutes) + "′ "
           + (northDegrees < 0 && totalMinutes != 0 ? "sud" : "nord");
}

std::string OffsetHoursText(double hours)
{
    return UtcOffsetText(std::llround(hours * 3600.0));
}

double ObserverOffsetHours(const TObserverInputs& inputs)
{
    // The summer index is added as hours: 0 leaves the zone's offset as it is, 1 adds one hour.
    return static_cast<double>(ZoneOffsetOfItem(inputs.zoneIndex)) + static_cast<double>(inputs.summerIndex);
}

std::string MountObserverSourceName(std::optional<TPlaceSource> source)
{
    if (!source)
        return {};
    switch (*source) {
    case TPlaceSource::Gps:
        return "GPS";
    case TPlaceSource::CommandLine:
        return "--latitude";
    case TPlaceSource::Mount:
        return "monture";
    case TPlaceSource::Typed:
    case TPlaceSource::File:
        break;
    }
    return "viseur polaire";
}

std::optional<TWarning> MountWarning(const TMountJudgement& judgement)
{
    const bool differs = judgement.verdict == TMountVerdict::Differs;
    if (!differs && judgement.alerts.empty())
        return std::nullopt;
    // A disagreement takes precedence over an alert in the headline, while the tip carries both.
    // JudgeMount sets a site or time flag with every entry it adds, so when the site flag is false
    // the time flag is true and "heure" is right.
    const bool site = differs ? judgement.siteDiffers : judgement.siteAlert;
    const bool time = differs ? judgement.timeDiffers : judgement.timeAlert;
    const std::string what = site && time ? "site et heure" : site ? "site" : "heure";
    TWarning warning;
    warning.kind = TWarningKind::Mount;
    warning.headline = "monture « " + judgement.device + " » : " + (differs ? what : "alerte (" + what + ")");
    warning.reason = judgement.tip;
    warning.wrong = differs;
    return warning;
}

// Positive means that the mount is ahead of the computer. JudgeMount and SameJudgedMount both use
// these words, so a change that cannot be read in them is not a change.
TMountTimeWords MountTimeWords(double ahead)
{
    TMountTimeWords words;
    words.differs = std::fabs(ahead) > kMountTimeToleranceSeconds;
    words.text = words.differs ? std::string("heure ") + (ahead > 0 ? "en avance" : "en retard") + " de "
                                     + DurationText(ahead) + " sur l'ordinateur"
                               : "heure à " + DurationText(ahead) + " près";
    return words;
}

bool SameJudgedMount(const TMountState& a, const TMountState& b)
{
    // Presence is compared first, which also makes it valid to read `b` once `a` is known to hold
    // a value.
    if (a.aheadSeconds.has_value() != b.aheadSeconds.has_value()
        || (a.aheadSeconds && MountTimeWords(*a.aheadSeconds) != MountTimeWords(*b.aheadSeconds)))
        return false;
    return a.device == b.device && a.siteKnown == b.siteKnown && a.latitude == b.latitude
           && a.eastLongitude == b.eastLongitude && a.elevation == b.elevation && a.timeKnown == b.timeKnown
           && a.offsetHours == b.offsetHours && a.utcMatchesComputer == b.utcMatchesComputer
           && a.timeState == b.timeState && a.siteState == b.siteState && a.unreadable == b.unreadable;
}

// Gives the mount's latitude only if its longitude agrees with the observer's, as a sign that its
// site is really this one; otherwise nothing.
std::optional<double> MountWitnessLatitude(const TMountState& mount, double observerEastLongitude)
{
    if (!mount.siteKnown || !mount.latitude || !mount.eastLongitude)
        return std::nullopt;
    // Without this test, an unset mount would pass the longitude check for an observer near
    // Greenwich and vouch for latitude 0.
    if (*mount.latitude == 0.0 && *mount.eastLongitude == 0.0)
        return std::nullopt; // the drivers' site before anyone set one
    if (std::fabs(WrapSignedDegrees(*mount.eastLongitude - observerEastLongitude)) > kMountSiteToleranceDegrees)
        return std::nullopt;
    return UsableLatitude(mount.latitude);
}

// Compares each readable value and sorts it into `differences` or `agreed`. One difference decides
// the verdict, however much agrees; with both lists empty the verdict keeps its initial value.
TMountJudgement JudgeMount(const TMountState& mount, const TMountObserver& observer)
{
    TMountJudgement j;
    j.device = mount.device;
    const std::string name = "monture « " + mount.device + " »";
    const std::string unreadable =
        mount.unreadable.empty() ? "" : " (illisible : " + Joined(mount.unreadable, ", ") + ")";
    // The driver's own word that a property failed, whatever the clock: INDI's Alert.
    if (mount.timeKnown && mount.timeState == "Alert") {
        j.timeAlert = true;
        j.alerts.push_back("le pilote signale une erreur sur l'heure (TIME_UTC : Alert)");
    }
    if (mount.siteKnown && mount.siteState == "Alert") {
        j.siteAlert = true;
        j.alerts.push_back("le pilote signale une erreur sur le site (GEOGRAPHIC_COORD : Alert)");
    }
    const std::string alerts = j.alerts.empty() ? "" : " ; " + Joined(j.alerts, " ; ");
    if (observer.verdict == TClockVerdict::Wrong) {
        // A computer known to be wrong is no reference: the mount may be the right one.
        j.line = name + " non jugée : horloge fausse — " + observer.clockReason + alerts;
        j.tip = "Monture « " + mount.device + " » non jugée : horloge fausse" + alerts;
        return j;
    }
    std::vector<std::string> agreed;
    if (mount.siteKnown && mount.latitude && mount.eastLongitude && *mount.latitude == 0.0
        && *mount.eastLongitude == 0.0) {
        // 0/0, in the Gulf of Guinea: the drivers' site before anyone set one.
        j.differences.push_back("site non réglé (latitude 0, longitude 0)");
        j.siteDiffers = true;
    } else if (mount.siteKnown) {
        if (mount.eastLongitude) {
            const double mountEast = *mount.eastLongitude;
            // The difference is wrapped so that sites on either side of the 180° meridian count as
            // close: 179.9 and -179.9 are 0.2° apart, not 359.8.
            if (std::fabs(WrapSignedDegrees(mountEast - observer.eastLongitude)) > kMountSiteToleranceDegrees) {
                std::string text =
                    "longitude " + LongitudeText(mountEast) + ", la vôtre " + LongitudeText(observer.eastLongitude);
                // Opposite longitudes cancel out: 2.35 for the mount and -2.35 for the observer
                // sum to 0, which suggests a swapped sign.
                if (std::fabs(WrapSignedDegrees(mountEast + observer.eastLongitude)) <= kMountSiteToleranceDegrees)
                    text += " : est et ouest inversés ?";
                j.differences.push_back(text);
                j.siteDiffers = true;
            } else {
                agreed.push_back("longitude " + LongitudeText(mountEast));
            }
        }
        if (mount.latitude && observer.latitude) {
            const std::string source = observer.latitudeSource.empty() ? "" : " (" + observer.latitudeSource + ")";
            if (std::fabs(*mount.latitude - *observer.latitude) > kMountSiteToleranceDegrees) {
                j.differences.push_back("latitude " + LatitudeText(*mount.latitude) + ", la vôtre "
                                        + LatitudeText(*observer.latitude) + source);
                j.siteDiffers = true;
            } else {
                agreed.push_back("latitude " + LatitudeText(*mount.latitude));
            }
        }
    }
    if (mount.offsetHours) {
        const double offset = *mount.offsetHours;
        const double difference = offset - observer.offsetHours;
        const std::string yours = ", le vôtre " + OffsetHoursText(observer.offsetHours);
        // This must come before the general comparison. With the observer at +1 h and the mount at
        // 0, the difference is -1, and the branch below would suggest forgotten summer time when
        // the offset was simply never set.
        if (offset == 0.0 && mount.utcMatchesComputer && std::fabs(observer.offsetHours) > kMountOffsetToleranceHours) {
            j.differences.push_back("décalage non réglé (UTC+0 h avec l'heure de l'ordinateur)" + yours);
            j.timeDiffers = true;
        } else if (std::fabs(difference) > kMountOffsetToleranceHours) {
            std::string text = "décalage " + OffsetHoursText(offset) + yours;
            const double whole = std::round(difference);
            // Only a difference close to whole hours gets a hint: 3 h for the mount against 2 h
            // gives +1, summer time counted twice, and 1 h against 2 h gives -1, summer time
            // forgotten. `whole` cannot be 0 here, since the difference already exceeds this same
            // tolerance.
            if (std::fabs(difference - whole) <= kMountOffsetToleranceHours) {
                if (whole == 1.0)
                    text += " : heure d'été comptée deux fois ?";
                else if (whole == -1.0)
                    text += " : heure d'été oubliée ?";
                else
                    text += " : fuseau décalé de " + std::to_string(static_cast<int>(whole)) + " h ?";
            }
            j.differences.push_back(text);
            j.timeDiffers = true;
        } else {
            agreed.push_back("décalage " + OffsetHoursText(offset));
        }
    }
    if (mount.aheadSeconds) {
        const TMountTimeWords words = MountTimeWords(*mount.aheadSeconds);
        if (words.differs) {
            j.differences.push_back(words.text);
            j.timeDiffers = true;
        } else {
            agreed.push_back(words.text);
        }
    }
    if (!j.differences.empty()) {
        j.verdict = TMountVerdict::Differs;
        // Unreadable values go in the full line only; the shorter tip, which MountWarning reuses
        // as its reason, leaves them out.
        j.line = name + " : en désaccord — " + Joined(j.differences, " ; ") + alerts + unreadable;
        j.tip = "Monture « " + mount.device + " » : " + Joined(j.differences, " ; ") + alerts;
    } else if (!agreed.empty()) {
        j.verdict = TMountVerdict::Agrees;
        j.line = name + " : d'accord — " + Joined(agreed, ", ") + alerts + unreadable;
        j.tip = "Monture « " + mount.device + " » : d'accord (" + Joined(agreed, ", ") + ")" + alerts;
    } else {
        j.line = name + " non jugée : rien de lisible à comparer" + alerts + unreadable;
        j.tip = "Monture « " + mount.device + " » non jugée" + alerts;
    }
    return j;
}

// Builds one setting and one line of text per mount, in the same order. A refusal returns before
// the loop, with both lists empty. The time itself is not in the plan: it has to be read when the
// message is written, or it would be old by then.
TMountPlan PlanMountSetting(const std::vector<TMountPlanInput>& mounts, const TMountObserver& observer,
                            bool zoneGuardOn)
{
    TMountPlan plan;
    if (observer.verdict == TClockVerdict::Wrong) {
        plan.refused = true;
        plan.refusal =
            "rien n'est envoyé à la monture : l'horloge de l'ordinateur est fausse — " + observer.clockReason;
        return plan;
    }
    if (zoneGuardOn) {
        plan.refused = true;
        plan.refusal = "rien n'est envoyé à la monture : le fuseau horaire et l'heure d'été choisis ne donnent pas le "
                       "décalage de l'ordinateur (corrigez-les d'abord)";
        return plan;
    }
    // An unverified clock only adds a caution; the settings are still planned.
    if (observer.verdict == TClockVerdict::Unverified)
        plan.caution = "horloge non vérifiée : l'heure envoyée n'est juste que si celle de l'ordinateur l'est";
    for (const TMountPlanInput& mount : mounts) {
        TMountSetting setting;
        setting.device = mount.device;
        setting.offsetHours = observer.offsetHours;
        std::string line = "monture « " + mount.state.device + " » : heure TU de l'ordinateur au moment de l'envoi, "
                           + "décalage " + OffsetHoursText(observer.offsetHours);
        // The observer's latitude comes first, then the mount's own, sent back to it unchanged so
        // that the observer's longitude can go with it.
        const std::optional<double> latitude = observer.latitude ? observer.latitude : mount.state.latitude;
        if (!latitude) {
            line += " ; site gardé (aucune latitude connue)";
        } else if (*latitude == 0.0 && observer.eastLongitude == 0.0) {
            line += " ; site gardé (0/0 n'est jamais envoyé)";
        } else {
            setting.sendSite = true;
            setting.latitude = *latitude;
            setting.eastLongitude = observer.eastLongitude;
            setting.elevation = mount.state.elevation.value_or(0.0);
            line += ", longitude " + LongitudeText(observer.eastLongitude) + ", latitude " + LatitudeText(*latitude)
                    + (observer.latitude ? (observer.latitudeSource.empty() ? "" : " (" + observer.latitudeSource + ")")
                                         : " (celle de la monture, gardée)")
                    + ", altitude de la monture gardée";
        }
        plan.lines.push_back(line);
        plan.settings.push_back(setting);
    }
    return plan;
}
