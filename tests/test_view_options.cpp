// The polar-scope view's options file: a table of files (missing, empty, unknown keys,
// bad values, other line ends) and the choices they give; files past the read's bounds,
// read in bounded time; a save read back byte for byte that keeps the unknown keys; a
// file that cannot be read never written over (as an ordinary user: the superuser
// reads a file of mode 0200); the latitude's three fields.

#include "ObserverPlace.h"
#include "Settings.h"
#include "TempFolder.h"
#include "TestPace.h"
#include "ViewOptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct OptionsCase {
    const char* name;
    std::optional<std::string> file; // none: no file at all
    TReticleChoice reticle;
    TViewOrientation view;
    int rotation;
    std::optional<double> latitude;
    int nightBrightness;
    std::vector<std::pair<std::string, std::string>> unknown;
    std::vector<std::pair<std::string, std::string>> refused; // key, value as read
};

using R = TReticleChoice;
using V = TViewOrientation;

const OptionsCase kCases[] = {
    {"no file", std::nullopt, R::Clock, V::Inverted, 0, std::nullopt, 100, {}, {}},
    {"empty file", "", R::Clock, V::Inverted, 0, std::nullopt, 100, {}, {}},
    {"every key, LF",
     "reticule=octant\nvue=miroir\nrotation=359\nlatitude=-33.87\nnuit-eclat=25\n",
     R::Octant,
     V::Mirror,
     359,
     -33.87,
     25,
     {},
     {}},
    {"CR LF, spaces, a comment, a blank line",
     "# mes choix\r\n\r\n reticule = trois-etoiles \r\nvue=droite\r\nrotation=7\r\n",
     R::ThreeStars,
     V::Straight,
     7,
     std::nullopt,
     100,
     {},
     {}},
    {"lone CR line ends, no final end",
     "reticule=horloge-annees\rlatitude=48.85\rnuit-eclat=50",
     R::ClockAndYears,
     V::Inverted,
     0,
     48.85,
     50,
     {},
     {}},
    {"UTF-8 mark first", "\xEF\xBB\xBFvue=droite\n", R::Clock, V::Straight, 0, std::nullopt, 100, {}, {}},
    {"unknown keys kept in file order",
     "futur=1\nreticule=octant\naffichage=grand écran\n",
     R::Octant,
     V::Inverted,
     0,
     std::nullopt,
     100,
     {{"futur", "1"}, {"affichage", "grand écran"}},
     {}},
    {"bad values fall back, each named once",
     "reticule=spirale\nvue=Droite\nrotation=360\nrotation=-180\nlatitude=48,8,5\nnuit-eclat=60\n",
     R::Clock,
     V::Inverted,
     0,
     std::nullopt,
     100,
     {},
     {{"reticule", "spirale"}, {"vue", "Droite"}, {"rotation", "-180"}, {"latitude", "48,8,5"}, {"nuit-eclat", "60"}}},
    {"latitude at the poles refused",
     "latitude=90\n",
     R::Clock,
     V::Inverted,
     0,
     std::nullopt,
     100,
     {},
     {{"latitude", "90"}}},
    {"latitude not a number",
     "latitude=nan\nrotation=1e2\n",
     R::Clock,
     V::Inverted,
     0,
     std::nullopt,
     100,
     {},
     {{"latitude", "nan"}, {"rotation", "1e2"}}},
    {"the last line of a key counts",
     "rotation=abc\nrotation=12\nvue=miroir\nvue=droite\n",
     R::Clock,
     V::Straight,
     12,
     std::nullopt,
     100,
     {},
     {}},
    {"accented words, a decimal comma, a turn back",
     "reticule=trois-étoiles\nvue=renversée\nlatitude=48,85\nrotation=-30\n",
     R::ThreeStars,
     V::Inverted,
     330,
     48.85,
     100,
     {},
     {}},
    {"the accented years' reticle, a southern comma",
     "reticule=horloge-années\nlatitude=-33,87\nrotation=-179\n",
     R::ClockAndYears,
     V::Inverted,
     181,
     -33.87,
     100,
     {},
     {}},
    {"a line without '=' is skipped", "reticule\nrotation=3\n", R::Clock, V::Inverted, 3, std::nullopt, 100, {}, {}},
};

