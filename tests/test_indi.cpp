// The mount through INDI: the values as a mount writes them, the judgement against
// the clock's own, what setting it sends, and the client against streams of the
// test's own, hostile ones included (a loopback server). The real indiserver with its
// telescope simulator is in test_cli_mount.cpp.

#include "CoreApplication.h"
#include "Indi.h"
#include "KernelClock.h"
#include "MountCheck.h"
#include "TestPace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// 2026-12-17T16:37:37 UTC.
constexpr std::int64_t kNow = 1797525457000;

// ---------------------------------------------------------------- values

TEST(IndiValues, Numbers)
{
    // An empty value means the text must be refused, so a refusal is told apart from a number that
    // happens to be 0.
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Parts after the first are sixtieths and then sixtieths of those: "12 30 36" is 12 + 30/60 +
    // 36/3600 = 12.51. The sign belongs to the whole, so "-0:30:00" must give -0.5 although its
    // first part is zero. A part of 60, an empty part, a sign on a later part or a fourth part
    // refuses the whole text.
    const Case cases[] = {
        {"2.35", 2.35},     {"\n48.5\n    ", 48.5},
        {"-0.5", -0.5},     {"+7", 7},
        {"1e-3", 0.001},    {"2.2999999999999998224", 2.3},
        {"12:30:00", 12.5}, {"-12:30", -12.5},
        {"-0:30:00", -0.5}, {"12 30 36", 12.51},
        {"12;30", 12.5},    {"1e308", 1e308}, // a number: its bounds are the property's (below)
        {"nan", {}},        {"inf", {}},
        {"-inf", {}},       {"", {}},
        {"   ", {}},        {"12,5", {}}, // never the locale's comma
        {"0x10", {}},       {"12:60", {}},
        {"12::30", {}},     {"12:-30", {}},
        {"1:2:3:4", {}},    {"++1", {}},
        {"abc", {}},
    };
    for (const Case& c : cases) {
        const std::optional<double> read = ParseIndiNumber(c.text);
        // An ASSERT, because the comparison below dereferences both optionals; it ends the test at
        // the first text that is accepted or refused wrongly.
        ASSERT_EQ(read.has_value(), c.value.has_value()) << "« " << c.text << " »";
        if (read) {
            // The tolerance grows with the value and never falls below 1e-9: 12.51 may be off by
            // about 1.3e-8 and 1e308 by 1e299, where an absolute 1e-9 would demand bit equality.
            EXPECT_NEAR(*read, *c.value, 1e-9 * std::max(1.0, std::fabs(*c.value))) << "« " << c.text << " »";
        }
    }
}

