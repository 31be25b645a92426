/*
 * Turns the text of a key=value options file into a TViewOptions and back, and carries it to and
 * from the disk. ReadViewOptions loads a bounded part of the file, ParseViewOptions splits it into
 * lines, gives the known keys to Apply and collects the others, and ViewOptionsText writes both
 * kinds out again. A bad value or an oversized file does not stop the reading: it travels inside
 * the options as `refused` or `cut`, which the message functions turn into sentences.
 * SaveViewOptionChanges reads the file again before it writes, so that only the choices changed in
 * the run replace what the file holds. The latitude functions at the end use the same number
 * parsers as the file's keys.
 */
#include "ViewOptions.h"

#include "Angles.h"
#include "ObserverPlace.h"
#include "Settings.h"
#include "VisibleText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <system_error>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The words of each value, the plain form (which a save writes) first; the accented
// forms an observer types by hand into the file are read as the same choice.
constexpr std::array<std::pair<std::string_view, TReticleChoice>, 6> kReticleWords = {{
    {"horloge", TReticleChoice::Clock},
    {"horloge-annees", TReticleChoice::ClockAndYears},
    {"trois-etoiles", TReticleChoice::ThreeStars},
    {"octant", TReticleChoice::Octant},
    {"horloge-années", TReticleChoice::ClockAndYears},
    {"trois-étoiles", TReticleChoice::ThreeStars},
}};

constexpr std::array<std::pair<std::string_view, TViewOrientation>, 4> kViewWords = {{
    {"renversee", TViewOrientation::Inverted},
    {"droite", TViewOrientation::Straight},
    {"miroir", TViewOrientation::Mirror},
    {"renversée", TViewOrientation::Inverted},
}};

constexpr int kDegreesPerTurn = 360;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Strips spaces and tabs only; the result is a view into the caller's text, not a copy.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Compares the bytes exactly, so case counts: "Octant" is not "octant" and gives none.
template <class Value, std::size_t N>
std::optional<Value> WordValue(const std::array<std::pair<std::string_view, Value>, N>& words, std::string_view text)
{
    for (const auto& [word, value] : words)
        if (word == text)
            return value;
    return std::nullopt;
}

// The first match wins, which is why the plain spelling has to stand before the accented one in a
// table: ClockAndYears gives "horloge-annees". A value missing from the table is written as the
// table's first word.
template <class Value, std::size_t N>
std::string_view ValueWord(const std::array<std::pair<std::string_view, Value>, N>& words, Value value)
{
    for (const auto& [word, v] : words)
        if (v == value)
            return word;
    return words.front().first;
}

// Digits only, the whole text.
std::optional<int> WholeNumber(std::string_view text)
{
    int value = 0;
    // At most four digits, so the value stays within 9999 and the conversion below cannot
    // overflow; its result needs no check. Signs and blanks are refused here, while leading zeros
    // pass: "007" is 7.
    if (text.empty() || text.size() > 4
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A decimal number with a point, optionally signed, no exponent, the whole text.
std::optional<double> DecimalNumber(std::string_view text)
{
    std::string_view digits = text;
    // The sign is taken off by hand because std::from_chars accepts no leading "+"; the last line
    // puts a minus back.
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    // The character test also keeps out what std::from_chars would take by itself, such as "inf"
    // or "1e2". A point needs a digit on both sides: ".5" and "48." are refused.
    if (digits.empty() || digits.front() == '.' || digits.back() == '.'
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; })
        || std::count(digits.begin(), digits.end(), '.') > 1)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return text.front() == '-' ? -value : value;
}

// Splits at LF, CR LF or a lone CR, without the line ends: "a\r\n\nb" gives "a", "" and "b". The
// views point into `text`, which must outlive them. A line end at the very end of the text adds no
// empty line after it.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.push_back(text.substr(start, i - start));
        // CR LF is one line end: the LF is stepped over with its CR.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Applies one known key; false when the value is refused (the default then stands).
