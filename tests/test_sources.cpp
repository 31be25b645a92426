// Where the time and the place come from: the verdict on the computer's clock as a
// table of witnesses, and gpsd's JSON through a loopback server of the test's own.

#include "ClockVerdict.h"
#include "CoreApplication.h"
#include "Gpsd.h"
#include "KernelClock.h"
#include "LoopbackListener.h"
#include "TestPace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Shorthand for the limit on the kernel's maximum error. The limit is exclusive: the table below
// finds 15.999 s synchronised and the ceiling itself not, so Kernel(kCeiling) is how these tests
// write a clock that no time service keeps.
constexpr double kCeiling = kKernelErrorCeilingSeconds;
constexpr std::int64_t kSourcesDate = 1795824000; // 2026-11-28T00:00Z, the build of these sources
// Twelve days (1036800 s) after kSourcesDate. The gap matters: a GPS 600 s behind this instant
// still gives a date after the sources', while one 2945 days behind falls well before it. Moving
// either constant changes which rows count as evidence.
constexpr std::int64_t kNow = 1796860800;         // 2026-12-10T00:00Z

// A kernel that answered, with its two error bounds in seconds. The maximum error is the one the
// rows vary to move the verdict; the estimated one is quoted in the reason. A kernel that says
// nothing is written TKernelClockState{} instead.
TKernelClockState Kernel(double maximumError, double estimatedError = 0.001)
{
    return TKernelClockState{true, maximumError, estimatedError};
}

// What gpsd at localhost:2947 says: a status, and with Fix a fix `ahead` seconds from
// the computer.
TGpsdState Gps(TGpsdState::TStatus status, double ahead = 0)
{
    // The fix is filled in for the Fix status alone; with another status `ahead` is ignored and
    // the fix stays empty. The address is set whatever the status, because the reasons quote it
    // even when nobody answers.
    TGpsdState gps;
    gps.status = status;
    gps.address = "localhost:2947";
    if (status == TGpsdState::TStatus::Fix)
        gps.fix = TGpsFix{ahead, 48.85, 2.35};
    return gps;
}

TGpsdState GpsFix(double ahead)
{
    return Gps(TGpsdState::TStatus::Fix, ahead);
}

// The sentences of a text, each with its closing mark.
std::vector<std::string> Sentences(const std::string& text)
{
    std::vector<std::string> sentences;
    std::size_t start = 0;
    // A mark closes a sentence when a space or the end of the text follows it, so a point inside a
    // number or a host name does not cut. In "A. B?" the cuts come at i = 1 and i = 4, giving "A."
    // and "B?".
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((text[i] == '.' || text[i] == '?') && (i + 1 == text.size() || text[i + 1] == ' ')) {
            sentences.push_back(text.substr(start, i + 1 - start));
            // Skips the mark and the space after it. After a mark that ends the text this is size
            // + 1, one past the end, which is why the test below compares with < and not with !=.
            start = i + 2;
        }
    // A last sentence without a closing mark is kept too, so that its colons are still counted.
    if (start < text.size())
        sentences.push_back(text.substr(start));
    return sentences;
}