TEST(IndiValues, UtcTimes)
{
    // Milliseconds since 1970 in UTC; empty where the text must be refused. Zero is a valid result
    // here, that of the epoch itself.
    struct Case {
        const char* text;
        std::optional<std::int64_t> unixMs;
    };
    // Digits below the millisecond do not survive: .123456 gives 123. A shorter fraction is
    // scaled, so .5 is 500 ms and not 5. Calendar and clock are both checked (29 February exists
    // in 2024 and not in 2023, hour 24 does not exist), a numeric zone is refused while Z is
    // taken, and years such as 1899 and 9999 are refused although well formed.
    const Case cases[] = {
        {"2026-12-17T16:37:37", kNow},
        {"\n2026-12-17T16:37:37\n    ", kNow},
        {"2026-12-17T16:37:37Z", kNow},
        {"2026-12-17T16:37:37.250", kNow + 250},
        {"2026-12-17T16:37:37.5", kNow + 500},
        {"2026-12-17T16:37:37.123456", kNow + 123},
        {"1970-01-01T00:00:00", 0},
        {"2024-02-29T00:00:00", 1709164800000}, // a leap day
        {"2023-02-29T00:00:00", {}},
        {"2026-13-01T00:00:00", {}},
        {"2026-12-17T24:00:00", {}},
        {"2026-12-17", {}},
        {"2026-12-17T16:37:37.", {}},
        {"2026-12-17T16:37:37+01:00", {}},
        {"1899-12-31T23:59:59", {}},
        {"9999-12-31T23:59:59", {}},
        {"hier", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseIndiUtc(c.text), c.unixMs) << "« " << c.text << " »";
    // The text has whole seconds and the rest is cut, not rounded: 999 ms after :37 is still :37.
    // Anything that compares this text with a clock must allow for up to a second lost.
    EXPECT_EQ(IndiUtcText(kNow + 999), "2026-12-17T16:37:37");
    EXPECT_EQ(IndiUtcText(1709164800000), "2024-02-29T00:00:00");
    // Reading back what was written gives the same instant, as long as it falls on a whole second,
    // as kNow does.
    EXPECT_EQ(ParseIndiUtc(IndiUtcText(kNow)), kNow);
}

TEST(IndiValues, DeviceNamesAreMadePrintable)
{
    EXPECT_EQ(PrintableDeviceName("Telescope Simulator"), "Telescope Simulator");
    // Only the escape character itself is replaced. What follows it, "[2J", stays as plain text,
    // which a terminal no longer takes as a command.
    EXPECT_EQ(PrintableDeviceName("EQMod Mount\x1b[2J"), "EQMod Mount?[2J");
    EXPECT_EQ(PrintableDeviceName("a\nb\x7f"), "a?b?");
    // The two bytes C2 9B are one UTF-8 character, U+009B, and give one question mark: the
    // replacement goes by character, not by byte.
    EXPECT_EQ(PrintableDeviceName("x\xc2\x9b"
                                  "y"),
              "x?y"); // C1 CSI
    // The limit is 64 characters, and the two cases below show that it counts characters: 63
    // letters and an "é" are 65 bytes and are kept whole, while after 64 letters the "é" is
    // dropped entirely and not cut in the middle of its bytes.
    EXPECT_EQ(PrintableDeviceName(std::string(200, 'M')), std::string(64, 'M'));
    EXPECT_EQ(PrintableDeviceName(std::string(63, 'e') + "é"), std::string(63, 'e') + "é");
    EXPECT_EQ(PrintableDeviceName(std::string(64, 'e') + "é"), std::string(64, 'e'));
}

// A mount's state from its elements, as the stream reads them.
struct Element {
    const char* property;
    const char* element;
    // The raw text as it would stand in the XML, so that a row goes through the same parsing and
    // bounds as a real message.
    const char* text;
    // True for a value sent by a set message, false for one that came with a definition. Only an
    // update of the UTC yields a measured time difference.
    bool update;
};

// The elements are applied in order to one state, with the computer's clock held at kNow, so a UTC
// of 16:37:40 always measures 3 s ahead. The states of the two properties are not set here; a test
// that needs them assigns them itself.
TMountState MountOf(std::initializer_list<Element> elements)
{
    TMountState state;
    state.device = "Telescope Simulator";
    for (const Element& e : elements)
        ReadMountElement(state, e.property, e.element, e.text, e.update, kNow);
    return state;
}

TEST(IndiValues, ElementsAreJudgedWhereTheyEnter)
{
    // The longitude is folded into -180..180 as it enters: 357.5 - 360 = -2.5. The rest of the
    // code can then compare and print signed degrees whatever turn the driver counts in.
    const TMountState state = MountOf({
        {"GEOGRAPHIC_COORD", "LAT", "48.5", false},
        {"GEOGRAPHIC_COORD", "LONG", "357.5", false}, // 0..360 east: 2.5 deg west
        {"GEOGRAPHIC_COORD", "ELEV", "35", false},
        {"TIME_UTC", "UTC", "2026-12-17T17:37:37", true}, // an update, an hour ahead
        {"TIME_UTC", "OFFSET", "1.00", true},
    });
    EXPECT_EQ(state.latitude, 48.5);
    // Checked for presence first, since the next line dereferences it. The neighbouring
    // comparisons need no such guard: an empty optional is simply unequal to a number.
    ASSERT_TRUE(state.eastLongitude);
    EXPECT_NEAR(*state.eastLongitude, -2.5, 1e-12);
    EXPECT_EQ(state.elevation, 35);
    EXPECT_EQ(state.offsetHours, 1.0);
    // 17:37:37 from the mount against 16:37:37 on the computer: positive means that the mount is
    // ahead.
    EXPECT_EQ(state.aheadSeconds, 3600.0);
    EXPECT_FALSE(state.utcMatchesComputer);
    EXPECT_TRUE(state.unreadable.empty());

    // The same time replayed by a definition is a snapshot: not a measure.
    const TMountState snapshot = MountOf({{"TIME_UTC", "UTC", "2026-12-17T17:37:37", false}});
    // A definition repeats a value that may have been written long before, so its distance from
    // the present clock tells nothing of the mount's own clock.
    EXPECT_FALSE(snapshot.aheadSeconds);

    // Absurd values are no values, and named.
    struct Case {
        const char* property;
        const char* element;
        const char* text;
        const char* named;
    };
    // The parser accepts 1e308 as a number; it is the property's range that rejects it here. The
    // name quotes the text as received, so the user can recognise what the driver sent.
    const Case absurd[] = {
        {"GEOGRAPHIC_COORD", "LONG", "999", "longitude « 999 »"},
        {"GEOGRAPHIC_COORD", "LONG", "1e308", "longitude « 1e308 »"},
        {"GEOGRAPHIC_COORD", "LAT", "nan", "latitude « nan »"},
        {"GEOGRAPHIC_COORD", "LAT", "90.5", "latitude « 90.5 »"},
        {"GEOGRAPHIC_COORD", "ELEV", "-1e6", "altitude « -1e6 »"},
        {"TIME_UTC", "OFFSET", "24", "décalage « 24 »"},
        {"TIME_UTC", "UTC", "demain", "heure « demain »"},
    };
    for (const Case& c : absurd) {
        TMountState s = MountOf({{c.property, c.element, c.text, true}});
        // The size is asserted because front() on an empty vector is undefined.
        ASSERT_EQ(s.unreadable.size(), 1u) << c.text;
        EXPECT_EQ(s.unreadable.front(), c.named);
        // The optionals are tested for presence, not for their value: a stored 0 would fail here
        // too, as it must.
        EXPECT_FALSE(s.latitude || s.eastLongitude || s.elevation || s.offsetHours || s.aheadSeconds) << c.text;
        // A readable value later takes its place and its name goes.
        ReadMountElement(s, c.property, c.element, std::string(c.element) == "UTC" ? "2026-12-17T16:37:37" : "1", true,
                         kNow);
        EXPECT_TRUE(s.unreadable.empty()) << c.text;
    }
}

// ---------------------------------------------------------------- the judgement

TEST(MountJudgement, ATableOfMounts)
{
    // The observer: 2° 20′ east, 48° 51′ N by the GPS, zone +1 without summer time.
    TMountObserver observer;
    // Divided by 60.0, not 60: the integer division 20 / 60 would give 0 and move the observer a
    // third of a degree, beyond the 0.2° the table below still counts as the same site.
    observer.eastLongitude = 2 + 20 / 60.0;
    observer.latitude = 48.85;
    // The source is quoted in brackets after the observer's latitude when the latitudes disagree,
    // as in the "latitude off" row.
    observer.latitudeSource = "GPS";
    observer.offsetHours = 1;
    observer.verdict = TClockVerdict::Reliable;

    struct Case {
        const char* what;
        TMountState mount;
        TMountVerdict verdict;
        // Which half disagrees, separately from the verdict, since a caller needs to know whether
        // the site or the time is at fault.
        bool site, time;
        const char* line;
    };
    // A disagreement lists only what differs, so a matching latitude is left out of it, while an
    // agreement lists what was compared. Worked rows: 2.53 - 2.3333 is 0.197°, still the same
    // site; 357.6667 folds to -2.3333, the observer's longitude mirrored, hence the hint of east
    // and west; 16:35:30 is 127 s before 16:37:37, shown as 2 min 7 s; an offset of -5 against +1
    // is a zone shifted by -6.
    const Case cases[] = {
        {"all agree",
         MountOf({{"GEOGRAPHIC_COORD", "LAT", "48.9", false},
                  {"GEOGRAPHIC_COORD", "LONG", "2.3", false},
                  {"TIME_UTC", "UTC", "2026-12-17T16:37:40", true},
                  {"TIME_UTC", "OFFSET", "1", true}}),
         TMountVerdict::Agrees, false, false,
         "monture « Telescope Simulator » : d'accord — longitude 2° 18′ est, latitude 48° 54′ nord, décalage UTC+1 h, "
         "heure à 3 s près"},
        {"longitude 10° off",
         MountOf({{"GEOGRAPHIC_COORD", "LAT", "48.85", false}, {"GEOGRAPHIC_COORD", "LONG", "12.3333333", false}}),
         TMountVerdict::Differs, true, false,
         "monture « Telescope Simulator » : en désaccord — longitude 12° 20′ est, la vôtre 2° 20′ est"},
        {"0.2° is still the same site", MountOf({{"GEOGRAPHIC_COORD", "LONG", "2.53", false}}), TMountVerdict::Agrees,
         false, false, "monture « Telescope Simulator » : d'accord — longitude 2° 32′ est"},
        {"east and west swapped", MountOf({{"GEOGRAPHIC_COORD", "LONG", "357.6666667", false}}), TMountVerdict::Differs,
         true, false,
         "monture « Telescope Simulator » : en désaccord — longitude 2° 20′ ouest, la vôtre 2° 20′ est : est et ouest "
         "inversés ?"},
        {"negative longitude kept by a driver", MountOf({{"GEOGRAPHIC_COORD", "LONG", "-357.6666667", false}}),
         TMountVerdict::Agrees, false, false, "monture « Telescope Simulator » : d'accord — longitude 2° 20′ est"},
        {"latitude off",
         MountOf({{"GEOGRAPHIC_COORD", "LAT", "43.6", false}, {"GEOGRAPHIC_COORD", "LONG", "2.3333", false}}),
         TMountVerdict::Differs, true, false,
         "monture « Telescope Simulator » : en désaccord — latitude 43° 36′ nord, la vôtre 48° 51′ nord (GPS)"},
        {"the drivers' unset site",
         MountOf({{"GEOGRAPHIC_COORD", "LAT", "0", false}, {"GEOGRAPHIC_COORD", "LONG", "0", false}}),
         TMountVerdict::Differs, true, false,
         "monture « Telescope Simulator » : en désaccord — site non réglé (latitude 0, longitude 0)"},
        {"summer time twice", MountOf({{"TIME_UTC", "OFFSET", "2", false}}), TMountVerdict::Differs, false, true,
         "monture « Telescope Simulator » : en désaccord — décalage UTC+2 h, le vôtre UTC+1 h : heure d'été comptée "
         "deux fois ?"},
        {"summer time forgotten",
         MountOf({{"TIME_UTC", "OFFSET", "0", false}, {"TIME_UTC", "UTC", "2026-12-17T10:00:00", false}}),
         TMountVerdict::Differs, false, true,
         "monture « Telescope Simulator » : en désaccord — décalage UTC+0 h, le vôtre UTC+1 h : heure d'été oubliée ?"},
        {"another zone", MountOf({{"TIME_UTC", "OFFSET", "-5", false}}), TMountVerdict::Differs, false, true,
         "monture « Telescope Simulator » : en désaccord — décalage UTC-5 h, le vôtre UTC+1 h : fuseau décalé de -6 h "
         "?"},
        {"half an hour", MountOf({{"TIME_UTC", "OFFSET", "1.5", false}}), TMountVerdict::Differs, false, true,
         "monture « Telescope Simulator » : en désaccord — décalage UTC+1 h 30, le vôtre UTC+1 h"},
        {"offset never set",
         MountOf({{"TIME_UTC", "UTC", "2026-12-17T16:37:30", false}, {"TIME_UTC", "OFFSET", "0.00", false}}),
         TMountVerdict::Differs, false, true,
         "monture « Telescope Simulator » : en désaccord — décalage non réglé (UTC+0 h avec l'heure de l'ordinateur), "
         "le vôtre UTC+1 h"},
        {"an hour ahead, by an update",
         MountOf({{"TIME_UTC", "UTC", "2026-12-17T17:37:37", true}, {"TIME_UTC", "OFFSET", "1", true}}),
         TMountVerdict::Differs, false, true,
         "monture « Telescope Simulator » : en désaccord — heure en avance de 1 h sur l'ordinateur"},
        {"two minutes behind", MountOf({{"TIME_UTC", "UTC", "2026-12-17T16:35:30", true}}), TMountVerdict::Differs,
         false, true, "monture « Telescope Simulator » : en désaccord — heure en retard de 2 min 7 s sur l'ordinateur"},
        {"an hour off, but only replayed",
         MountOf({{"TIME_UTC", "UTC", "2026-12-17T17:37:37", false}, {"TIME_UTC", "OFFSET", "1", false}}),
         TMountVerdict::Agrees, false, false, "monture « Telescope Simulator » : d'accord — décalage UTC+1 h"},
        {"nothing readable", MountOf({{"GEOGRAPHIC_COORD", "LONG", "999", false}}), TMountVerdict::NotJudged, false,
         false,
         "monture « Telescope Simulator » non jugée : rien de lisible à comparer (illisible : longitude « 999 »)"},
    };
    // The checks are EXPECTs, so one wrong row does not hide the rows after it. The lines are
    // compared whole, which means that any change of wording, spacing or punctuation in the
    // judgement has to be made here as well.
    for (const Case& c : cases) {
        const TMountJudgement j = JudgeMount(c.mount, observer);
        EXPECT_EQ(j.verdict, c.verdict) << c.what;
        EXPECT_EQ(j.siteDiffers, c.site) << c.what;
        EXPECT_EQ(j.timeDiffers, c.time) << c.what;
        EXPECT_EQ(j.line, c.line) << c.what;
    }
}

TEST(MountJudgement, ALatitudeIsComparedOnlyWhereTheObserversIsKnownAndTheTipNamesTheMount)
{
    // The observer's latitude is left empty, so the mount's 10° has nothing to be compared with
    // and must not appear in the tip.
    TMountObserver observer;
    observer.eastLongitude = 2 + 20 / 60.0;
    observer.offsetHours = 1;
    const TMountState mount = MountOf({{"GEOGRAPHIC_COORD", "LAT", "10", false},
                                       {"GEOGRAPHIC_COORD", "LONG", "12", false},
                                       {"TIME_UTC", "OFFSET", "2", false}});
    const TMountJudgement j = JudgeMount(mount, observer);
    EXPECT_EQ(j.verdict, TMountVerdict::Differs);
    // The tip gives the differences directly, without the words of the verdict, and joins site and
    // time with a semicolon, in that order.
    EXPECT_EQ(j.tip, "Monture « Telescope Simulator » : longitude 12° 00′ est, la vôtre 2° 20′ est ; décalage UTC+2 h, "
                     "le vôtre UTC+1 h : heure d'été comptée deux fois ?");
    // The unset offset agrees with an observer at UTC+0.
    observer.offsetHours = 0;
    // Set to the mount's own longitude, so that the offset is the only thing left that could still
    // differ.
    observer.eastLongitude = 12;
    // An offset of 0 together with the computer's own UTC is what the judgement otherwise takes
    // for an offset never set. For an observer whose offset really is 0 the same values are right,
    // so the comparison with the observer has to decide.
    const TMountState unset = MountOf({{"GEOGRAPHIC_COORD", "LAT", "10", false},
                                       {"GEOGRAPHIC_COORD", "LONG", "12", false},
                                       {"TIME_UTC", "UTC", "2026-12-17T16:37:37", false},
                                       {"TIME_UTC", "OFFSET", "0", false}});
    EXPECT_EQ(JudgeMount(unset, observer).verdict, TMountVerdict::Agrees);
}

// A mount's latitude is a witness of the place only from a site set for this place.
TEST(MountJudgement, AMountsLatitudeCountsOnlyFromASiteSetHere)
{
    struct Case {
        const char* what;
        // Set by hand because the state is built without ReadMountElement. With it false the
        // latitude must not be used, however plausible it is.
        bool siteKnown;
        std::optional<double> latitude, eastLongitude;
        // The latitude the mount may vouch for, or empty when its site gives no evidence about
        // this place.
        std::optional<double> witness; // at the observer's 2.35° east
    };
    // The longitude decides whether the site was set here: 2.5 is 0.15° from 2.35 and counts,
    // 12.35 is 10° away and does not. The latitude itself is not compared with anything, which is
    // why -33.87 passes. Exact 0/0 and a pole are turned down even where the rest would let them
    // through.
    const Case cases[] = {
        {"set here", true, 48.85, 2.35, 48.85},
        {"within 0.2°", true, -33.87, 2.5, -33.87},
        {"another place", true, 48.85, 12.35, std::nullopt},
        {"the drivers' 0/0", true, 0.0, 0.0, std::nullopt},
        {"a pole", true, 90.0, 2.35, std::nullopt},
        {"no longitude", true, 48.85, std::nullopt, std::nullopt},
        {"site not read", false, 48.85, 2.35, std::nullopt},
    };
    for (const Case& c : cases) {
        TMountState mount;
        mount.siteKnown = c.siteKnown;
        mount.latitude = c.latitude;
        mount.eastLongitude = c.eastLongitude;
        EXPECT_EQ(MountWitnessLatitude(mount, 2.35), c.witness) << c.what;
    }
    // Where the observer is at 0° east, a site of 0/0 is still the drivers' "unset".
    TMountState unset;
    unset.siteKnown = true;
    unset.latitude = 0.0;
    unset.eastLongitude = 0.0;
    EXPECT_EQ(MountWitnessLatitude(unset, 0.0), std::nullopt);
}

TEST(MountJudgement, NeverAgainstAClockKnownToBeWrong)
{
    TMountObserver observer;
    observer.verdict = TClockVerdict::Wrong;
    observer.clockReason = "d'après le GPS, l'horloge de l'ordinateur retarde de 3 h";
    // 120° east would differ from the observer's longitude, as the last check of this test shows,
    // so it is the wrong clock and nothing else that keeps the verdict from being Differs.
    const TMountJudgement j = JudgeMount(MountOf({{"GEOGRAPHIC_COORD", "LONG", "120", false}}), observer);
    EXPECT_EQ(j.verdict, TMountVerdict::NotJudged);
    // Both flags stay false when nothing was judged; code that looks at them without the verdict
    // then raises no difference.
    EXPECT_FALSE(j.siteDiffers || j.timeDiffers);
    EXPECT_EQ(j.line, "monture « Telescope Simulator » non jugée : horloge fausse — d'après le GPS, l'horloge de "
                      "l'ordinateur retarde de 3 h");
    // A clock not verified still judges.
    observer.verdict = TClockVerdict::Unverified;
    EXPECT_EQ(JudgeMount(MountOf({{"GEOGRAPHIC_COORD", "LONG", "120", false}}), observer).verdict,
              TMountVerdict::Differs);
}

// INDI's state Alert on a property: the driver's own word that its last reading or
// setting failed. Said in the tips and the tool's line whatever the verdict, drawn
// red only with a difference (the view's line in ink otherwise).
TEST(MountJudgement, ADriverInAlertIsSaidNeverDrawnRedOnItsOwn)
{
    TMountObserver observer;
    observer.eastLongitude = 2 + 20 / 60.0;
    observer.offsetHours = 1;
    observer.verdict = TClockVerdict::Reliable;
    // The same words are expected in the tip, in the tool's line and in the warning, so they are
    // kept in one place.
    const std::string timeWords = "le pilote signale une erreur sur l'heure (TIME_UTC : Alert)";
    const std::string siteWords = "le pilote signale une erreur sur le site (GEOGRAPHIC_COORD : Alert)";
    struct Case {
        const char* what;
        const char* timeState;
        const char* siteState;
        // Text, because it goes through the same reading as a value from the stream.
        const char* longitude; // the mount's
        TMountVerdict verdict;
        std::string tip;
        const char* headline; // the view's line; empty: none
        // What the warning's `wrong` must be: true only for the row in which a value really
        // differs.
        bool red;
    };
    // Only "Alert" counts; Busy and Idle pass like Ok. With both in alert the tip tells the time
    // first and then the site, while the short headline says "site et heure". When the site also
    // differs, the headline names the difference and leaves the alert to the tip.
    const Case cases[] = {
        {"all Ok", "Ok", "Ok", "2.3333", TMountVerdict::Agrees,
         "Monture « M » : d'accord (longitude 2° 20′ est, décalage UTC+1 h)", "", false},
        {"busy and idle are no alert", "Busy", "Idle", "2.3333", TMountVerdict::Agrees,
         "Monture « M » : d'accord (longitude 2° 20′ est, décalage UTC+1 h)", "", false},
        {"time in alert, agreeing", "Alert", "Ok", "2.3333", TMountVerdict::Agrees,
         "Monture « M » : d'accord (longitude 2° 20′ est, décalage UTC+1 h) ; " + timeWords,
         "monture « M » : alerte (heure)", false},
        {"site in alert, agreeing", "Ok", "Alert", "2.3333", TMountVerdict::Agrees,
         "Monture « M » : d'accord (longitude 2° 20′ est, décalage UTC+1 h) ; " + siteWords,
         "monture « M » : alerte (site)", false},
        {"both in alert", "Alert", "Alert", "2.3333", TMountVerdict::Agrees,
         "Monture « M » : d'accord (longitude 2° 20′ est, décalage UTC+1 h) ; " + timeWords + " ; " + siteWords,
         "monture « M » : alerte (site et heure)", false},
        {"site in alert and 10° off", "Ok", "Alert", "12.3333", TMountVerdict::Differs,
         "Monture « M » : longitude 12° 20′ est, la vôtre 2° 20′ est ; " + siteWords, "monture « M » : site", true},
    };
    for (const Case& c : cases) {
        TMountState mount =
            MountOf({{"GEOGRAPHIC_COORD", "LONG", c.longitude, true}, {"TIME_UTC", "OFFSET", "1", true}});
        // The device name and the two states are overwritten after MountOf, which gives its own
        // device name and reads elements only.
        mount.device = "M";
        mount.timeState = c.timeState;
        mount.siteState = c.siteState;
        const TMountJudgement j = JudgeMount(mount, observer);
        EXPECT_EQ(j.verdict, c.verdict) << c.what;
        EXPECT_EQ(j.tip, c.tip) << c.what;
        EXPECT_EQ(j.timeAlert, std::string(c.timeState) == "Alert") << c.what;
        EXPECT_EQ(j.siteAlert, std::string(c.siteState) == "Alert") << c.what;
        // Reads as an implication: the site may differ only in a row that expects red.
        EXPECT_FALSE(j.siteDiffers && !c.red) << c.what << ": an alert alone is no difference";
        for (const std::string& alert : j.alerts)
            EXPECT_NE(j.line.find(alert), std::string::npos) << c.what << ": the tool's line says it too";
        const std::optional<TWarning> warning = MountWarning(j);
        // The first character of the headline is tested: an empty headline stands for no warning
        // at all, and not for a warning with an empty line.
        EXPECT_EQ(warning.has_value(), *c.headline != 0) << c.what;
        if (warning) {
            EXPECT_EQ(warning->headline, c.headline) << c.what;
            EXPECT_EQ(warning->reason, c.tip) << c.what;
            EXPECT_EQ(warning->wrong, c.red) << c.what;
            // Even the row with a longitude 10° off keeps this false: a mount's wrong site is no
            // doubt about the observer's own position.
            EXPECT_FALSE(warning->positionAtStake) << c.what;
        }
    }
    // Against a clock known to be wrong the mount is not judged, and its alert is said.
    observer.verdict = TClockVerdict::Wrong;
    TMountState mount = MountOf({{"TIME_UTC", "OFFSET", "1", true}});
    mount.device = "M";
    mount.timeState = "Alert";
    const TMountJudgement j = JudgeMount(mount, observer);
    EXPECT_EQ(j.tip, "Monture « M » non jugée : horloge fausse ; " + timeWords);
    // Asserted before it is dereferenced. The mount was not judged, yet the driver's alert alone
    // is enough for a warning, which is then not drawn as wrong.
    ASSERT_TRUE(MountWarning(j));
    EXPECT_FALSE(MountWarning(j)->wrong);
}

// What the judgement says of a measured time difference, and when a state measured
// again is news: only when what a judgement says of it changes.
TEST(MountJudgement, ATimeMeasuredAgainIsNewsOnlyWhenItsWordsChange)
{
    // Seconds the mount's clock is ahead of the computer's; negative when it is behind.
    struct Words {
        double ahead;
        bool differs;
        const char* text;
    };
    // The text is rounded but the decision is not: 59.6 s reads as 1 min and still agrees, 60.4 s
    // reads as the same minute and differs. Rounding before the comparison would lose one of the
    // two. The half second decides between "moins d'une seconde" (-0.49) and 1 s (-0.51).
    const Words words[] = {
        {0.0, false, "heure à moins d'une seconde près"},
        {-0.49, false, "heure à moins d'une seconde près"},
        {-0.51, false, "heure à 1 s près"},
        {59.6, false, "heure à 1 min près"},
        {60.4, true, "heure en avance de 1 min sur l'ordinateur"},
        {-127, true, "heure en retard de 2 min 7 s sur l'ordinateur"},
    };
    // The inner parentheses keep the comma inside the braces from being taken as a separator
    // between the macro's arguments.
    for (const Words& w : words)
        EXPECT_EQ(MountTimeWords(w.ahead), (TMountTimeWords{w.differs, w.text})) << w.ahead;

    // The UTC equals kNow, so the base state has a measured difference of exactly 0 s; the changes
    // below start from there.
    const TMountState base = MountOf({{"GEOGRAPHIC_COORD", "LAT", "48.85", false},
                                      {"GEOGRAPHIC_COORD", "LONG", "2.35", false},
                                      {"TIME_UTC", "UTC", "2026-12-17T16:37:37", true},
                                      {"TIME_UTC", "OFFSET", "1", true}});
    struct Change {
        const char* what;
        std::function<void(TMountState&)> change;
        // True when the change must not be news, so that nobody is told of it.
        bool same;
    };
    // Only the measured difference is compared by its words: 0 s and 0.3 s both read "moins d'une
    // seconde" and are the same, -1.0 s reads "1 s" and is not. Everything else is compared
    // exactly, so a longitude moved by a ten-millionth of a degree is news. A field added to the
    // state that a judgement uses needs a row here.
    const Change changes[] = {
        {"nothing", [](TMountState&) {}, true},
        {"the same difference, a few tenths apart", [](TMountState& s) { s.aheadSeconds = 0.3; }, true},
        {"a second apart", [](TMountState& s) { s.aheadSeconds = -1.0; }, false},
        {"beyond the tolerance", [](TMountState& s) { s.aheadSeconds = 61.0; }, false},
        {"no difference measured", [](TMountState& s) { s.aheadSeconds.reset(); }, false},
        {"the offset", [](TMountState& s) { s.offsetHours = 2.0; }, false},
        {"the longitude, slightly", [](TMountState& s) { s.eastLongitude = 2.3500001; }, false},
        {"the latitude", [](TMountState& s) { s.latitude.reset(); }, false},
        {"the elevation", [](TMountState& s) { s.elevation = 35.0; }, false},
        {"the time's state", [](TMountState& s) { s.timeState = "Alert"; }, false},
        {"the site's state", [](TMountState& s) { s.siteState = "Busy"; }, false},
        {"the UTC's agreement", [](TMountState& s) { s.utcMatchesComputer = !s.utcMatchesComputer; }, false},
        {"an unreadable value", [](TMountState& s) { s.unreadable.push_back("altitude « x »"); }, false},
        {"the site gone", [](TMountState& s) { s.siteKnown = false; }, false},
        {"the time gone", [](TMountState& s) { s.timeKnown = false; }, false},
    };
    for (const Change& c : changes) {
        TMountState changed = base;
        // Each change works on a fresh copy, so the rows do not depend on their order.
        c.change(changed);
        EXPECT_EQ(SameJudgedMount(base, changed), c.same) << c.what;
        // Asked both ways round, because a comparison that looks only at what one side holds would
        // miss a value present on the other side alone.
        EXPECT_EQ(SameJudgedMount(changed, base), c.same) << c.what;
    }
}

// ---------------------------------------------------------------- setting a mount

// INDI keeps a site's longitude as 0..360 east: a west longitude goes as the turn less
// it, the antimeridian as 180 from either side, a whole turn as 0.
TEST(MountSetting, TheLongitudeGoesAsZeroTo360East)
{
    // -70.5 + 360 = 289.5 and -179.5 + 360 = 180.5. Two edges need care: -0.0 must not be printed
    // with its minus sign, and 360 must come out as 0 so that the antimeridian and a full turn
    // each have a single form.
    const std::pair<double, const char*> cases[] = {
        {2 + 20 / 60.0, "2.333333"}, {-70.5, "289.500000"},  {-0.0, "0.000000"},     {0.0, "0.000000"},
        {180.0, "180.000000"},       {-180.0, "180.000000"}, {-179.5, "180.500000"}, {360.0, "0.000000"},
    };
    for (const auto& [east, sent] : cases) {
        TMountSetting setting;
        setting.device = "Telescope Simulator";
        // Without this flag no coordinates are written at all, and the check below would have
        // nothing to find.
        setting.sendSite = true;
        setting.latitude = 48.85;
        setting.eastLongitude = east;
        const QString xml = QString::fromUtf8(MountSettingXml(setting, kNow));
        EXPECT_TRUE(xml.contains(QStringLiteral("<oneNumber name=\"LONG\">%1</oneNumber>").arg(QLatin1String(sent))))
            << east << "\n"
            << xml.toStdString();
    }
}

TEST(MountSetting, WhatIsSentAndWhatIsRefused)
{
    TMountObserver observer;
    observer.eastLongitude = 2 + 20 / 60.0;
    observer.offsetHours = 1;
    observer.verdict = TClockVerdict::Reliable;
    // The mount holds a latitude and an elevation, but no time: a setting replaces the time in any
    // case and needs nothing of it.
    const TMountState held = MountOf({{"GEOGRAPHIC_COORD", "LAT", "43.6", false},
                                      {"GEOGRAPHIC_COORD", "LONG", "12", false},
                                      {"GEOGRAPHIC_COORD", "ELEV", "150", false}});
    const std::vector<TMountPlanInput> mounts = {{"Telescope Simulator", held}};

    // Without the observer's latitude the mount's own is kept, as its elevation.
    TMountPlan plan = PlanMountSetting(mounts, observer, false);
    ASSERT_FALSE(plan.refused);
    EXPECT_EQ(plan.caution, "");
    // The settings and the lines go by the same index, one of each per mount; the size is asserted
    // before either is indexed.
    ASSERT_EQ(plan.settings.size(), 1u);
    EXPECT_TRUE(plan.settings[0].sendSite);
    EXPECT_EQ(plan.settings[0].latitude, 43.6);
    EXPECT_EQ(plan.settings[0].elevation, 150);
    EXPECT_EQ(plan.lines[0], "monture « Telescope Simulator » : heure TU de l'ordinateur au moment de l'envoi, "
                             "décalage UTC+1 h, longitude 2° 20′ est, latitude 43° 36′ nord (celle de la monture, "
                             "gardée), altitude de la monture gardée");
    // The time to send is handed over here and is not part of the plan. A plan may therefore wait
    // for the user's consent and still send the current second, which is what its line promises.
    // The exact bytes are pinned: the time goes first, the offset has two decimals, the
    // coordinates six and the elevation one.
    const QByteArray xml = MountSettingXml(plan.settings[0], kNow);
    EXPECT_EQ(xml, "<newTextVector device=\"Telescope Simulator\" name=\"TIME_UTC\">\n"
                   "    <oneText name=\"UTC\">2026-12-17T16:37:37</oneText>\n"
                   "    <oneText name=\"OFFSET\">1.00</oneText>\n"
                   "</newTextVector>\n"
                   "<newNumberVector device=\"Telescope Simulator\" name=\"GEOGRAPHIC_COORD\">\n"
                   "    <oneNumber name=\"LAT\">43.600000</oneNumber>\n"
                   "    <oneNumber name=\"LONG\">2.333333</oneNumber>\n"
                   "    <oneNumber name=\"ELEV\">150.0</oneNumber>\n"
                   "</newNumberVector>\n");

    // The observer's latitude when known; a west longitude as 0..360 east.
    observer.latitude = -33.87;
    observer.latitudeSource = "--latitude";
    // 360 - 70.5 = 289.5 is what must be sent.
    observer.eastLongitude = -70.5;
    observer.verdict = TClockVerdict::Unverified;
    plan = PlanMountSetting(mounts, observer, false);
    EXPECT_EQ(plan.settings[0].latitude, -33.87);
    EXPECT_NE(MountSettingXml(plan.settings[0], kNow).indexOf("<oneNumber name=\"LONG\">289.500000</oneNumber>"), -1);
    // An unverified clock does not prevent the setting; it only adds this caution, unlike a clock
    // known to be wrong.
    EXPECT_EQ(plan.caution, "horloge non vérifiée : l'heure envoyée n'est juste que si celle de l'ordinateur l'est");

    // Never 0/0; never a site without a latitude: the time alone, always both elements.
    observer.latitude.reset();
    // With the observer's longitude at 0 and the mount's latitude of 0 kept for want of a better
    // one, the plan would arrive at exactly 0/0, which is the drivers' mark for a site not set.
    observer.eastLongitude = 0;
    const TMountState unset =
        MountOf({{"GEOGRAPHIC_COORD", "LAT", "0", false}, {"GEOGRAPHIC_COORD", "LONG", "0", false}});
    const TMountState noLatitude = MountOf({{"TIME_UTC", "OFFSET", "0", false}});
    // The second name holds the characters that XML reserves, to check the escaping below.
    plan = PlanMountSetting({{"A", unset}, {"B & <C>", noLatitude}}, observer, false);
    ASSERT_EQ(plan.settings.size(), 2u);
    EXPECT_FALSE(plan.settings[0].sendSite);
    EXPECT_FALSE(plan.settings[1].sendSite);
    EXPECT_NE(plan.lines[0].find("site gardé (0/0 n'est jamais envoyé)"), std::string::npos) << plan.lines[0];
    EXPECT_NE(plan.lines[1].find("site gardé (aucune latitude connue)"), std::string::npos) << plan.lines[1];
    const QByteArray timeOnly = MountSettingXml(plan.settings[1], kNow);
    EXPECT_EQ(timeOnly.indexOf("GEOGRAPHIC_COORD"), -1);
    // A device name comes from the server and goes into an attribute, so it must be escaped:
    // unescaped, a "<" would make the message malformed.
    EXPECT_NE(timeOnly.indexOf("device=\"B &amp; &lt;C&gt;\""), -1) << timeOnly.toStdString();
    EXPECT_NE(timeOnly.indexOf("<oneText name=\"OFFSET\">1.00</oneText>"), -1);

    // Refused, saying why: a wrong clock, the zone guard.
    observer.verdict = TClockVerdict::Wrong;
    observer.clockReason = "la date est antérieure";
    plan = PlanMountSetting(mounts, observer, false);
    EXPECT_TRUE(plan.refused);
    // A refused plan carries no settings, so a caller that overlooks the flag still has nothing to
    // send.
    EXPECT_TRUE(plan.settings.empty());
    EXPECT_EQ(plan.refusal, "rien n'est envoyé à la monture : l'horloge de l'ordinateur est fausse — la date est "
                            "antérieure");
    observer.verdict = TClockVerdict::Reliable;
    // The clock is reliable again, which shows that the zone guard is enough to refuse by itself.
    plan = PlanMountSetting(mounts, observer, true);
    EXPECT_TRUE(plan.refused);
    EXPECT_TRUE(plan.settings.empty());
    EXPECT_NE(plan.refusal.find("fuseau horaire"), std::string::npos);
}

// ---------------------------------------------------------------- the stream

const char* const kDefinitions = R"xml(
<defSwitchVector device="Telescope Simulator" name="CONNECTION" label="Connection" group="Main Control" state="Idle" perm="rw" rule="OneOfMany" timeout="60">
    <defSwitch name="CONNECT" label="Connect">On</defSwitch>
    <defSwitch name="DISCONNECT" label="Disconnect">Off</defSwitch>
</defSwitchVector>
<defTextVector device="Telescope Simulator" name="TIME_UTC" label="UTC" group="Site Management" state="Ok" perm="rw" timeout="60" timestamp="2026-12-17T16:37:38">
    <defText name="UTC" label="UTC Time">
2026-12-17T16:37:37
    </defText>
    <defText name="OFFSET" label="UTC Offset">
0.00
    </defText>
</defTextVector>
<defNumberVector device="Telescope Simulator" name="GEOGRAPHIC_COORD" label="Scope Location" group="Site Management" state="Idle" perm="rw" timeout="60">
    <defNumber name="LAT" label="Lat (dd:mm:ss.s)" format="%012.8m" min="-90" max="90" step="0">
48:30:00
    </defNumber>
    <defNumber name="LONG" label="Lon (dd:mm:ss.s)" format="%012.8m" min="0" max="360" step="0">
12
    </defNumber>
    <defNumber name="ELEV" label="Elevation (m)" format="%g" min="-200" max="10000" step="0">
35
    </defNumber>
</defNumberVector>
<message device="Telescope Simulator" timestamp="2026-12-17T16:37:38" message="[INFO] ready"/>
)xml";