bool Apply(TViewOptions& options, std::string_view key, std::string_view value)
{
    // A refused value puts the default back even when an earlier line of the same key was good:
    // rotation=90 followed by rotation=400 ends at 0.
    const TViewOptions defaults;
    if (key == "reticule") {
        const auto choice = WordValue(kReticleWords, value);
        options.reticle = choice.value_or(defaults.reticle);
        return choice.has_value();
    }
    if (key == "vue") {
        const auto choice = WordValue(kViewWords, value);
        options.view = choice.value_or(defaults.view);
        return choice.has_value();
    }
    if (key == "rotation") {
        // 0..359 as a save writes it, or -179..-1 as the view reads a turn back.
        const bool back = !value.empty() && value.front() == '-';
        // The minus is removed before WholeNumber, which takes digits only. So "-90" is read as
        // 90, passes the 1..179 test and is wrapped to 270, while "-0" and "-180" are refused.
        const auto degrees = WholeNumber(back ? value.substr(1) : value);
        const bool good =
            degrees && (back ? *degrees > 0 && *degrees < kDegreesPerTurn / 2 : *degrees < kDegreesPerTurn);
        options.rotationDegrees = good ? WrapDegrees(back ? -*degrees : *degrees) : defaults.rotationDegrees;
        return good;
    }
    if (key == "latitude") {
        // A French hand writes 48,85: one comma, and no point, is the decimal mark.
        std::string text(value);
        if (std::count(text.begin(), text.end(), ',') == 1 && text.find('.') == std::string::npos)
            text[text.find(',')] = '.';
        const std::optional<double> degrees = LatitudeOfText(text);
        options.latitudeDegrees = degrees ? degrees : defaults.latitudeDegrees;
        return degrees.has_value();
    }
    // nuit-eclat
    const auto percent = WholeNumber(value);
    // Only the listed steps are accepted, not the range between them: 70 passes, 60 is refused and
    // gives 100.
    const bool good = percent
                      && std::find(kNightBrightnessSteps.begin(), kNightBrightnessSteps.end(), *percent)
                             != kNightBrightnessSteps.end();
    options.nightBrightnessPercent = good ? *percent : defaults.nightBrightnessPercent;
    return good;
}

// Must list the same keys as Apply. Apply takes whatever it does not recognise for nuit-eclat, so
// a key added here alone would set the night brightness.
bool KnownKey(std::string_view key)
{
    return key == "reticule" || key == "vue" || key == "rotation" || key == "latitude" || key == "nuit-eclat";
}

// Keeps `refused` in step with the last line of each known key, and so is called for good values
// too. With rotation=400 then rotation=90 the entry is added, then erased; with two bad values the
// entry keeps its place and takes the second value.
void NoteRefused(TViewOptions& options, std::string_view key, std::string_view value, bool refused)
{
    auto& list = options.refused;
    const auto at = std::find_if(list.begin(), list.end(), [&](const auto& kv) { return kv.first == key; });
    if (refused && at == list.end())
        list.emplace_back(std::string(key), std::string(value));
    else if (refused)
        at->second = std::string(value);
    // `at` may no longer be valid after the emplace_back above; testing `refused` first keeps it
    // from being used then.
    if (!refused && at != list.end())
        list.erase(at); // a later line of the same key counts
}

// std::to_chars writes a point whatever the locale, and no padding zeros: 48.85 stays "48.85",
// where std::to_string would give six decimals.
std::string NumberText(double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string();
}

} // namespace

TViewOptions ParseViewOptions(std::string_view text)
{
    // Left in place, the mark would become part of the first line: a first key would pass for an
    // unknown one, and a first comment would no longer start with "#".
    if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark)
        text.remove_prefix(kUtf8Mark.size());
    TViewOptions options;
    // Where each unknown key sits in options.unknown: a file of many keys is read in
    // linear time.
    std::unordered_map<std::string_view, std::size_t> unknownAt;
    for (const std::string_view raw : Lines(text)) {
        // Measured before trimming, so blanks around the text count towards the bound. A line of
        // exactly the bound is still read.
        if (raw.size() > kMaxViewOptionsLineBytes) {
            options.cut = true; // a value cut short would be written back wrong: left out whole
            continue;
        }
        const std::string_view line = Trimmed(raw);
        if (line.empty() || line.front() == '#')
            continue;
        // Splits at the first "=", so a value may itself contain that sign: "a=b=c" is key "a"
        // with value "b=c".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue; // neither a choice nor a key we could write back
        const std::string_view key = Trimmed(line.substr(0, equals));
        const std::string_view value = Trimmed(line.substr(equals + 1));
        if (KnownKey(key)) {
            NoteRefused(options, key, value, !Apply(options, key, value));
            continue;
        }
        auto& unknown = options.unknown;
        // A repeated unknown key keeps the place of its first line and takes the last value. It is
        // looked up before the bound is tested, so a key already held can still be updated when
        // the list is full.
        if (const auto same = unknownAt.find(key); same != unknownAt.end()) {
            unknown[same->second].second = std::string(value);
        } else if (unknown.size() < kMaxUnknownViewOptions) {
            // The index is taken before the pair is appended, so it is the new pair's place. The
            // map's keys are views into `text`, which outlives the map.
            unknownAt.emplace(key, unknown.size());
            unknown.emplace_back(std::string(key), std::string(value));
        } else {
            options.cut = true;
        }
    }
    return options;
}