class ViewOptionsFile : public ::testing::Test {
protected:
    std::string Path() const { return folder_.File("options_quorvel.txt"); }
    void Write(const std::string& text) const { std::ofstream(Path(), std::ios::binary) << text; }
    std::string Read() const
    {
        std::ifstream file(Path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    TempFolder folder_{"quorvel-options"};
};

TEST_F(ViewOptionsFile, TableOfFiles)
{
    for (const OptionsCase& c : kCases) {
        fs::remove(Path());
        if (c.file)
            Write(*c.file);
        const TViewOptions options = LoadViewOptions(Path());
        EXPECT_EQ(options.reticle, c.reticle) << c.name;
        EXPECT_EQ(options.view, c.view) << c.name;
        EXPECT_EQ(options.rotationDegrees, c.rotation) << c.name;
        EXPECT_EQ(options.latitudeDegrees, c.latitude) << c.name;
        EXPECT_EQ(options.nightBrightnessPercent, c.nightBrightness) << c.name;
        EXPECT_EQ(options.unknown, c.unknown) << c.name;
        EXPECT_EQ(options.refused, c.refused) << c.name;
    }
}

// The refused values named once, as read, control characters made visible.
TEST(ViewOptions, RefusedValuesAreNamedWithWhatWasRead)
{
    struct Case {
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        {"rotation=12\n", ""},
        {"reticule=octogone\n", "options_quorvel.txt : valeur refusée (reticule=octogone) ; valeur par défaut reprise"},
        {"reticule=octogone\nrotation=400\n",
         "options_quorvel.txt : valeurs refusées (reticule=octogone, rotation=400) ; valeurs par défaut reprises"},
        {"vue=a\x1b[2Jb\n", "options_quorvel.txt : valeur refusée (vue=a\xe2\x90\x9b[2Jb) ; valeur par défaut reprise"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RefusedOptionsText(ParseViewOptions(c.file)), c.text) << c.file;
}

TEST_F(ViewOptionsFile, SaveKeepsUnknownKeysAndReadsBackTheSame)
{
    Write("reticule=trois-etoiles\r\nfutur=1\r\nrotation=abc\r\nlatitude=-12.5\r\n");
    TViewOptions options = LoadViewOptions(Path());
    options.view = TViewOrientation::Mirror;
    SaveViewOptions(Path(), options);
    EXPECT_EQ(Read(), "# quorvel : options du viseur polaire\n"
                      "reticule=trois-etoiles\n"
                      "vue=miroir\n"
                      "rotation=0\n"
                      "latitude=-12.5\n"
                      "nuit-eclat=100\n"
                      "futur=1\n");
    TViewOptions again = LoadViewOptions(Path());
    options.refused.clear(); // the bad rotation was saved as its default
    EXPECT_EQ(again, options);
}

// What an observer wrote by hand in French is saved back in the plain forms.
TEST_F(ViewOptionsFile, HandWrittenFormsAreSavedPlain)
{
    Write("vue=renversée\nreticule=trois-étoiles\nlatitude=48,85\nrotation=-30\n");
    SaveViewOptions(Path(), LoadViewOptions(Path()));
    EXPECT_EQ(Read(), "# quorvel : options du viseur polaire\n"
                      "reticule=trois-etoiles\n"
                      "vue=renversee\n"
                      "rotation=330\n"
                      "latitude=48.85\n"
                      "nuit-eclat=100\n");
}

TEST_F(ViewOptionsFile, NeverTouchesTheFiveLineFile)
{
    const std::string settings = folder_.File(kSettingsFileName);
    std::ofstream(settings, std::ios::binary) << "13\r\n0\r\n2\r\n20\r\n0\r\n";
    EXPECT_EQ(ViewOptionsPath(settings), Path());
    SaveViewOptions(ViewOptionsPath(settings), TViewOptions{});
    std::ifstream file(settings, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "13\r\n0\r\n2\r\n20\r\n0\r\n");
    EXPECT_EQ(ViewOptionsPath("config_quorvel.txt"), "options_quorvel.txt");
}

// A file grown past what an options file can be costs the start no more than a small
// one: read to its first mebibyte, its first 256 unknown keys kept, a line past 4096
// bytes left out whole, and the load says that something was left out.
TEST_F(ViewOptionsFile, AFileBeyondTheBoundsIsReadInBoundedTimeAndSaysSo)
{
    std::string manyKeys; // 100 000 unknown keys, 889 kB, then a choice
    for (int i = 0; i < 100'000; ++i)
        manyKeys += "k" + std::to_string(i) + "=v\n";
    manyKeys += "reticule=octant\n";
    std::string keysAtBound;
    for (std::size_t i = 0; i < kMaxUnknownViewOptions; ++i)
        keysAtBound += "cle" + std::to_string(i) + "=v\n";
    struct Case {
        const char* name;
        std::string text;
        std::streamoff holeAfter; // a hole of that many bytes (no disk) after the text, 0 none
        TReticleChoice reticle;
        TViewOrientation view;
        int rotation;
        std::size_t unknown;
        bool cut;
    };
    const Case cases[] = {
        {"100 000 unknown keys", manyKeys, 0, R::Octant, V::Inverted, 0, kMaxUnknownViewOptions, true},
        {"200 MB: a line, then a hole", "reticule=trois-etoiles\n", 200'000'000, R::ThreeStars, V::Inverted, 0, 0,
         true},
        {"a line past 4096 bytes", "futur=" + std::string(5000, 'x') + "\nvue=miroir\n", 0, R::Clock, V::Mirror, 0, 0,
         true},
        {"a line across the mebibyte's end is left out, not read cut short",
         std::string(kMaxViewOptionsBytes - 11, '\n') + "rotation=123\n", 0, R::Clock, V::Inverted, 0, 0, true},
        {"the same line inside the bound", std::string(kMaxViewOptionsBytes - 13, '\n') + "rotation=123\n", 0, R::Clock,
         V::Inverted, 123, 0, false},
        {"256 unknown keys and one more: that one left out", keysAtBound + "autre=1\n", 0, R::Clock, V::Inverted, 0,
         kMaxUnknownViewOptions, true},
        {"255 unknown keys and one again: nothing left out",
         keysAtBound.substr(0, keysAtBound.rfind("cle255")) + "cle0=2\n", 0, R::Clock, V::Inverted, 0,
         kMaxUnknownViewOptions - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
            out << c.text;
            if (c.holeAfter > 0) {
                out.seekp(c.holeAfter, std::ios::cur);
                out << "vue=droite\n";
            }
        }
        const auto start = std::chrono::steady_clock::now();
        const TViewOptionsRead read = ReadViewOptions(Path());
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // 32 s for the first case, when quadratic.
        EXPECT_LT(elapsed, std::chrono::milliseconds(1000) * TimeScale());
        EXPECT_FALSE(read.failed);
        EXPECT_EQ(read.options.reticle, c.reticle);
        EXPECT_EQ(read.options.view, c.view);
        EXPECT_EQ(read.options.rotationDegrees, c.rotation);
        EXPECT_EQ(read.options.unknown.size(), c.unknown);
        EXPECT_EQ(read.options.cut, c.cut);
        EXPECT_EQ(ViewOptionsReadLine("quorvel", Path(), read).empty(), !c.cut);
        EXPECT_EQ(ViewOptionsReadNote(read).empty(), !c.cut);
    }
    // What was kept is written back in file order; the rest is gone.
    Write(manyKeys);
    ASSERT_TRUE(SaveViewOptionChanges(Path(), TViewOptionChanges{}).ok);
    const TViewOptions saved = LoadViewOptions(Path());
    EXPECT_FALSE(saved.cut);
    ASSERT_EQ(saved.unknown.size(), kMaxUnknownViewOptions);
    EXPECT_EQ(saved.unknown.front(), (std::pair<std::string, std::string>{"k0", "v"}));
    EXPECT_EQ(saved.unknown.back(), (std::pair<std::string, std::string>{"k255", "v"}));
    EXPECT_EQ(saved.reticle, R::Octant);
}

// A save writes the run's changes over what the file holds when it saves, and the same
// bytes not again.
TEST_F(ViewOptionsFile, ASaveMergesTheRunsChangesIntoTheFile)
{
    Write("# a moi\nvue=miroir\nma-cle=gardee\n");
    TViewOptionChanges changes;
    changes.rotationDegrees = 45;
    changes.latitudeDegrees = std::optional<double>{};
    ASSERT_TRUE(SaveViewOptionChanges(Path(), changes).ok);
    const std::string merged = "# quorvel : options du viseur polaire\n"
                               "reticule=horloge\nvue=miroir\nrotation=45\nnuit-eclat=100\nma-cle=gardee\n";
    EXPECT_EQ(Read(), merged);
    // Unchanged: a read-only file of the same bytes is no failure, and not touched.
    ASSERT_EQ(chmod(Path().c_str(), 0444), 0);
    const TSaveOutcome again = SaveViewOptionChanges(Path(), changes);
    EXPECT_TRUE(again.ok) << again.reason;
    changes.reticle = TReticleChoice::Octant;
    const TSaveOutcome refused = SaveViewOptionChanges(Path(), changes);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.reason, kReadOnlyFileReason);
    EXPECT_EQ(Read(), merged);
}

// The observer's file, unreadable for a moment (mode 0200): the defaults never replace
// it. The load says so, a save writes nothing; once the file reads again, the save
// merges the run's changes into it.
TEST_F(ViewOptionsFile, AFileThatCannotBeReadIsNeverWritten)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads a file of mode 0200 (view_options_as_user runs this as nobody)";
    const std::string file =
        "reticule=horloge-annees\nvue=miroir\nrotation=45\nlatitude=48.85\nnuit-eclat=50\nma-cle=gardee\n";
    Write(file);
    ASSERT_EQ(chmod(Path().c_str(), 0200), 0);

    const TViewOptionsRead read = ReadViewOptions(Path());
    EXPECT_TRUE(read.failed);
    EXPECT_EQ(read.options, TViewOptions{});
    EXPECT_EQ(ViewOptionsReadLine("quorvel", Path(), read),
              "quorvel : options du viseur polaire non lues dans " + Path()
                  + " : accès refusé ; le fichier est gardé tel quel, les choix de cette séance ne seront "
                    "enregistrés qu'une fois qu'il pourra être lu\n");
    EXPECT_EQ(
        ViewOptionsReadNote(read),
        "options_quorvel.txt illisible (accès refusé) : choix valables pour cette séance, fichier gardé tel quel");

    TViewOptionChanges changes;
    changes.nightBrightnessPercent = 70;
    const TSaveOutcome refused = SaveViewOptionChanges(Path(), changes);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(SaveFailureLine("quorvel", refused), "quorvel : réglages non enregistrés dans " + Path()
                                                       + " : le fichier n'a pas pu être lu (accès refusé)\n");
    struct stat status { };
    ASSERT_EQ(stat(Path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0200u) << "written over";
    ASSERT_EQ(chmod(Path().c_str(), 0600), 0);
    EXPECT_EQ(Read(), file);

    ASSERT_TRUE(SaveViewOptionChanges(Path(), changes).ok);
    EXPECT_EQ(Read(), "# quorvel : options du viseur polaire\nreticule=horloge-annees\nvue=miroir\nrotation=45\n"
                      "latitude=48.85\nnuit-eclat=70\nma-cle=gardee\n");
}

TEST(ViewOptions, LatitudeFields)
{
    struct Case {
        const char* degrees;
        const char* minutes;
        bool south;
        std::optional<double> latitude;
    };
    const Case cases[] = {
        {"48", "51", false, 48.85},       {"33", "52", true, -(33 + 52 / 60.0)},
        {" 0", "0 ", false, 0.0},         {"89", "59", true, -(89 + 59 / 60.0)},
        {"90", "0", false, std::nullopt}, {"45", "60", false, std::nullopt},
        {"", "10", false, std::nullopt},  {"4a", "0", false, std::nullopt},
        {"-4", "0", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> latitude = LatitudeOfParts(c.degrees, c.minutes, c.south);
        ASSERT_EQ(latitude.has_value(), c.latitude.has_value()) << c.degrees << " " << c.minutes;
        if (latitude) {
            EXPECT_NEAR(*latitude, *c.latitude, 1e-12) << c.degrees << " " << c.minutes;
        }
    }
    // Out of range, the fields are marked and say why; half typed, nothing yet.
    struct Marked {
        const char* degrees;
        const char* minutes;
        const char* reason; // nullptr: no mark
    };
    const Marked marked[] = {
        {"48", "51", nullptr},
        {"", "", nullptr},
        {"4a", "7", nullptr},
        {"95", "10", "« 95 » est hors de la plage : les degrés de latitude vont de 0 à 89.\n"},
        {"90", "0", "« 90 » est hors de la plage : les degrés de latitude vont de 0 à 89.\n"},
        {"45", "60", "« 60 » est hors de la plage : les minutes de latitude vont de 0 à 59.\n"},
        {"99", "99",
         "« 99 » est hors de la plage : les degrés de latitude vont de 0 à 89.\n"
         "« 99 » est hors de la plage : les minutes de latitude vont de 0 à 59.\n"},
    };
    for (const Marked& m : marked) {
        const std::optional<TWarning> warning = LatitudePartsWarning(m.degrees, m.minutes);
        ASSERT_EQ(warning.has_value(), m.reason != nullptr) << m.degrees << " " << m.minutes;
        if (warning) {
            EXPECT_EQ(warning->headline, "latitude hors plage");
            EXPECT_EQ(warning->reason, std::string(m.reason) + "Le viseur garde la dernière latitude valable.");
        }
    }

    const TLatitudeParts paris = LatitudePartsOf(48.85);
    EXPECT_EQ(paris.degrees, 48);
    EXPECT_EQ(paris.minutes, 51);
    EXPECT_FALSE(paris.south);
    const TLatitudeParts carry = LatitudePartsOf(-33.9999);
    EXPECT_EQ(carry.degrees, 34);
    EXPECT_EQ(carry.minutes, 0);
    EXPECT_TRUE(carry.south);
    EXPECT_EQ(TurnedRotation(359, 1), 0);
    EXPECT_EQ(TurnedRotation(0, -1), 359);
    EXPECT_EQ(TurnedRotation(5, -370), 355);
    EXPECT_EQ(NextOrientation(TViewOrientation::Mirror), TViewOrientation::Inverted);
    EXPECT_EQ(ReticleForHemisphere(TReticleChoice::ThreeStars, true), TReticleChoice::Octant);
    EXPECT_EQ(ReticleForHemisphere(TReticleChoice::Octant, false), TReticleChoice::ThreeStars);
    EXPECT_EQ(ReticleForHemisphere(TReticleChoice::ClockAndYears, true), TReticleChoice::ClockAndYears);
}

} // namespace