// One stream is used from start to end, and each step builds on the state the step before it left.
TEST(IndiStream, FollowsTheMountsThatHaveATimeOrASite)
{
    TIndiStream stream;
    ASSERT_TRUE(stream.Feed(kDefinitions, kNow));
    // Two properties of one device make one mount, and the CONNECTION switch, which holds neither
    // time nor site, adds nothing.
    ASSERT_EQ(stream.Mounts().size(), 1u);
    // A reference into the stream's list, used only until the next Feed. The later checks fetch
    // the mount anew, since feeding can change the list.
    const TMountState& s = stream.Mounts()[0].state;
    EXPECT_EQ(stream.Mounts()[0].device, "Telescope Simulator");
    // Sent as 48:30:00 and padded with line breaks, which the number parser takes off.
    EXPECT_EQ(s.latitude, 48.5);
    EXPECT_EQ(s.eastLongitude, 12.0);
    EXPECT_EQ(s.offsetHours, 0.0);
    // The defined UTC equals the clock, which is worth knowing even though a definition gives no
    // measured difference: together with an offset of 0 it marks an offset never set.
    EXPECT_TRUE(s.utcMatchesComputer);
    EXPECT_FALSE(s.aheadSeconds);
    EXPECT_EQ(s.timeState, "Ok");
    EXPECT_EQ(s.siteState, "Idle");
    // One report for the time and one for the site. Taking them empties the list, so the count
    // after the update below starts from zero.
    EXPECT_EQ(stream.TakeReports().size(), 2u);

    // An update, fed one byte at a time (a slow drip): read whole when it ends.
    const QByteArray update = R"(<setTextVector device="Telescope Simulator" name="TIME_UTC" state="Alert">
    <oneText name="UTC">2026-12-17T17:37:37</oneText><oneText name="OFFSET">1</oneText></setTextVector>)";
    // Each byte must be accepted by itself: an unfinished message is no error, only one to wait
    // for.
    for (const char c : update)
        ASSERT_TRUE(stream.Feed(QByteArray(1, c), kNow));
    EXPECT_EQ(stream.Mounts()[0].state.aheadSeconds, 3600.0);
    EXPECT_EQ(stream.Mounts()[0].state.timeState, "Alert");
    const std::vector<TIndiReport> reports = stream.TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].update);
    EXPECT_EQ(reports[0].property, "TIME_UTC");
    EXPECT_EQ(reports[0].state, "Alert");

    // Another client's request, forwarded by the server, is no report of the mount's.
    ASSERT_TRUE(stream.Feed(R"(<newNumberVector device="Telescope Simulator" name="GEOGRAPHIC_COORD">
        <oneNumber name="LONG">100</oneNumber></newNumberVector>)",
                            kNow));
    // Still the longitude of the definition: had the request been believed, a setting that the
    // mount refused would look as if it had been applied.
    EXPECT_EQ(stream.Mounts()[0].state.eastLongitude, 12.0);

    // Disconnected by another client: the properties are deleted, the mount goes.
    ASSERT_TRUE(stream.Feed(R"(<delProperty device="Telescope Simulator" name="TIME_UTC"/>)", kNow));
    // The mount stays while one of its two properties is left; only the part that was deleted
    // becomes unknown.
    ASSERT_EQ(stream.Mounts().size(), 1u);
    EXPECT_FALSE(stream.Mounts()[0].state.timeKnown);
    ASSERT_TRUE(stream.Feed(R"(<delProperty device="Telescope Simulator" name="GEOGRAPHIC_COORD"/>)", kNow));
    EXPECT_TRUE(stream.Mounts().empty());
    ASSERT_TRUE(stream.Feed(kDefinitions, kNow));
    // Without a name the message deletes every property of the device, so one message does what
    // took two above.
    ASSERT_TRUE(stream.Feed(R"(<delProperty device="Telescope Simulator"/>)", kNow));
    EXPECT_TRUE(stream.Mounts().empty());
    EXPECT_EQ(stream.Problem(), "");
}