// Builds the file afresh from the options: the observer's own comment lines are not carried over,
// and a refused value is replaced by the default now held, or by no line at all for a latitude.
std::string ViewOptionsText(const TViewOptions& options)
{
    std::string text = "# quorvel : options du viseur polaire\n";
    text += "reticule=" + std::string(ValueWord(kReticleWords, options.reticle)) + '\n';
    text += "vue=" + std::string(ValueWord(kViewWords, options.view)) + '\n';
    text += "rotation=" + std::to_string(options.rotationDegrees) + '\n';
    if (options.latitudeDegrees)
        text += "latitude=" + NumberText(*options.latitudeDegrees) + '\n';
    text += "nuit-eclat=" + std::to_string(options.nightBrightnessPercent) + '\n';
    for (const auto& [key, value] : options.unknown)
        text += key + '=' + value + '\n';
    return text;
}

std::string RefusedOptionsText(const TViewOptions& options)
{
    if (options.refused.empty())
        return {};
    std::string values;
    for (const auto& [key, value] : options.refused)
        values += (values.empty() ? "" : ", ") + key + '=' + VisibleText(value, kQuotedCharacters);
    const bool one = options.refused.size() == 1;
    return "options_quorvel.txt : " + std::string(one ? "valeur refusée (" : "valeurs refusées (") + values + ") ; "
           + (one ? "valeur par défaut reprise" : "valeurs par défaut reprises");
}

TViewOptionsRead ReadViewOptions(const std::string& path)
{
    TViewOptionsRead read;
    if (!SettingsFileExists(path))
        return read;
    // Never blocks: a pipe put in the file's place after the look above is no file.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        read.failed = true;
        read.osError = errno;
        return read;
    }
    struct stat status { };
    // Checks the descriptor already opened, not the path, so the answer is about the very file
    // that will be read.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return read;
    }
    // One byte past the bound tells a file that goes beyond it.
    std::string text;
    // For a file of 100 bytes this makes room for 101, so that the end of the file is met without
    // growing the buffer.
    text.resize(
        std::min<std::size_t>(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)), kMaxViewOptionsBytes) + 1);
    std::size_t done = 0;
    while (done <= kMaxViewOptionsBytes) {
        // The size reported above may be too small if the file grows meanwhile, so a full buffer
        // is doubled, up to one byte past the bound. This also keeps the next request from being
        // for zero bytes, whose result of 0 would pass for the end of the file.
        if (done == text.size())
            text.resize(std::min(text.size() * 2, kMaxViewOptionsBytes + 1));
        // The `::` is needed because the local variable `read` hides the system call. A call may
        // return fewer bytes than asked, hence the loop.
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            read.failed = true;
            // errno is saved before close, which may change it.
            read.osError = errno;
            close(fd);
            return read;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    text.resize(done);
    bool cut = false;
    if (text.size() > kMaxViewOptionsBytes) {
        // The last line read is only the start of one: left out with the rest.
        const std::size_t end = text.find_last_of("\r\n", kMaxViewOptionsBytes - 1);
        text.resize(end == std::string::npos ? 0 : end + 1);
        cut = true;
    }
    read.options = ParseViewOptions(text);
    // Set after the parse, which replaces the whole of read.options; the parse may have set `cut`
    // for its own bounds, and either reason is enough.
    read.options.cut = read.options.cut || cut;
    return read;
}

// Drops `failed` and osError: a caller that will save from the result cannot tell an unreadable
// file from an absent one, and should use ReadViewOptions.
TViewOptions LoadViewOptions(const std::string& path)
{
    return ReadViewOptions(path).options;
}

TSaveOutcome SaveViewOptions(const std::string& path, const TViewOptions& options) noexcept
{
    // Building the text can allocate and throw, and an exception leaving a noexcept function would
    // end the program.
    try {
        return SaveTextAtomically(path, ViewOptionsText(options));
    } catch (...) {
        // Out of memory while building the text: the old file stays.
        TSaveOutcome outcome;
        outcome.ok = false;
        outcome.osError = ENOMEM;
        return outcome;
    }
}

TViewOptions WithChanges(TViewOptions options, const TViewOptionChanges& changes)
{
    if (changes.reticle)
        options.reticle = *changes.reticle;
    if (changes.view)
        options.view = *changes.view;
    if (changes.rotationDegrees)
        options.rotationDegrees = *changes.rotationDegrees;
    // The outer optional says whether the latitude was changed, the inner one holds the new value:
    // an outer value holding none clears the latitude, while an empty outer one leaves it alone.
    if (changes.latitudeDegrees)
        options.latitudeDegrees = *changes.latitudeDegrees;
    if (changes.nightBrightnessPercent)
        options.nightBrightnessPercent = *changes.nightBrightnessPercent;
    return options;
}