// Every text the verdict writes, as the window and the tool show it, reads as a
// French astronomer writes: whole sentences, at most one colon in each, no "0 s".
void ExpectWellWritten(const TClockJudgement& j)
{
    // Both forms open with a prefix that already holds a " : " ("horloge : ", "Heure fiable : ").
    // The first sentence of a reason therefore has no colon left to spend.
    for (const std::string& shown : {ClockLine(j), ClockTooltip(j)}) {
        EXPECT_EQ(shown.back(), '.') << shown;
        // The leading space keeps "10 s" from matching, and the comma after the zero keeps "0,012
        // s" from matching; what remains is a bare zero duration, for which the wording is "moins
        // d'une seconde".
        EXPECT_EQ(shown.find(" 0 s"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("  "), std::string::npos) << shown;
        for (const std::string& sentence : Sentences(shown)) {
            std::size_t colons = 0;
            // Counts colons with a space on both sides, the French punctuation. The one in
            // "localhost:2947" has none and is not counted.
            for (std::size_t at = sentence.find(" : "); at != std::string::npos; at = sentence.find(" : ", at + 1))
                ++colons;
            EXPECT_LE(colons, 1u) << sentence;
        }
    }
}

// Gives JudgeClock one set of witnesses a row and checks the verdict, its word, and both displayed
// forms. The system time comes from the row and not from the machine, so the result does not
// depend on the day the test runs.
TEST(ClockVerdict, ATableOfWitnesses)
{
    using G = TGpsdState::TStatus;
    // One row of the table. A null `reason` leaves the wording unchecked but not the verdict.
    // `kept` comes last with a default so that rows without an earlier measurement can leave it
    // out, and an empty `sources` means the build knew no date.
    struct Case {
        const char* what;
        TKernelClockState kernel;
        TGpsdState gps;
        std::int64_t system;
        std::optional<std::int64_t> sources;
        TClockVerdict verdict;
        const char* reason;
        std::optional<TKeptMeasurement> kept = {};
    };
    const auto U = TClockVerdict::Unverified;
    const auto R = TClockVerdict::Reliable;
    const auto W = TClockVerdict::Wrong;
    // The span after which the ten-bit week number of GPS starts again: 7168 days, a little under
    // 20 years. An offset of this size passes the twenty-year limit, so it is the sources' date
    // that has to reject it.
    const double kWeeks1024 = 1024 * 7 * 86400.0;
    // Read together, the rows fix an order of precedence. A clock before the sources' date is
    // wrong even when synchronised; then a synchronised kernel wins over a GPS an hour off; then a
    // believable fix decides, wrong from 60 s upwards; then a kept measurement; failing these,
    // unverified. A GPS date may precede the sources' by one day: from kNow, -1123200 s is
    // evidence and -1123201 s is not.
    const Case cases[] = {
        // The kernel.
        {"synchronised, no GPS", Kernel(0.5, 0.012), Gps(G::NoAnswer), kNow, kSourcesDate, R,
         "l'horloge de l'ordinateur est synchronisée par un service de temps (erreur estimée 0,012 s, au plus "
         "0,500 s)."},
        {"synchronised just below the ceiling", Kernel(15.999), Gps(G::NoAnswer), kNow, kSourcesDate, R, nullptr},
        {"at the ceiling: not synchronised", Kernel(kCeiling), Gps(G::NoAnswer), kNow, kSourcesDate, U,
         "l'horloge de l'ordinateur n'est synchronisée par aucun service de temps et aucun GPS ne répond (gpsd, "
         "localhost:2947). L'heure sidérale n'est juste que si l'horloge l'est."},
        {"kernel silent", TKernelClockState{}, Gps(G::NoAnswer), kNow, kSourcesDate, U,
         "le noyau ne dit pas si un service de temps synchronise l'horloge de l'ordinateur et aucun GPS ne répond "
         "(gpsd, localhost:2947). L'heure sidérale n'est juste que si l'horloge l'est."},
        {"a negative bound is no bound", Kernel(-1), Gps(G::NoAnswer), kNow, kSourcesDate, U,
         "le noyau donne pour l'horloge de l'ordinateur une erreur maximale invraisemblable et aucun GPS ne répond "
         "(gpsd, localhost:2947). L'heure sidérale n'est juste que si l'horloge l'est."},
        {"a bound that is not a number", Kernel(std::nan("")), Gps(G::NoAnswer), kNow, kSourcesDate, U, nullptr},
        {"a bound of minus infinity", Kernel(-HUGE_VAL), Gps(G::NoAnswer), kNow, kSourcesDate, U, nullptr},
        {"an infinite bound: said so", Kernel(HUGE_VAL), Gps(G::NoAnswer), kNow, kSourcesDate, U,
         "le noyau donne pour l'horloge de l'ordinateur une erreur maximale invraisemblable et aucun GPS ne répond "
         "(gpsd, localhost:2947). L'heure sidérale n'est juste que si l'horloge l'est."},
        {"synchronised, a GPS far off (cold start): still reliable", Kernel(0.5), GpsFix(3600), kNow, kSourcesDate, R,
         nullptr},
        // What gpsd says, told apart.
        {"gpsd turned off", Kernel(kCeiling), Gps(G::TurnedOff), kNow, kSourcesDate, U,
         "l'horloge de l'ordinateur n'est synchronisée par aucun service de temps et aucun GPS n'est consulté. "
         "L'heure sidérale n'est juste que si l'horloge l'est."},
        {"host unknown", Kernel(kCeiling), Gps(G::HostUnknown), kNow, kSourcesDate, U,
         "l'horloge de l'ordinateur n'est synchronisée par aucun service de temps et le nom d'hôte de gpsd est "
         "inconnu (gpsd, localhost:2947). L'heure sidérale n'est juste que si l'horloge l'est."},
        {"no fix", Kernel(kCeiling), Gps(G::NoFix), kNow, kSourcesDate, U,
         "l'horloge de l'ordinateur n'est synchronisée par aucun service de temps et le GPS n'a pas de position "
         "(gpsd, localhost:2947). L'heure sidérale n'est juste que si l'horloge l'est."},
        {"a fix without satellites", Kernel(kCeiling), Gps(G::NoSatellites), kNow, kSourcesDate, U,
         "l'horloge de l'ordinateur n'est synchronisée par aucun service de temps et le GPS donne une position "
         "sans voir de satellites (gpsd, localhost:2947). GPS sans satellites : simulé ? Il ne compte ni pour "
         "l'heure ni pour la position. L'heure sidérale n'est juste que si l'horloge l'est."},
        {"GPS agrees", Kernel(kCeiling), GpsFix(0.3), kNow, kSourcesDate, R,
         "d'après le GPS, l'horloge de l'ordinateur est à l'heure à moins d'une seconde près."},
        {"GPS 59.4 s ahead", Kernel(kCeiling), GpsFix(59.4), kNow, kSourcesDate, R,
         "d'après le GPS, l'horloge de l'ordinateur retarde de 59 s."},
        {"GPS 60 s ahead", Kernel(kCeiling), GpsFix(60), kNow, kSourcesDate, W,
         "d'après le GPS, l'horloge de l'ordinateur retarde de 1 min. L'heure sidérale et l'angle horaire "
         "retardent d'autant."},
        {"GPS 2 h 14 min ahead", Kernel(kCeiling), GpsFix(2 * 3600 + 14 * 60 + 10.0), kNow, kSourcesDate, W,
         "d'après le GPS, l'horloge de l'ordinateur retarde de 2 h 14 min. L'heure sidérale et l'angle horaire "
         "retardent d'autant."},
        {"GPS 10 min behind", Kernel(kCeiling), GpsFix(-600), kNow, kSourcesDate, W,
         "d'après le GPS, l'horloge de l'ordinateur avance de 10 min. L'heure sidérale et l'angle horaire "
         "avancent d'autant."},
        // A GPS date that cannot be.
        {"a receiver's week rollover, 2945 days back", Kernel(kCeiling), GpsFix(-2945 * 86400.0), kNow, kSourcesDate, U,
         "l'horloge de l'ordinateur n'est synchronisée par aucun service de temps et le GPS donne la date du "
         "17/11/2018, antérieure à ce programme (gpsd, localhost:2947). Date du GPS invraisemblable : elle ne "
         "compte pas. L'heure sidérale n'est juste que si l'horloge l'est."},
        {"1024 weeks back", Kernel(kCeiling), GpsFix(-kWeeks1024), kNow, kSourcesDate, U, nullptr},
        {"a GPS a day and a second before the sources' date", Kernel(kCeiling),
         GpsFix(static_cast<double>(kSourcesDate - kNow - 86400 - 1)), kNow, kSourcesDate, U, nullptr},
        {"a GPS a day before the sources' date: evidence", Kernel(kCeiling),
         GpsFix(static_cast<double>(kSourcesDate - kNow - 86400)), kNow, kSourcesDate, W, nullptr},
        // Built minutes after the last commit, a GPS ten minutes behind is no rollover.
        {"a GPS ten minutes before the sources' date, a clock just past it", Kernel(kCeiling), GpsFix(-600),
         kSourcesDate + 300, kSourcesDate, W, nullptr},
        {"1e300 s ahead", Kernel(kCeiling), GpsFix(1e300), kNow, kSourcesDate, U,
         "l'horloge de l'ordinateur n'est synchronisée par aucun service de temps et le GPS donne une heure à plus "
         "de 20 ans de celle de l'ordinateur (gpsd, localhost:2947). Date du GPS invraisemblable : elle ne compte "
         "pas. L'heure sidérale n'est juste que si l'horloge l'est."},
        {"1e300 s behind", Kernel(kCeiling), GpsFix(-1e300), kNow, kSourcesDate, U, nullptr},
        {"infinitely ahead", Kernel(kCeiling), GpsFix(HUGE_VAL), kNow, kSourcesDate, U, nullptr},
        {"not a number", Kernel(kCeiling), GpsFix(std::nan("")), kNow, kSourcesDate, U, nullptr},
        {"just over 20 years ahead", Kernel(kCeiling), GpsFix(kBelievableGpsOffsetSeconds + 1), kNow, kSourcesDate, U,
         nullptr},
        {"19 years ahead: evidence", Kernel(kCeiling), GpsFix(19 * 365.25 * 86400), kNow, kSourcesDate, W, nullptr},
        // A measurement kept after the GPS went.
        {"kept: gpsd gone", Kernel(kCeiling), Gps(G::NoAnswer), kNow, kSourcesDate, W,
         "d'après le GPS (mesuré il y a 12 min), l'horloge de l'ordinateur retarde de 10 min. L'heure sidérale et "
         "l'angle horaire retardent d'autant. Depuis, aucun GPS ne répond (gpsd, localhost:2947).",
         TKeptMeasurement{600, 720}},
        {"kept: the satellites lost", Kernel(kCeiling), Gps(G::NoSatellites), kNow, kSourcesDate, W,
         "d'après le GPS (mesuré il y a 1 h 5 min), l'horloge de l'ordinateur avance de 2 j 3 h. L'heure sidérale "
         "et l'angle horaire avancent d'autant. Depuis, le GPS donne une position sans voir de satellites (gpsd, "
         "localhost:2947). GPS sans satellites : simulé ? Il ne compte ni pour l'heure ni pour la position.",
         TKeptMeasurement{-(2 * 86400 + 3 * 3600 + 20.0), 3900}},
        {"kept, but synchronised since", Kernel(0.5), Gps(G::NoAnswer), kNow, kSourcesDate, R, nullptr,
         TKeptMeasurement{600, 720}},
        {"kept, but a newer measurement agrees", Kernel(kCeiling), GpsFix(0.2), kNow, kSourcesDate, R, nullptr,
         TKeptMeasurement{600, 720}},
        // The sources' date.
        {"a clock before the sources' date", Kernel(kCeiling), Gps(G::NoAnswer), 86400 * 3, kSourcesDate, W,
         "l'horloge de l'ordinateur indique une date antérieure au 28/11/2026, date de ce programme. Elle n'a pas "
         "été mise à l'heure, et l'heure sidérale et l'angle horaire sont faux d'autant."},
        {"before the sources' date, even synchronised", Kernel(0.1), Gps(G::NoAnswer), kSourcesDate - 1, kSourcesDate,
         W, nullptr},
        {"on the sources' date", Kernel(kCeiling), Gps(G::NoAnswer), kSourcesDate, kSourcesDate, U, nullptr},
        {"no sources' date known: no such check", Kernel(kCeiling), Gps(G::NoAnswer), 0, {}, U, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh for each row, so no measurement leaks from one row into the next. Memory between
        // judgements belongs to TClockEvidence, tested further down.
        TClockWitnesses w;
        w.kernel = c.kernel;
        w.gps = c.gps;
        w.kept = c.kept;
        w.systemSeconds = c.system;
        w.sourcesDateSeconds = c.sources;
        const TClockJudgement j = JudgeClock(w);
        EXPECT_EQ(j.verdict, c.verdict);
        EXPECT_EQ(j.word, c.verdict == R ? "fiable" : c.verdict == W ? "fausse" : "non vérifiée");
        // Comparing a std::string with a null pointer is undefined behaviour, so rows without a
        // reason must skip the comparison.
        if (c.reason) {
            EXPECT_EQ(j.reason, c.reason);
        }
        // The two forms are rebuilt from the word and the reason, which ties the line and the
        // tooltip to the same judgement: neither may add or drop anything, even on rows whose
        // reason is not spelled out.
        EXPECT_EQ(ClockLine(j), "horloge : " + j.word + " — " + j.reason);
        EXPECT_EQ(ClockTooltip(j), "Heure " + j.word + " : " + j.reason);
        ExpectWellWritten(j);
    }
}

// Pins the wording of durations, which the reasons above embed, and the numbers that stand for the
// three verdicts.
TEST(ClockVerdict, DurationsAndExitStatuses)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // The sign is dropped, and at most two neighbouring units are shown. Seconds are rounded
    // (-45.6 gives "46 s"), but smaller units left over are cut: 8049 s is 2 h 14 min 9 s and
    // loses its 9 s, and 86399 s stays "23 h 59 min" instead of becoming a day. Infinite and
    // undefined values get the same text as huge ones.
    const Case cases[] = {{0, "moins d'une seconde"},
                          {0.4, "moins d'une seconde"},
                          {45, "45 s"},
                          {-45.6, "46 s"},
                          {60, "1 min"},
                          {603, "10 min 3 s"},
                          {600, "10 min"},
                          {3600, "1 h"},
                          {8049, "2 h 14 min"},
                          {86399, "23 h 59 min"},
                          {86400, "1 j"},
                          {3 * 86400 + 4 * 3600 + 59 * 60, "3 j 4 h"},
                          {2945 * 86400.0, "2945 j"},
                          {1e300, "plus d'un million d'années"},
                          {-1e300, "plus d'un million d'années"},
                          {HUGE_VAL, "plus d'un million d'années"},
                          {std::nan(""), "plus d'un million d'années"}};
    for (const Case& c : cases)
        EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
    // A shell takes 0 for success, so a reliable clock is the one verdict that counts as success;
    // the two others stay distinct from each other.
    EXPECT_EQ(ClockExitStatus(TClockVerdict::Reliable), 0);
    EXPECT_EQ(ClockExitStatus(TClockVerdict::Unverified), 3);
    EXPECT_EQ(ClockExitStatus(TClockVerdict::Wrong), 4);
}

// The gatherer remembers a GPS that found the clock wrong, through clocks the test
// steps: the system clock (which anyone may set) and the boot clock (which nobody
// does).
TEST(ClockEvidence, AnAlarmStaysUntilSomethingEndsIt)
{
    using G = TGpsdState::TStatus;
    // This and `clocks` are captured by reference below, so assigning to them changes what the
    // gatherer reads at its next judgement. They are declared before `evidence` and so outlive it.
    TKernelClockState kernel = Kernel(kCeiling);
    TSystemClocks clocks{kNow * 1000, 5'000'000};
    TClockEvidence evidence(TClockSources{[&] { return kernel; }, [&] { return clocks; }, kSourcesDate});
    // Ordinary time passing: both clocks advance together, which ages a kept measurement without
    // touching its value.
    const auto pass = [&clocks](std::int64_t seconds) {
        clocks.realtimeMs += seconds * 1000;
        clocks.boottimeMs += seconds * 1000;
    };
    // Somebody setting the clock: the system time moves while the boot clock does not. That
    // difference is what gives a step away.
    const auto step = [&clocks](std::int64_t milliseconds) { clocks.realtimeMs += milliseconds; };
    // One event and the judgement expected after it. `before` alters the clocks or the kernel,
    // then `gps` is handed to the gatherer.
    struct Step {
        const char* what;
        std::function<void()> before;
        TGpsdState gps;
        TClockVerdict verdict;
        const char* reasonStart; // nullptr: not checked
    };
    const auto W = TClockVerdict::Wrong;
    const auto U = TClockVerdict::Unverified;
    const auto R = TClockVerdict::Reliable;
    // A sequence, not a table: each step inherits what the ones before left in the gatherer. The
    // ages add up, 720 s giving "12 min" and 60 s more "13 min", so inserting or moving a step
    // changes the texts expected later. Setting the clock 600 s forward must drop the alarm, since
    // the kept 10 min no longer describes it.
    const std::vector<Step> steps = {
        {"a GPS 10 min ahead", [] {}, GpsFix(600), W, "d'après le GPS, l'horloge de l'ordinateur retarde de 10 min."},
        {"gpsd stops 12 min later", [&] { pass(720); }, Gps(G::NoAnswer), W,
         "d'après le GPS (mesuré il y a 12 min), l'horloge de l'ordinateur retarde de 10 min."},
        {"the fix lost a minute later", [&] { pass(60); }, Gps(G::NoFix), W,
         "d'après le GPS (mesuré il y a 13 min), l'horloge de l'ordinateur retarde de 10 min."},
        {"a leap second is no step", [&] { step(-1000); }, Gps(G::NoAnswer), W, nullptr},
        {"the clock stepped: nothing left", [&] { step(600'000); }, Gps(G::NoAnswer), U, nullptr},
        {"measured wrong again", [] {}, GpsFix(-7200), W, nullptr},
        {"a newer measurement that agrees", [&] { pass(30); }, GpsFix(0.1), R, nullptr},
        {"then gpsd stops: no alarm kept", [&] { pass(30); }, Gps(G::NoAnswer), U, nullptr},
        {"measured wrong", [] {}, GpsFix(600), W, nullptr},
        {"a simulated GPS measures nothing", [&] { pass(5); }, Gps(G::NoSatellites), W,
         "d'après le GPS (mesuré il y a 5 s)"},
        {"an unbelievable date measures nothing", [&] { pass(5); }, GpsFix(-2945 * 86400.0), W,
         "d'après le GPS (mesuré il y a 10 s)"},
        {"a time service takes the clock", [&] { kernel = Kernel(0.2); }, Gps(G::NoAnswer), R, nullptr},
        {"and lets it go: the old alarm is gone", [&] { kernel = Kernel(kCeiling); }, Gps(G::NoAnswer), U, nullptr},
        {"under the threshold: nothing to keep", [] {}, GpsFix(45), R, nullptr},
        {"gone", [&] { pass(60); }, Gps(G::TurnedOff), U, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.before();
        // The same `evidence` object serves the whole sequence; a new one here would forget the
        // alarm and leave the steps that expect a kept measurement unverified.
        const TClockJudgement j = evidence.Judge(s.gps);
        EXPECT_EQ(j.verdict, s.verdict) << j.reason;
        if (s.reasonStart) {
            // rfind from position 0 can match at the very start and nowhere else, so this is a
            // "starts with" test. The end is left free because the reason goes on with what has
            // happened since the measurement.
            EXPECT_EQ(j.reason.rfind(s.reasonStart, 0), 0u) << j.reason;
        }
    }
}

// Asks the real machine, so it checks what should hold on any of them: an answer, and a bound that
// is not negative. Whether a time service is running is not asserted, as it varies from one
// computer to the next.
TEST(KernelClock, TheSystemClockAndTheKernelAnswer)
{
    const TKernelClockState kernel = ReadKernelClock();
    EXPECT_TRUE(kernel.known);
    EXPECT_GE(kernel.maximumErrorSeconds, 0);
    // The two clocks are read one after the other, hence a tolerance, here of one second.
    EXPECT_NEAR(SystemClockMilliseconds(), QDateTime::currentMSecsSinceEpoch(), 1000);
    // The build knew the date of its sources (the last commit's, here), not later than now.
    ASSERT_TRUE(SourcesDateSeconds());
    // Dereferencing is allowed because the ASSERT just above leaves the test when the date is
    // absent.
    EXPECT_LE(*SourcesDateSeconds(), QDateTime::currentSecsSinceEpoch());
}

TEST(Gpsd, Addresses)
{
    struct Case {
        const char* text;
        const char* host; // nullptr: refused
        int port;
    };
    // The accepted form is host, colon, port from 1 to 65535. An IPv6 address must stand in
    // brackets, since in "::1:2947" nothing tells the port from the address; the brackets are then
    // removed from the host. "aucun" is refused here, so the words that turn gpsd off have to be
    // looked for separately, with GpsdTurnedOff.
    const Case cases[] = {
        {"localhost:2947", "localhost", 2947},
        {"192.168.1.20:2947", "192.168.1.20", 2947},
        {"[::1]:2947", "::1", 2947},
        {"pi.local:1", "pi.local", 1},
        {"pi:65535", "pi", 65535},
        {"pi:65536", nullptr, 0},
        {"pi:0", nullptr, 0},
        {"pi", nullptr, 0},
        {":2947", nullptr, 0},
        {"pi:", nullptr, 0},
        {"pi:29a7", nullptr, 0},
        {"::1:2947", nullptr, 0},
        {"[]:2947", nullptr, 0},
        {"p i:2947", nullptr, 0},
        {"pi:-1", nullptr, 0},
        {"aucun", nullptr, 0},
    };
    for (const Case& c : cases) {
        const std::optional<TGpsdAddress> address = ParseGpsdAddress(c.text);
        // An ASSERT, not an EXPECT: a wrongly accepted row would go on to compare its host with a
        // null pointer.
        ASSERT_EQ(address.has_value(), c.host != nullptr) << c.text;
        if (address) {
            EXPECT_EQ(address->host.toStdString(), c.host) << c.text;
            EXPECT_EQ(address->port, c.port) << c.text;
            // The way back must give the original text, so "[::1]:2947" has to recover the
            // brackets that parsing took off.
            EXPECT_EQ(GpsdAddressText(*address), c.text);
        }
    }
    EXPECT_TRUE(GpsdTurnedOff("aucun"));
    EXPECT_TRUE(GpsdTurnedOff("none"));
    // The words are compared exactly, capitals included.
    EXPECT_FALSE(GpsdTurnedOff("Aucun"));
    EXPECT_FALSE(GpsdTurnedOff("localhost:2947"));
}

TEST(Gpsd, WhatALineTells)
{
    using K = TGpsdReport::TKind;
    // Half a second past midnight on purpose: a TPV is measured against the moment its line was
    // received, so a report stamped 00:00:00 gives -0.5 s and one stamped 00:10:00 gives 599.5 s.
    constexpr std::int64_t kReceived = 1796860800500; // 2026-12-10T00:00:00.500Z
    struct Case {
        const char* line;
        K kind;
        double ahead;
        std::optional<double> lat, lon;
    };
    // A TPV outside the valid range loses its coordinate but keeps its time, each coordinate on
    // its own: latitude -90 is dropped while longitude 180 stays. TOFF and PPS bring their own
    // clock reading and ignore the reception time: 1796861400 - 1796860800.25 = 599.75. One
    // lacking a field, or a line that is not a JSON object, is Other and not an error.
    const Case cases[] = {
        {R"({"class":"TPV","mode":3,"time":"2026-12-10T00:10:00.000Z","lat":48.85,"lon":2.35})", K::Fix, 599.5, 48.85,
         2.35},
        {R"({"class":"TPV","mode":2,"time":"2026-12-10T00:00:00.000Z","lat":-33.87,"lon":151.2})", K::Fix, -0.5, -33.87,
         151.2},
        {R"({"class":"TPV","mode":2,"time":"2026-12-10T00:00:00Z"})", K::Fix, -0.5, {}, {}},
        {R"({"class":"TPV","mode":3,"time":"2026-12-10T00:00:00.000Z","lat":91,"lon":200})", K::Fix, -0.5, {}, {}},
        // At a pole the hour angle means nothing: a latitude of exactly 90 is no place
        // for the sky, as --latitude=90 is not.
        {R"({"class":"TPV","mode":3,"time":"2026-12-10T00:00:00.000Z","lat":-90,"lon":180})", K::Fix, -0.5, {}, 180},
        {R"({"class":"TPV","mode":3,"time":"2026-12-10T00:00:00.000Z","lat":89.99,"lon":-180})", K::Fix, -0.5, 89.99,
         -180},
        {R"({"class":"TPV","mode":1,"time":"2026-12-10T00:00:00.000Z"})", K::NoFix, 0, {}, {}},
        {R"({"class":"TPV","mode":0})", K::NoFix, 0, {}, {}},
        {R"({"class":"TPV","mode":3,"time":"hier"})", K::NoFix, 0, {}, {}},
        {R"({"class":"TOFF","real_sec":1796861400,"real_nsec":0,"clock_sec":1796860800,"clock_nsec":250000000})",
         K::TimeOffset,
         599.75,
         {},
         {}},
        {R"({"class":"TOFF","real_sec":1796861400})", K::Other, 0, {}, {}},
        {R"({"class":"PPS","real_sec":1796860800,"real_nsec":0,"clock_sec":1796860799,"clock_nsec":999000000})",
         K::Pulse,
         0.001,
         {},
         {}},
        {R"({"class":"SKY","satellites":[]})", K::Sky, 0, {}, {}},
        {R"({"class":"SKY","hdop":1.2})", K::Other, 0, {}, {}}, // no list: says nothing of them
        {R"({"class":"VERSION","release":"3.25"})", K::Other, 0, {}, {}},
        {"garbage\x01\xff", K::Other, 0, {}, {}},
        {"[1,2]", K::Other, 0, {}, {}},
        {"", K::Other, 0, {}, {}},
    };
    for (const Case& c : cases) {
        const TGpsdReport r = ParseGpsdLine(QByteArray(c.line), kReceived);
        EXPECT_EQ(r.kind, c.kind) << c.line;
        // The other kinds carry no offset, so it is not looked at for them.
        if (c.kind == K::Fix || c.kind == K::TimeOffset || c.kind == K::Pulse) {
            // Near 1.8 billion seconds a double advances by steps of about 2.4e-7, so an exact
            // comparison of such differences would be too strict.
            EXPECT_NEAR(r.gpsAheadSeconds, c.ahead, 1e-6) << c.line;
        }
        // Checked for each kind, so a report without a usable place must leave both coordinates
        // empty and not at zero, which is a real place.
        EXPECT_EQ(r.latitudeDegrees, c.lat) << c.line;
        EXPECT_EQ(r.longitudeDegrees, c.lon) << c.line;
    }
}

// A SKY report of `used` satellites in use, each heard with signal `ss`, and one
// more heard but not used.
QByteArray Sky(int used, double ss = 40)
{
    // Builds the list as text. The satellites in use each end with a comma and the unused one
    // closes the list, so the JSON stays well formed even with `used` at 0.
    QString list;
    for (int i = 0; i < used; ++i)
        list += QStringLiteral(R"({"PRN":%1,"el":40,"az":%2,"ss":%3,"used":true},)").arg(i + 1).arg(i * 40).arg(ss);
    // Makes the list one longer than `used`: Sky(3) names four satellites and must still fail,
    // which proves that the reader counts those in use and not those listed.
    list += QStringLiteral(R"({"PRN":30,"el":10,"az":300,"ss":20,"used":false})");
    return QStringLiteral(R"({"class":"SKY","device":"/dev/pts/1","satellites":[%1]})").arg(list).toUtf8();
}

// gpsd's lines in a row, read at the given instants of a monotonic clock: what the
// reader makes of the receiver, for the time and the place.
TEST(Gpsd, OnlyAReceiverThatSeesTheSkyGivesAFix)
{
    using G = TGpsdState::TStatus;
    // The same reception time goes with each line, so the TPV's offset stays at 599.5 s while
    // `atMs` alone makes the reports grow old.
    constexpr std::int64_t kReceived = 1796860800500; // 2026-12-10T00:00:00.500Z
    // The three reports carry different offsets, 599.5 s here, 600 s for the TOFF and 3600 s for
    // the PPS, so the number found in the fix tells which of them it was taken from.
    const QByteArray tpv = R"({"class":"TPV","mode":3,"time":"2026-12-10T00:10:00.000Z","lat":48.85,"lon":2.35})";
    const QByteArray toff = R"({"class":"TOFF","real_sec":1796861400,"real_nsec":0,"clock_sec":1796860800,)"
                            R"("clock_nsec":0})";
    const QByteArray pps = R"({"class":"PPS","real_sec":1796864400,"real_nsec":0,"clock_sec":1796860800,)"
                           R"("clock_nsec":0})";
    struct Line {
        QByteArray text;
        std::int64_t atMs;
    };
    struct Case {
        const char* what;
        std::vector<Line> lines;
        G status;
        std::optional<double> ahead; // the fix's, when there is one
    };
    // A sky vouches for a fix with at least four satellites both used and heard, and for 10 s
    // inclusive: 10000 ms passes, 10001 does not. A newer sky replaces the older one, for the
    // worse too. A pulse vouches without a sky, but once stale it loses its offset as well: with a
    // fresh sky the fix goes back to the TPV's 599.5 s, not 3600.
    const Case cases[] = {
        {"nothing said", {}, G::NoAnswer, {}},
        {"gpsd's greeting", {{R"({"class":"VERSION","release":"3.22"})", 0}}, G::NoFix, {}},
        {"a fix alone: simulated?", {{tpv, 0}}, G::NoSatellites, {}},
        {"a fix and an empty sky", {{Sky(0), 0}, {tpv, 100}}, G::NoSatellites, {}},
        {"four satellites, then the fix", {{Sky(4), 0}, {tpv, 100}}, G::Fix, 599.5},
        {"three satellites are not enough", {{Sky(3), 0}, {tpv, 100}}, G::NoSatellites, {}},
        {"used but not heard", {{Sky(8, 0), 0}, {tpv, 100}}, G::NoSatellites, {}},
        {"the sky 10 s ago", {{Sky(8), 0}, {tpv, 10000}}, G::Fix, 599.5},
        {"the sky 10.001 s ago", {{Sky(8), 0}, {tpv, 10001}}, G::NoSatellites, {}},
        {"a newer sky with too few", {{Sky(8), 0}, {Sky(2), 500}, {tpv, 1000}}, G::NoSatellites, {}},
        {"the satellites lost after a fix: neither time nor place",
         {{Sky(8), 0}, {tpv, 100}, {tpv, 10100}},
         G::NoSatellites,
         {}},
        {"a sky without its list changes nothing",
         {{Sky(8), 0}, {R"({"class":"SKY","hdop":1.1})", 500}, {tpv, 900}},
         G::Fix,
         599.5},
        {"a pulse vouches, and measures", {{pps, 0}, {tpv, 500}}, G::Fix, 3600},
        {"a pulse 11 s old", {{pps, 0}, {tpv, 11000}}, G::NoSatellites, {}},
        {"a pulse gone stale yields to the sky's fix", {{pps, 0}, {Sky(5), 10500}, {tpv, 11000}}, G::Fix, 599.5},
        {"TOFF measures better than the TPV", {{Sky(5), 0}, {toff, 50}, {tpv, 100}}, G::Fix, 600},
        {"the fix lost", {{Sky(5), 0}, {tpv, 100}, {R"({"class":"TPV","mode":1})", 200}}, G::NoFix, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new reader for each case, because it remembers the last sky, pulse and fix.
        TGpsdReader reader;
        for (const Line& line : c.lines)
            reader.Take(line.text, kReceived, line.atMs);
        EXPECT_EQ(reader.Status(), c.status);
        // Stops the test on a mismatch, as the lines below dereference the fix. Its presence must
        // agree with the status: no other status than Fix comes with one.
        ASSERT_EQ(reader.Fix().has_value(), c.ahead.has_value());
        if (c.ahead) {
            EXPECT_NEAR(reader.Fix()->gpsAheadSeconds, *c.ahead, 1e-6);
            EXPECT_EQ(reader.Fix()->latitudeDegrees, 48.85);
        }
    }
}

// gpsd's lines as canned text, judged by the gatherer: a pulse counts, an offset
// that is no number or beyond 20 years never condemns the clock.
TEST(Gpsd, CannedReportsJudged)
{
    // Runs the path from raw lines to the verdict: reader, state, then gatherer.
    struct Case {
        const char* what;
        QByteArray offsetLine; // a TOFF or PPS, before a SKY and a TPV
        TClockVerdict verdict;
        const char* says;
    };
    // Takes the seconds as text, so that values such as 1e300 reach the JSON parser exactly as
    // written.
    const auto Offset = [](const char* kind, const char* real, const char* clock) {
        return QStringLiteral(R"({"class":"%1","real_sec":%2,"real_nsec":0,"clock_sec":%3,"clock_nsec":0})")
            .arg(QLatin1String(kind), QLatin1String(real), QLatin1String(clock))
            .toUtf8();
    };
    // The first row is 1796861400 - 1796860800 = 600 s. In the row with 1e308 and -1e308 both
    // numbers are finite, but their difference overflows to infinity. The last row gives 788918400
    // s, 9131 days or 25 years, past the twenty-year limit.
    const Case cases[] = {
        {"TOFF 10 min ahead", Offset("TOFF", "1796861400", "1796860800"), TClockVerdict::Wrong, "retarde de 10 min."},
        {"PPS 10 min behind", Offset("PPS", "1796860200", "1796860800"), TClockVerdict::Wrong, "avance de 10 min."},
        {"TOFF 1e300 s ahead", Offset("TOFF", "1e300", "1796860800"), TClockVerdict::Unverified,
         "Date du GPS invraisemblable"},
        {"TOFF 1e300 s behind", Offset("TOFF", "-1e300", "1796860800"), TClockVerdict::Unverified,
         "Date du GPS invraisemblable"},
        {"TOFF infinitely ahead", Offset("TOFF", "1e308", "-1e308"), TClockVerdict::Unverified,
         "Date du GPS invraisemblable"},
        {"TOFF 25 years ahead", Offset("TOFF", "2585779200", "1796860800"), TClockVerdict::Unverified,
         "Date du GPS invraisemblable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGpsdReader reader;
        constexpr std::int64_t kReceivedMs = kNow * 1000;
        // The TPV's own time is exactly kNow, an offset of zero. Were the first line ignored, the
        // GPS would agree with the clock and the verdict would be Reliable, which no row expects.
        // The sky comes before the TPV because it has to vouch for it.
        for (const QByteArray& line :
             {c.offsetLine, Sky(6), QByteArray(R"({"class":"TPV","mode":3,"time":"2026-12-10T00:00:00.000Z"})")})
            reader.Take(line, kReceivedMs, 0);
        TGpsdState gps;
        gps.status = reader.Status();
        gps.fix = reader.Fix();
        gps.address = "localhost:2947";
        // The kernel is left unsynchronised so that the GPS decides; a synchronised one would make
        // the rows reliable whatever the offset.
        TClockEvidence evidence(TClockSources{[] { return Kernel(kCeiling); },
                                              [] {
                                                  return TSystemClocks{kNow * 1000, 1000};
                                              },
                                              kSourcesDate});
        const TClockJudgement j = evidence.Judge(gps);
        EXPECT_EQ(j.verdict, c.verdict) << j.reason;
        EXPECT_NE(j.reason.find(c.says), std::string::npos) << j.reason;
    }
}

// ---------------------------------------------------------------- a loopback gpsd

class GpsdClientTest : public ::testing::Test {
protected:
    // Qt's sockets and timers work through an event loop, which needs an application object before
    // the first of them is used.
    static void SetUpTestSuite() { StartCoreApplication(); }

    void SetUp() override
    {
        // No port is given, so the system picks a free one and Address() reads it back. Tests
        // running side by side cannot then collide on a fixed port.
        ASSERT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // Keeps the latest connection. The socket belongs to the server, so the raw pointer
            // must not be deleted here.
            peer_ = server_.nextPendingConnection();
            // Appends, as TCP may deliver the request in several pieces.
            QObject::connect(peer_, &QTcpSocket::readyRead, [this] { asked_ += peer_->readAll(); });
        });
    }

    TGpsdAddress Address() const { return TGpsdAddress{QStringLiteral("127.0.0.1"), server_.serverPort()}; }

    // Turns the event loop while it waits: client and server_ share this thread, so a plain sleep
    // would stop both. The last call to done() counts a condition met during the final turn. With
    // a condition that is never true it serves to run the loop for a fixed time.
    static bool WaitUntil(const std::function<bool()>& done, int milliseconds = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    static QByteArray Tpv(double aheadSeconds, double lat, double lon)
    {
        // Stamped when called, not when sent, so the offset the client measures falls short of
        // `aheadSeconds` by the delay between the two. Tests that read it back from a TPV allow a
        // second.
        const QDateTime time = QDateTime::currentDateTimeUtc().addMSecs(static_cast<qint64>(aheadSeconds * 1000));
        return QStringLiteral(R"({"class":"TPV","mode":3,"time":"%1","lat":%2,"lon":%3})")
                   .arg(time.toString(Qt::ISODateWithMs))
                   .arg(lat)
                   .arg(lon)
                   .toUtf8()
               + "\n";
    }

    QTcpServer server_;
    // Null until a client has connected and the event loop has turned, so tests wait for traffic
    // before writing to it.
    QTcpSocket* peer_ = nullptr;
    QByteArray asked_;
};

TEST_F(GpsdClientTest, WatchesThenTakesTheFixAndForgetsItWhenGpsdGoes)
{
    using G = TGpsdState::TStatus;
    TGpsdClient client;
    // Created before an address is given, so that no signal can be missed.
    QSignalSpy changed(&client, &TGpsdClient::FixChanged);
    EXPECT_EQ(client.State().status, G::TurnedOff);
    client.SetAddress(Address());
    // Read before the event loop has turned: from the moment it has an address, the client reports
    // no answer and no longer TurnedOff.
    EXPECT_EQ(client.State().status, G::NoAnswer);
    EXPECT_EQ(client.State().address, GpsdAddressText(Address()));
    // The newline ends the request; comparing earlier could meet half of it.
    ASSERT_TRUE(WaitUntil([&] { return asked_.contains('\n'); }));
    EXPECT_EQ(asked_, QByteArray("?WATCH={\"enable\":true,\"json\":true}\n"));

    // What gpsd says first, garbage, a TPV without a fix: no fix.
    peer_->write(R"({"class":"VERSION","release":"3.25","proto_major":3})"
                 "\n"
                 "\x01\x02 not json\n"
                 R"({"class":"TPV","mode":1})"
                 "\n");
    ASSERT_TRUE(WaitUntil([&] { return client.State().status == G::NoFix; }));
    EXPECT_FALSE(client.Fix());

    // A fix, but no satellites to vouch for it: neither time nor place.
    peer_->write(Tpv(600, 48.85, 2.35));
    ASSERT_TRUE(WaitUntil([&] { return client.State().status == G::NoSatellites; }));
    EXPECT_FALSE(client.Fix());

    // The sky is written first, since a fix is weighed against the satellites already reported.
    // Sky() has no line end of its own, unlike Tpv().
    peer_->write(Sky(7) + "\n" + Tpv(600, 48.85, 2.35));
    ASSERT_TRUE(WaitUntil([&] { return client.Fix().has_value(); }));
    EXPECT_EQ(client.State().status, G::Fix);
    EXPECT_NEAR(client.Fix()->gpsAheadSeconds, 600, 1.0);
    EXPECT_EQ(client.Fix()->latitudeDegrees, 48.85);
    EXPECT_EQ(client.Fix()->longitudeDegrees, 2.35);
    // The window hears of it within the quiet time of the signals.
    EXPECT_TRUE(WaitUntil([&] { return changed.count() >= 1; }, 2 * TGpsdClient::kQuietMilliseconds));

    // A TOFF pairs the GPS second with the system clock: the better measure.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The offsets disagree on purpose, 7200 s in the TOFF and 600 s in the TPV sent after it. The
    // fix must take its time from the first although the second is the newer line.
    peer_->write(QStringLiteral(R"({"class":"TOFF","real_sec":%1,"real_nsec":0,"clock_sec":%2,"clock_nsec":0})")
                     .arg(now + 7200)
                     .arg(now)
                     .toUtf8()
                 + "\n" + Tpv(600, 48.85, 2.35));
    // Fix() is tested before it is dereferenced. The tolerance can be tiny because the TOFF holds
    // both ends of the measure, so transit time plays no part.
    ASSERT_TRUE(WaitUntil([&] { return client.Fix() && std::abs(client.Fix()->gpsAheadSeconds - 7200) < 1e-6; }));

    // A fix lost, then found again.
    peer_->write(R"({"class":"TPV","mode":1})"
                 "\n");
    ASSERT_TRUE(WaitUntil([&] { return !client.Fix(); }));
    EXPECT_EQ(client.State().status, G::NoFix);
    // No new sky is sent: the seven satellites reported earlier are still recent enough to vouch
    // for this fix.
    peer_->write(Tpv(0, 48.85, 2.35));
    ASSERT_TRUE(WaitUntil([&] { return client.Fix().has_value(); }));

    // gpsd closes the connection: the fix goes, a retry waits 30 s.
    peer_->disconnectFromHost();
    ASSERT_TRUE(WaitUntil([&] { return !client.Fix(); }));
    EXPECT_EQ(client.State().status, G::NoAnswer);
    // The window heard of the loss at once: a connection's end is no flood.
    EXPECT_GE(changed.count(), 2);
    EXPECT_FALSE(client.Fix());

    // Turned off: said so.
    client.SetAddress(std::nullopt);
    EXPECT_EQ(client.State().status, G::TurnedOff);
    EXPECT_EQ(client.State().address, "");
}

// The names under .invalid answer through SlowLookup.cpp: "unknown", at once or after
// 20 s (".lent.invalid"), whatever the machine's network.
TEST_F(GpsdClientTest, AHostThatDoesNotResolveIsToldApart)
{
    const TGpsdAddress unknown{QStringLiteral("gps.invalid"), 2947};
    TGpsdClient client;
    client.SetAddress(unknown);
    ASSERT_TRUE(WaitUntil([&] { return client.State().status == TGpsdState::TStatus::HostUnknown; }))
        << static_cast<int>(client.State().status);
    // The blocking question must make the same distinction as the client. A wrong name is a
    // mistake in the address, whereas NoAnswer may pass by itself.
    EXPECT_EQ(AskGpsdOnce(unknown, 3000).status, TGpsdState::TStatus::HostUnknown);
}

// A name server that does not answer: the window goes on, the tool waits its time
// and no more, and neither waits for the lookup at its end.
TEST_F(GpsdClientTest, ANameThatTakesLongToResolveNeverHoldsTheClock)
{
    const TGpsdAddress slow{QStringLiteral("gps.lent.invalid"), 2947};
    QElapsedTimer timer;
    timer.start();
    {
        // The inner block makes the client's destruction happen at a known point, where it can be
        // timed.
        TGpsdClient client;
        client.SetAddress(slow);
        EXPECT_LT(timer.elapsed(), 200) << "the window waited for the name";
        // Lets the loop run for 300 ms, far less than the 20 s lookup, so the status has to be
        // NoAnswer still and not HostUnknown.
        WaitUntil([] { return false; }, 300);
        EXPECT_EQ(client.State().status, TGpsdState::TStatus::NoAnswer);

        // Asked again meanwhile (the 30 s retry, or the same --gpsd handed over): the
        // lookup running goes on; another address is taken at once.
        client.SetAddress(slow);
        client.SetAddress(Address());
        ASSERT_TRUE(WaitUntil([&] { return peer_ != nullptr; })) << "the new address was never asked";
        // Puts a slow lookup in progress again, so that the destructor meets one; the timer
        // restarts last in order to measure the destructor alone.
        client.SetAddress(slow);
        timer.restart();
    } // the client goes with its lookup still running
    EXPECT_LT(timer.elapsed(), 200) << "the end waited for the lookup";

    timer.restart();
    EXPECT_EQ(AskGpsdOnce(slow, 500).status, TGpsdState::TStatus::NoAnswer);
    EXPECT_LT(timer.elapsed(), 1500) << "the tool waited past its time for the name";
}

// A gpsd that writes as fast as the socket takes: the event loop keeps its turns,
// and the window hears of the fix a few times a second, not once a report.
TEST_F(GpsdClientTest, AFloodingGpsdLeavesTheEventLoopFree)
{
    // A plain socket served by a thread, and not server_: that one lives on the event loop being
    // measured and would itself take turns from it.
    const TLoopbackListener loopback = ListenOnLoopback();
    ASSERT_GE(loopback.fd, 0);
    const int listener = loopback.fd;

    // Reports of a receiver that sees the sky, each a millisecond later than the one
    // before: every one changes the fix.
    QByteArray block;
    // Offsets run from 600 s to 601.999 s in steps of a millisecond. Identical reports would leave
    // the fix unchanged and give nothing to signal.
    for (int i = 0; i < 2000; ++i)
        block += Sky(8) + "\n" + Tpv(600 + i / 1000.0, 48.85, 2.35);
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const int peer = ::accept(listener, nullptr, nullptr);
        if (peer < 0)
            return;
        // MSG_NOSIGNAL turns a write to a closed connection into an error that ends the loop;
        // without it the SIGPIPE would kill the whole test program.
        while (!stop && ::send(peer, block.constData(), static_cast<size_t>(block.size()), MSG_NOSIGNAL) > 0) { }
        ::close(peer);
    });

    TGpsdClient client;
    QSignalSpy told(&client, &TGpsdClient::FixChanged);
    client.SetAddress(TGpsdAddress{QStringLiteral("127.0.0.1"), loopback.port});
    ASSERT_TRUE(WaitUntil([&] { return client.Fix().has_value(); }));

    // Two seconds of flood, with a tick every 20 ms of the loop measured.
    constexpr int kFloodMilliseconds = 2000;
    QElapsedTimer timer, sinceTick;
    timer.start();
    sinceTick.start();
    qint64 longestGap = 0;
    QTimer tick;
    // A timer cannot fire while the loop is held, so the longest time between two ticks shows the
    // longest stretch during which nothing else could run.
    QObject::connect(&tick, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    qint64 lastTold = 0;
    QObject::connect(&client, &TGpsdClient::FixChanged, [&] { lastTold = timer.elapsed(); });
    tick.start(20);
    // The first fix may already have been signalled; counting from here keeps it out of the rate.
    const qsizetype toldBefore = told.count();
    WaitUntil([] { return false; }, kFloodMilliseconds);
    const qsizetype toldDuring = told.count() - toldBefore;
    tick.stop();
    stop = true;
    // Must come before the join. The thread may be blocked in send() on a full socket, where it
    // cannot see `stop`; ending the client's connection makes that call return.
    client.SetAddress(std::nullopt);
    flood.join();
    ::close(listener);

    // A slice of the stream is read between two ticks: 25 ms natively, 0.7 s emulated,
    // where the loop's freedom is not measured.
    if (!UnderUserModeEmulator()) {
        EXPECT_LT(longestGap, 500) << "the event loop was held";
    }
    // Read to the end: the fix still changes in the flood's last half second.
    EXPECT_GT(lastTold, kFloodMilliseconds - 500) << "the reading stopped";
    // One signal for each quiet period, plus two for those that fall at the edges of the measured
    // time.
    EXPECT_LE(toldDuring, kFloodMilliseconds / TGpsdClient::kQuietMilliseconds + 2)
        << "the window is told of every report";
}

// Does not wait the thirty seconds: it finds the client's timer and checks that it is armed with
// the right interval.
TEST_F(GpsdClientTest, RetriesEveryThirtySecondsWhileNoGpsdAnswersAndNeverBlocks)
{
    // Read before closing, since a server that no longer listens reports port 0.
    const quint16 port = server_.serverPort();
    server_.close(); // nobody listens there now
    TGpsdClient client;
    QElapsedTimer timer;
    timer.start();
    client.SetAddress(TGpsdAddress{QStringLiteral("127.0.0.1"), port});
    EXPECT_LT(timer.elapsed(), 100) << "connecting blocked";
    WaitUntil([] { return false; }, 300);
    const QTimer* retry = nullptr;
    // The timer is recognised by its interval among the client's child objects, so it must remain
    // a QTimer owned by the client for this test to find it.
    for (const QTimer* timer : client.findChildren<QTimer*>())
        if (timer->interval() == TGpsdClient::kRetryMilliseconds)
            retry = timer;
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isActive());
    EXPECT_EQ(retry->interval(), TGpsdClient::kRetryMilliseconds);
    // A single shot has to be started again after each failure, so attempts cannot pile up while
    // one is still under way.
    EXPECT_TRUE(retry->isSingleShot());

    // Turned off: no timer left running, nothing asked.
    client.SetAddress(std::nullopt);
    for (const QTimer* timer : client.findChildren<QTimer*>())
        EXPECT_FALSE(timer->isActive()) << timer->interval();
}

TEST_F(GpsdClientTest, TheToolWaitsAtMostItsTimeForAFix)
{
    // The tool's blocking question, against a server in a thread of its own.
    const TLoopbackListener loopback = ListenOnLoopback();
    ASSERT_GE(loopback.fd, 0);
    const int listener = loopback.fd;
    const TGpsdAddress where{QStringLiteral("127.0.0.1"), loopback.port};

    // First a gpsd that answers with a fix 10 minutes ahead, then one that says
    // nothing: the second question ends after its 300 ms, without a fix.
    const QByteArray fix = Sky(8) + "\n" + Tpv(600, 48.85, 2.35);
    // The question blocks the calling thread, so a server on the same thread could never answer
    // it. Listener and reply are captured by value and belong to the thread.
    std::thread server([listener, fix] {
        // Exactly two connections, one for each question below. With fewer, the thread would wait
        // in accept() and the join at the end would never return.
        for (int i = 0; i < 2; ++i) {
            const int peer = ::accept(listener, nullptr, nullptr);
            if (peer < 0)
                return;
            char buffer[256];
            // Takes in the request before answering: closing a socket with unread data can reset
            // the connection and lose the reply.
            [[maybe_unused]] const ssize_t read = ::read(peer, buffer, sizeof buffer);
            if (i == 0) [[maybe_unused]]
                const ssize_t written = ::write(peer, fix.constData(), fix.size());
            ::usleep(600000);
            ::close(peer);
        }
    });
    // Through the tool's whole question: the fix 10 minutes ahead is judged with
    // the kernel's own view (a synchronised kernel keeps it fiable).
    const TClockJudgement judged = JudgeSystemClock(where, 3000);
    // The verdict depends on the machine: a kernel kept by a time service outweighs the ten
    // minutes, any other lets the GPS condemn the clock. Both outcomes are correct, so the
    // expectation is chosen from the same kernel reading.
    const bool synchronised = KernelSynchronised(ReadKernelClock());
    EXPECT_EQ(judged.verdict, synchronised ? TClockVerdict::Reliable : TClockVerdict::Wrong) << judged.reason;
    if (!synchronised) {
        EXPECT_EQ(judged.reason.rfind("d'après le GPS, l'horloge de l'ordinateur retarde de 10 min", 0), 0u)
            << judged.reason;
    }
    QElapsedTimer timer;
    timer.start();
    // The server may still be in its pause after the first reply; the connection then waits in the
    // listening queue, which to the asker looks like the same silence.
    const TGpsdState silent = AskGpsdOnce(where, 300);
    EXPECT_EQ(silent.status, TGpsdState::TStatus::NoAnswer);
    EXPECT_FALSE(silent.fix);
    // Below the 600 ms for which the server holds the connection open, so it is the 300 ms limit
    // that ended the question and not a disconnection.
    EXPECT_LT(timer.elapsed(), 550);
    server.join();
    ::close(listener);
}

} // namespace