// What a connected mount sends several times a second: its coordinates, which no
// check reads.
const char* const kCoordinates =
    R"xml(<setNumberVector device="Telescope Simulator" name="EQUATORIAL_EOD_COORD" state="Ok" timeout="60" timestamp="2026-12-17T16:37:38">
    <oneNumber name="RA">
      6.3952868734951559478
    </oneNumber>
    <oneNumber name="DEC">
      90
    </oneNumber>
</setNumberVector>
)xml";

// The updates of properties no check reads are dropped before the XML reader, in
// whatever pieces they come; everything else reaches it.
TEST(IndiStream, UpdatesNoCheckReadsAreDroppedUnread)
{
    // This update follows the dropped ones and shows that the cut ended at the right byte: one
    // byte too many or too few and it would not be read.
    const QByteArray time = R"(<setTextVector device="Telescope Simulator" name="TIME_UTC" state="Ok">
    <oneText name="UTC">2026-12-17T17:37:37</oneText><oneText name="OFFSET">1</oneText></setTextVector>)";
    struct Case {
        const char* what;
        QByteArray dropped; // fed between the definitions and the time's update
    };
    // The rows are the places where a simple text search goes wrong: a message closed in its own
    // start tag, blanks before the final ">", a ">" and a false name within a quoted value, and an
    // end tag that merely begins with the right name. Cutting too early would leave broken XML for
    // the reader; cutting on the wrong name would lose a time update.
    const Case cases[] = {
        {"the coordinates", QByteArray(kCoordinates).repeated(5)},
        {"a state alone", "<setNumberVector device='Telescope Simulator' name='EQUATORIAL_EOD_COORD' state='Busy'/>\n"},
        {"blanks in the end tag", "<setSwitchVector name='TELESCOPE_TRACK_STATE'><oneSwitch name='TRACK_ON'>On"
                                  "</oneSwitch></setSwitchVector \n >"},
        {"a '>' and a name in another attribute's value",
         "<setLightVector device='a name=\"TIME_UTC\" > b' name='STATUS'><oneLight name='x'>Ok</oneLight>"
         "</setLightVector>"},
        {"another end tag inside",
         "<setNumberVector name='X'><setNumberVectorX>1</setNumberVectorX></setNumberVector>"},
    };
    for (const Case& c : cases) {
        // Run whole and byte by byte, since a tag or a name may be split between two reads at any
        // point.
        for (const bool drip : {false, true}) {
            TIndiStream stream;
            ASSERT_TRUE(stream.Feed(kDefinitions, kNow)) << c.what;
            // The reports and the change flag left by the definitions are taken away first, so
            // that what is counted below comes from the new bytes alone.
            stream.TakeReports();
            EXPECT_TRUE(stream.TakeChanged()) << c.what;
            const QByteArray all = c.dropped + time;
            if (drip) {
                for (const char b : all)
                    ASSERT_TRUE(stream.Feed(QByteArray(1, b), kNow)) << c.what << ": " << stream.Problem();
            } else {
                ASSERT_TRUE(stream.Feed(all, kNow)) << c.what << ": " << stream.Problem();
            }
            // Every byte of the unread updates dropped, and the next update read.
            // (The blanks between two messages go to the reader.)
            const qsizetype messages = c.dropped.count("\n<set") + 1;
            EXPECT_EQ(stream.SkippedBytes(), c.dropped.trimmed().size() - (messages - 1))
                << c.what << (drip ? ", dripped" : "");
            EXPECT_EQ(stream.Mounts()[0].state.aheadSeconds, 3600.0) << c.what;
            EXPECT_EQ(stream.TakeReports().size(), 1u) << c.what;
        }
    }
    // Anything the cut does not expect goes to the reader, and the cut stops there.
    TIndiStream stream;
    ASSERT_TRUE(stream.Feed(QByteArray(kDefinitions) + "<!-- a comment -->" + kCoordinates + time, kNow));
    EXPECT_EQ(stream.SkippedBytes(), 0);
    EXPECT_EQ(stream.Mounts()[0].state.aheadSeconds, 3600.0);
}