TSaveOutcome SaveViewOptionChanges(const std::string& path, const TViewOptionChanges& changes) noexcept
{
    TSaveOutcome outcome;
    try {
        // Copied inside the try because a string copy may throw too.
        outcome.path = path;
        const TViewOptionsRead read = ReadViewOptions(path);
        // A missing file is no failure: the changes are then laid over the defaults and saved.
        if (!read.failed)
            return SaveViewOptions(path, WithChanges(read.options, changes));
        outcome.ok = false;
        outcome.osError = read.osError;
        outcome.reason = std::string(kUnreadFileReason) + " (" + SaveFailureReason(read.osError) + ")";
    } catch (...) {
        // Out of memory while reading: the old file stays.
        outcome.ok = false;
        outcome.osError = ENOMEM;
        outcome.reason.clear();
    }
    return outcome;
}

std::string ViewOptionsReadLine(const std::string& program, const std::string& path, const TViewOptionsRead& read)
{
    const std::string start = program + " : options du viseur polaire ";
    // Tested before `cut`: after a failed read the options are mere defaults and say nothing of
    // the file.
    if (read.failed)
        return start + "non lues dans " + VisibleText(path) + " : " + SaveFailureReason(read.osError)
               + " ; le fichier est gardé tel quel, les choix de cette séance ne seront enregistrés "
                 "qu'une fois qu'il pourra être lu\n";
    if (read.options.cut)
        return start + "lues en partie dans " + VisibleText(path) + " : au-delà de "
               + std::to_string(kMaxViewOptionsBytes / 1024) + " Kio, de lignes de "
               + std::to_string(kMaxViewOptionsLineBytes) + " octets ou de " + std::to_string(kMaxUnknownViewOptions)
               + " clés inconnues, le reste est laissé de côté au prochain enregistrement\n";
    return {};
}

std::string ViewOptionsReadNote(const TViewOptionsRead& read)
{
    if (read.failed)
        return "options_quorvel.txt illisible (" + SaveFailureReason(read.osError)
               + ") : choix valables pour cette séance, fichier gardé tel quel";
    if (read.options.cut)
        return "options_quorvel.txt trop long : ce qui dépasse est laissé de côté";
    return {};
}

// Takes no decimal comma: "48,85" gives none here, and Apply changes the comma to a point before
// it calls.
std::optional<double> LatitudeOfText(std::string_view text)
{
    return UsableLatitude(DecimalNumber(text));
}

std::optional<double> LatitudeOfParts(std::string_view degreesText, std::string_view minutesText, bool south)
{
    const auto degrees = WholeNumber(Trimmed(degreesText));
    const auto minutes = WholeNumber(Trimmed(minutesText));
    if (!degrees || !minutes || *degrees > 89 || *minutes > 59)
        return std::nullopt;
    // 48 degrees 51 minutes gives 48 + 51 / 60.0 = 48.85, or -48.85 for south. The divisor is a
    // double, since an integer division would lose the minutes. The largest result, 89 degrees 59
    // minutes, stays below 90.
    const double value = *degrees + *minutes / 60.0;
    return south ? -value : value;
}

std::optional<TWarning> LatitudePartsWarning(std::string_view degreesText, std::string_view minutesText)
{
    const auto degrees = WholeNumber(Trimmed(degreesText));
    const auto minutes = WholeNumber(Trimmed(minutesText));
    std::string reason;
    // The two fields are judged apart, so 95 degrees and 75 minutes give both sentences, one per
    // line.
    if (degrees && *degrees > 89)
        reason = "« " + std::to_string(*degrees) + " » est hors de la plage : les degrés de latitude vont de 0 à 89.\n";
    if (minutes && *minutes > 59)
        reason +=
            "« " + std::to_string(*minutes) + " » est hors de la plage : les minutes de latitude vont de 0 à 59.\n";
    if (reason.empty())
        return std::nullopt;
    return TWarning{TWarningKind::Latitude, "latitude hors plage",
                    reason + "Le viseur garde la dernière latitude valable.", true, false};
}

// From 350, a step of 15 gives 365, wrapped to 5; from 10, a step of -15 gives -5, wrapped to 355.
int TurnedRotation(int rotationDegrees, int stepDegrees)
{
    return WrapDegrees(rotationDegrees + stepDegrees);
}