// A report that repeats what a mount holds is no news: a mount's UTC a second later,
// measured a second later, changes nothing a judgement says.
TEST(IndiStream, ARepeatedReportIsNoNews)
{
    // The second is padded to two digits, as the time format requires. The offset stays 0.00, as
    // in the definitions, so it is never the cause of a change.
    const auto utc = [](int second, const char* state = "Ok") {
        return QStringLiteral("<setTextVector device='Telescope Simulator' name='TIME_UTC' state='%1'>"
                              "<oneText name='UTC'>2026-12-17T16:37:%2</oneText><oneText name='OFFSET'>0.00</oneText>"
                              "</setTextVector>")
            .arg(QLatin1String(state))
            .arg(second, 2, 10, QLatin1Char('0'))
            .toUtf8();
    };
    struct Step {
        const char* what;
        QByteArray bytes;
        // Moves the clock with the messages: the difference is the mount's second less this
        // arrival time.
        std::int64_t atMs; // the computer's clock at its arrival, after kNow
        bool news;
    };
    // Second :38 arriving at 1200 ms is -0.2 s, and :39 at 2450 ms is -0.45 s; both still round to
    // zero. Then :40 at 3600 ms is -0.6 s, which reads as 1 s and is news once, while :41 at 4600
    // ms repeats it. The first update is news for another reason: until then no difference had
    // been measured, only defined.
    const Step steps[] = {
        {"the definitions", kDefinitions, 0, true},
        {"the definitions again", kDefinitions, 0, false},
        {"the coordinates", kCoordinates, 100, false},
        {"the first update: a difference measured", utc(37), 200, true},
        {"a second later", utc(38), 1200, false},
        {"two seconds later, a little later in the second", utc(39), 2450, false},
        {"the difference now rounds to a second", utc(40), 3600, true},
        {"the same", utc(41), 4600, false},
        {"in alert", utc(42, "Alert"), 5600, true},
        {"the site again, as it was",
         R"(<setNumberVector device="Telescope Simulator" name="GEOGRAPHIC_COORD" state="Idle">
            <oneNumber name="LAT">48.5</oneNumber><oneNumber name="LONG">12</oneNumber><oneNumber name="ELEV">35</oneNumber>
            </setNumberVector>)",
         5700, false},
        {"the site moved", R"(<setNumberVector device="Telescope Simulator" name="GEOGRAPHIC_COORD" state="Idle">
            <oneNumber name="LONG">12.5</oneNumber></setNumberVector>)",
         5800, true},
        {"a property no check reads deleted", "<delProperty device='Telescope Simulator' name='EQUATORIAL_EOD_COORD'/>",
         5900, false},
        {"the time deleted", "<delProperty device='Telescope Simulator' name='TIME_UTC'/>", 6000, true},
    };
    // The same stream takes all the steps, so each is compared with what the previous ones left;
    // reordering them changes the expected news.
    TIndiStream stream;
    for (const Step& s : steps) {
        ASSERT_TRUE(stream.Feed(s.bytes, kNow + s.atMs)) << s.what;
        // Asking also clears the flag; without that every step after the first would look like
        // news.
        EXPECT_EQ(stream.TakeChanged(), s.news) << s.what;
    }
}

TEST(IndiStream, HostileStreamsAreBounded)
{
    struct Case {
        const char* what;
        std::function<bool(TIndiStream&)> feed; // false once refused
        const char* problem;                    // the start of the word; empty: not refused
    };
    // Sends the head once and then the same chunk until the total is reached or the stream
    // refuses. Everything is captured by value, because the returned function runs long after the
    // arguments are gone.
    const auto chunks = [](const QByteArray& head, const QByteArray& chunk, qint64 total) {
        return [head, chunk, total](TIndiStream& s) {
            if (!s.Feed(head, kNow))
                return false;
            // The total is an upper bound: a stream that keeps its limit stops the loop after
            // about 1 MB of the 100 MB, so the test never gets near feeding it all.
            for (qint64 fed = 0; fed < total; fed += chunk.size())
                if (!s.Feed(chunk, kNow))
                    return false;
            return true;
        };
    };
    // The size limit is tried on one huge text, on endless small children inside one element, and
    // on an update that the cut would drop unread: skipping must count as well, or an element
    // without an end would be swallowed for ever. The document type and the unknown entity must be
    // refused, not expanded.
    const Case cases[] = {
        {"malformed XML",
         [](TIndiStream& s) { return s.Feed("<defTextVector device='a' name='TIME_UTC'><oops</>", kNow); },
         "flux INDI illisible (XML mal formé"},
        {"a closing tag of nothing", [](TIndiStream& s) { return s.Feed("</defTextVector>", kNow); },
         "flux INDI illisible"},
        {"a document type",
         [](TIndiStream& s) { return s.Feed("<!DOCTYPE x [<!ENTITY a 'b'>]><message message='&a;'/>", kNow); },
         "flux INDI illisible"},
        {"an unknown entity", [](TIndiStream& s) { return s.Feed("<message message='&bomb;'/>", kNow); },
         "flux INDI illisible"},
        {"a 100 MB element",
         chunks("<defTextVector device='a' name='TIME_UTC'><defText name='UTC'>", QByteArray(65536, 'x'), 100 << 20),
         "flux INDI refusé : un élément de plus de 1 Mo"},
        {"an endless stream without end tag",
         chunks("<defTextVector device='a' name='TIME_UTC'>",
                QByteArray("<defText name='UTC'>1</defText>\n").repeated(2000), 100 << 20),
         "flux INDI refusé : un élément de plus de 1 Mo"},
        {"an endless update of a property no check reads",
         chunks("<setNumberVector device='a' name='EQUATORIAL_EOD_COORD'>",
                QByteArray("<oneNumber name='RA'>1</oneNumber>\n").repeated(2000), 100 << 20),
         "flux INDI refusé : un élément de plus de 1 Mo"},
        // Four times the limit on one element, in messages of 38 bytes: only an
        // element's own size counts.
        {"many small messages are no element too large",
         chunks("", QByteArray("<message device='x' message='hello'/>\n").repeated(1000), 4 << 20), ""},
    };
    for (const Case& c : cases) {
        TIndiStream stream;
        QElapsedTimer timer;
        timer.start();
        const bool accepted = c.feed(stream);
        // Generous, and scaled for slow machines: it is there to catch work that grows faster than
        // the input, not to measure speed.
        EXPECT_LT(timer.elapsed(), 20000 * TimeScale()) << c.what;
        EXPECT_EQ(accepted, std::string(c.problem).empty()) << c.what;
        // rfind with position 0 can match only at the start, so this tests for a prefix; what
        // follows in the message may vary.
        EXPECT_EQ(stream.Problem().rfind(c.problem, 0), 0u) << c.what << ": " << stream.Problem();
        if (!accepted) {
            // A refusal is final for the stream. Even correct definitions are turned away
            // afterwards, since the place where the next message begins is no longer known.
            EXPECT_FALSE(stream.Feed(kDefinitions, kNow)) << c.what << ": read after its refusal";
        }
    }
}

TEST(IndiStream, ManyDevicesAndAbsurdNumbers)
{
    TIndiStream stream;
    QByteArray many;
    // Far more devices than the limit, each with three values that cannot be used.
    for (int i = 0; i < 200; ++i)
        many += QStringLiteral("<defNumberVector device='Mount %1' name='GEOGRAPHIC_COORD' state='Ok'>"
                               "<defNumber name='LAT'>NaN</defNumber><defNumber name='LONG'>999</defNumber>"
                               "<defNumber name='ELEV'>1e308</defNumber></defNumberVector>")
                    .arg(i)
                    .toUtf8();
    many += "<defNumberVector device='" + QByteArray(300, 'L') + "' name='GEOGRAPHIC_COORD'/>";
    // Too many mounts do not end the stream: Feed still returns true, and the complaint is found
    // only in Problem().
    ASSERT_TRUE(stream.Feed(many, kNow));
    EXPECT_EQ(stream.Mounts().size(), TIndiStream::kMountLimit);
    EXPECT_EQ(stream.Problem(), "plus de 16 montures sur le serveur INDI : les suivantes sont ignorées");
    const TMountState& first = stream.Mounts()[0].state;
    EXPECT_FALSE(first.latitude || first.eastLongitude || first.elevation);
    // One entry each for latitude, longitude and elevation. A mount with nothing readable is still
    // listed, so that the user can be told why it is not judged.
    EXPECT_EQ(first.unreadable.size(), 3u);
}

// ---------------------------------------------------------------- a loopback server

class IndiClientTest : public ::testing::Test {
protected:
    // Sockets and timers need a running application object, so it is created once, before the
    // first test of the suite.
    static void SetUpTestSuite() { StartCoreApplication(); }

    void SetUp() override
    {
        // No port is given, so the system picks a free one and tests running side by side do not
        // collide. Address() asks the server for it.
        ASSERT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            peer_ = server_.nextPendingConnection();
            ++connections_;
            // What arrives is appended, since one request may come in several pieces.
            QObject::connect(peer_, &QTcpSocket::readyRead, [this] { asked_ += peer_->readAll(); });
            // A test that wants its own server behaviour must set this before the client connects.
            if (onConnection_)
                onConnection_(peer_);
        });
    }

    // Valid only while the server listens: once closed, its port reads as 0.
    TIndiAddress Address() const { return TIndiAddress{QStringLiteral("127.0.0.1"), server_.serverPort()}; }

    // The client and the server share this thread, so neither advances unless events are
    // processed; a plain sleep would stop both. A condition that is never true makes it a pause
    // during which events still run. The condition is asked once more at the end, so a result that
    // came with the last events counts.
    static bool WaitUntil(const std::function<bool()>& done, int milliseconds = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    QTcpServer server_;
    // The latest connection, owned by the server. It is null until the server's own signal has
    // been handled, which may be after the client believes itself connected.
    QTcpSocket* peer_ = nullptr;
    int connections_ = 0;
    QByteArray asked_;
    std::function<void(QTcpSocket*)> onConnection_;
};

TEST_F(IndiClientTest, AsksForThePropertiesFollowsTheMountAndSendsOnlyWhenAsked)
{
    TIndiClient client;
    client.SetAddress(Address());
    // Waits for the end of the request, not for its first bytes, because the next line compares
    // the whole of it.
    ASSERT_TRUE(WaitUntil([&] { return asked_.contains("/>"); }));
    EXPECT_EQ(asked_, "<getProperties version=\"1.7\"/>\n");
    EXPECT_EQ(client.Link(), TIndiClient::TLink::Connected);
    peer_->write(kDefinitions);
    ASSERT_TRUE(WaitUntil([&] { return client.Mounts().size() == 1; }));
    EXPECT_EQ(client.Mounts()[0].state.eastLongitude, 12.0);
    // Read only: nothing more was said to the server (no connection, no new value).
    WaitUntil([] { return false; }, 200);
    EXPECT_EQ(asked_, "<getProperties version=\"1.7\"/>\n");

    // The server goes: the mount goes with it, and a retry waits 30 s.
    peer_->disconnectFromHost();
    ASSERT_TRUE(WaitUntil([&] { return client.Mounts().empty(); }));
    EXPECT_EQ(client.Link(), TIndiClient::TLink::WaitingToRetry);
    // Found through Qt's object tree: the client must keep its retry timer as a child, and as the
    // first QTimer found there. Another timer added to the client would need a name to tell them
    // apart.
    const auto* retry = client.findChild<QTimer*>();
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isActive());
    EXPECT_EQ(retry->interval(), TIndiClient::kRetryMilliseconds);
    // Clearing the address also stops the pending retry; otherwise a client switched off would
    // connect again later.
    client.SetAddress(std::nullopt);
    EXPECT_FALSE(retry->isActive());
    EXPECT_EQ(client.Link(), TIndiClient::TLink::Off);
}

// Only news is signalled: a mount that reports its coordinates several times a second
// and repeats its time every second wakes nothing. Its reports are still told (a
// setting's read-back waits for them).
TEST_F(IndiClientTest, OnlyNewsIsSignalled)
{
    TIndiClient client;
    int changes = 0, reports = 0;
    QObject::connect(&client, &TIndiClient::MountsChanged, [&] { ++changes; });
    QObject::connect(&client, &TIndiClient::Reported, [&](const TIndiReport&) { ++reports; });
    client.SetAddress(Address());
    // Both ends are awaited: the client may be connected before the server has handed out the
    // socket, and the next line writes to it.
    ASSERT_TRUE(WaitUntil([&] { return peer_ != nullptr && client.Link() == TIndiClient::TLink::Connected; }));
    peer_->write(kDefinitions);
    ASSERT_TRUE(WaitUntil([&] { return client.Mounts().size() == 1; }));
    // 2 h 10 min 30 s ahead: "2 h 10 min" whatever the milliseconds of its arrival.
    const auto ahead = [] {
        return QByteArray("<setTextVector device='Telescope Simulator' name='TIME_UTC' state='Ok'><oneText name='UTC'>")
               + QByteArray::fromStdString(IndiUtcText(SystemClockMilliseconds() + 7830000))
               + "</oneText><oneText name='OFFSET'>0.00</oneText></setTextVector>\n";
    };
    peer_->write(ahead());
    ASSERT_TRUE(WaitUntil([&] { return client.Mounts()[0].state.aheadSeconds.has_value(); }));
    // The count is taken once the first difference is measured, as that one is news and must not
    // be charged to the repeats.
    const int settled = changes;
    reports = 0;
    for (int k = 0; k < 10; ++k) {
        peer_->write(kCoordinates);
        peer_->write(ahead());
        // A short pause in each round lets the client read the messages as separate arrivals, as
        // from a real mount, and not as one block at the end.
        WaitUntil([] { return false; }, 30);
    }
    // Ten, not twenty: the time updates are reported, the coordinates are dropped before they
    // become reports.
    ASSERT_TRUE(WaitUntil([&] { return reports == 10; })) << reports;
    EXPECT_EQ(changes, settled) << "a repeated report was signalled";
    // News is.
    peer_->write(R"(<setNumberVector device="Telescope Simulator" name="GEOGRAPHIC_COORD" state="Ok">
        <oneNumber name="LONG">13</oneNumber></setNumberVector>)");
    // Exactly one signal more; the longitude went from 12 to 13.
    ASSERT_TRUE(WaitUntil([&] { return changes == settled + 1; }));
    EXPECT_EQ(client.Mounts()[0].state.eastLongitude, 13.0);
}

TEST_F(IndiClientTest, NeverBlocksAndRetriesWhileNoServerAnswers)
{
    // Read before the server closes. The port is then known to have no listener, so the connection
    // is refused.
    const quint16 port = server_.serverPort();
    server_.close();
    TIndiClient client;
    QElapsedTimer timer;
    timer.start();
    client.SetAddress(TIndiAddress{QStringLiteral("127.0.0.1"), port});
    // The failure is delivered later through the event loop, so the call itself must return at
    // once even with nobody at the other end.
    EXPECT_LT(timer.elapsed(), 100) << "connecting blocked";
    ASSERT_TRUE(WaitUntil([&] { return client.Link() == TIndiClient::TLink::WaitingToRetry; }));
    EXPECT_TRUE(client.Mounts().empty());
    // A server that does not answer is an ordinary state and is retried quietly; the problem text
    // is kept for streams that were refused.
    EXPECT_EQ(client.Problem(), "");
}

TEST_F(IndiClientTest, AServerThatAcceptsAndClosesOrFloodsIsLeftWithAWord)
{
    // Accepts and closes at once.
    onConnection_ = [](QTcpSocket* peer) { peer->close(); };
    {
        TIndiClient client;
        client.SetAddress(Address());
        ASSERT_TRUE(WaitUntil([&] { return client.Link() == TIndiClient::TLink::WaitingToRetry; }));
        // One connection only: the client waits before it tries again, and does not hammer a
        // server that keeps closing.
        EXPECT_EQ(connections_, 1);
    }
    // Floods one endless element: the client leaves it, its memory bounded, and the
    // event loop keeps turning meanwhile.
    onConnection_ = [](QTcpSocket* peer) {
        peer->write("<defTextVector device='x' name='TIME_UTC'><defText name='UTC'>");
        // The timer belongs to the socket and the socket is also the context of its connection, so
        // the flood ends with the connection and cannot write to a deleted object.
        auto* flood = new QTimer(peer);
        QObject::connect(flood, &QTimer::timeout, peer, [peer] {
            // New data is added only while less than 1 MiB waits to be sent; without this the
            // test's own send buffer would grow without limit when the client stops reading.
            if (peer->bytesToWrite() < (1 << 20))
                peer->write(QByteArray(256 * 1024, 'x'));
        });
        flood->start(1);
    };
    TIndiClient client;
    client.SetAddress(Address());
    // Counts the turns of a 10 ms timer in the same event loop; if the client held the loop while
    // it read the flood, the count would stay at 0.
    int turns = 0;
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] { ++turns; });
    counter.start(10);
    ASSERT_TRUE(WaitUntil([&] { return client.Link() == TIndiClient::TLink::WaitingToRetry; }, 10000));
    // The reason is still there after the connection was dropped, so it can be shown while the
    // client waits to retry.
    EXPECT_EQ(client.Problem().rfind("flux INDI refusé : un élément de plus de 1 Mo", 0), 0u) << client.Problem();
    EXPECT_GT(turns, 0);
}

} // namespace
