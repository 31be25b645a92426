// The window when its settings file fails it: a save that cannot happen is told once
// (the error box in the window's look, and one line on the standard error) and a
// later success clears it; a file whose load failed is not replaced by the defaults
// unless the observer makes a choice; a hostile fifth line reaches the box short and
// visible. The polar-scope view's options file: a failed save told as the settings
// file's, a file that could not be read never written over. Offscreen platform; the
// choices are typed as the observer types them.

#include "Controls.h"
#include "Look.h"
#include "PolarView.h"
#include "Unit1.h"
#include "ViewOptions.h"
#include "WindowTesting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// What the process writes on its standard error while it lives, kept in a file.
class StandardErrorCapture {
public:
    StandardErrorCapture()
        : path_(fs::temp_directory_path() / ("quorvel-stderr-" + std::to_string(getpid())))
    {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~StandardErrorCapture()
    {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        fs::remove(path_);
    }
    // Our own lines: those that start with the program's name (the offscreen
    // platform adds warnings of its own).
    std::string Text() const
    {
        std::ifstream in(path_);
        std::string text;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("quorvel :", 0) == 0)
                text += line + "\n";
        return text;
    }

private:
    fs::path path_;
    int saved_ = -1;
};

struct SeenBox {
    bool seen = false;
    QString text;
    QImage pixels;
};

class WindowFaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartWindowApplication(); }

    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString Folder() const { return dir_.filePath(QStringLiteral("clock")); }
    QString SettingsFile() const { return Folder() + QStringLiteral("/config_quorvel.txt"); }

    static std::string Read(const QString& path)
    {
        std::ifstream in(path.toStdString(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return in ? text.str() : "(no file)";
    }

    // Waits up to `milliseconds` for an error box; reads it, grabs it and closes it.
    // `action`, when given, runs once the watch is on: a box it opens at once, in a
    // loop of its own, is closed as well.
    static SeenBox CloseErrorBox(int milliseconds, const std::function<void()>& action = {})
    {
        SeenBox seen;
        QElapsedTimer timer;
        timer.start();
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&seen, &poll] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            seen.seen = true;
            seen.text = box->text();
            seen.pixels = box->grab().toImage();
            box->accept();
            poll.stop();
        });
        poll.start();
        if (action)
            action();
        while (!seen.seen && timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        poll.stop();
        return seen;
    }

    // The observer types `text` into the degrees edit, in place of what is there.
    static void TypeDegrees(TForm1& form, const QString& text)
    {
        form.LabeledEdit1->setFocus();
        form.LabeledEdit1->selectAll();
        QTest::keyClicks(form.LabeledEdit1, text);
    }

    QString OptionsFile() const { return Folder() + QStringLiteral("/options_quorvel.txt"); }

    // A settings file of the observer's, so that the window opens without a word.
    void WriteSettings() const
    {
        ASSERT_TRUE(QDir().mkpath(Folder()));
        std::ofstream(SettingsFile().toStdString(), std::ios::binary) << "13\r\n1\r\n2\r\n20\r\n0\r\n";
    }

    // Ctrl+moins by night, as the observer presses it on the clock.
    static void PressDimmer(TForm1& form)
    {
        auto* dimmer = form.findChild<QShortcut*>(QStringLiteral("NightDimmerShortcut"));
        ASSERT_NE(dimmer, nullptr);
        ASSERT_TRUE(dimmer->isEnabled()) << "by day the key does nothing";
        emit dimmer->activated();
    }

    void TearDown() override
    {
        SetNightBrightness(100); // the look is the process's: the next test starts bright
    }

    QTemporaryDir dir_;
};

// Distinct colours in a grab: a box that shows its text has more than its background.
int Colours(const QImage& image)
{
    QList<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (!seen.contains(image.pixel(x, y)) && seen.size() < 10)
                seen.append(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

TEST_F(WindowFaults, AFailedSaveIsToldOnceAndASuccessClearsIt)
{
    ASSERT_TRUE(QDir().mkpath(Folder()));
    StandardErrorCapture err;
    TForm1 form(SettingsFile());
    form.show();
    const std::string told = "quorvel : réglages non enregistrés dans " + SettingsFile().toStdString()
                             + " : le dossier n'existe pas ou plus\n";

    struct Step {
        const char* name;
        bool folderThere;
        QString typed;
        bool boxShown;
        std::string savedLine3; // "" when nothing can be saved
        int linesTold;
    };
    const Step steps[] = {
        {"the folder deleted while running", false, "7", true, "", 1},
        {"failing again: nothing more said", false, "8", false, "", 1},
        {"the folder back: saved", true, "9", false, "9", 1},
        {"failing after a success: said again", false, "10", true, "", 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.folderThere)
            ASSERT_TRUE(QDir().mkpath(Folder()));
        else
            ASSERT_TRUE(QDir(Folder()).removeRecursively());
        TypeDegrees(form, step.typed);
        // The save comes once the choices have been still for a second.
        const SeenBox box = CloseErrorBox(step.boxShown ? 5000 : 2500);
        EXPECT_EQ(box.seen, step.boxShown);
        if (box.seen) {
            EXPECT_EQ(box.text,
                      QStringLiteral("Les réglages n'ont pas pu être enregistrés : le dossier n'existe pas ou "
                                     "plus.\nFichier : ")
                          + SettingsFile());
            EXPECT_GT(Colours(box.pixels), 2) << "the box shows nothing";
        }
        EXPECT_EQ(Read(SettingsFile()),
                  // A first start: the zone of the computer (UTC in these tests), "+0".
                  step.savedLine3.empty() ? "(no file)" : "12\r\n0\r\n" + step.savedLine3 + "\r\n\r\n0\r\n");
        std::string expected;
        for (int i = 0; i < step.linesTold; ++i)
            expected += told;
        EXPECT_EQ(err.Text(), expected);
    }
}

TEST_F(WindowFaults, APathThatIsNoFileIsReportedAndLeftAlone)
{
    // A folder named like the settings file: said at start, then left as it is at
    // close (no save is tried over a load that failed, and so no second box).
    ASSERT_TRUE(QDir().mkpath(SettingsFile()));
    StandardErrorCapture err;
    auto form = std::make_unique<TForm1>(SettingsFile());
    form->show();
    const SeenBox box = CloseErrorBox(5000);
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text,
              QStringLiteral("Le fichier de réglages est un dossier, pas un fichier.\nFichier : ") + SettingsFile());
    // A box at close would hold close() in its own loop: a timer answers it there.
    bool boxAtClose = false;
    QTimer::singleShot(300, [&boxAtClose] {
        if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxAtClose = true;
            shown->accept();
        }
    });
    form->close();
    QTest::qWait(500);
    EXPECT_FALSE(boxAtClose);
    EXPECT_TRUE(fs::is_directory(SettingsFile().toStdString()));
    EXPECT_TRUE(fs::is_empty(SettingsFile().toStdString()));
    EXPECT_EQ(err.Text(), "");
}

TEST_F(WindowFaults, AFileThatCouldNotBeReadIsKeptUnlessAChoiceIsMade)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads a file of mode 0200 (faults_window_as_user runs this as nobody)";
    const std::string choices = "13\r\n1\r\n2\r\n20\r\n0\r\n";
    struct Case {
        const char* name;
        bool choiceMade;
        std::string after; // the file's bytes after the close, read with owner-read given back
    };
    const Case cases[] = {
        {"closed without a choice: the observer's file stays", false, choices},
        {"a choice made: saved, readable again", true, "0\r\n0\r\n5\r\n\r\n0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(Folder()));
        {
            std::ofstream out(SettingsFile().toStdString(), std::ios::binary | std::ios::trunc);
            out << choices;
        }
        chmod(SettingsFile().toStdString().c_str(), 0200);
        auto form = std::make_unique<TForm1>(SettingsFile());
        form->show();
        const SeenBox box = CloseErrorBox(5000);
        ASSERT_TRUE(box.seen);
        EXPECT_EQ(box.text, QStringLiteral("Accès au fichier refusé.\nFichier : ") + SettingsFile());
        if (c.choiceMade)
            TypeDegrees(*form, QStringLiteral("5"));
        form->close();
        struct stat status { };
        ASSERT_EQ(stat(SettingsFile().toStdString().c_str(), &status), 0);
        EXPECT_EQ((status.st_mode & S_IRUSR) != 0, c.choiceMade) << "owner-read is given back only by a save";
        chmod(SettingsFile().toStdString().c_str(), 0600);
        EXPECT_EQ(Read(SettingsFile()), c.after);
    }
}

// The view's options file fails its save as the settings file does: the same box and
// the same line on the standard error, once.
TEST_F(WindowFaults, AFailedSaveOfTheViewsOptionsIsToldAsTheSettingsFilesIs)
{
    struct Case {
        const char* name;
        std::function<bool(const std::string& options)> make; // false: cannot be made here
        std::string reason;
        bool inView; // the change made in the view (saved a second later), else Ctrl+moins on the clock
    };
    const auto readOnly = [](const std::string& options) {
        std::ofstream(options, std::ios::binary) << "vue=miroir\n";
        return chmod(options.c_str(), 0444) == 0;
    };
    const auto linkOfAnother = [](const std::string& options) {
        const passwd* nobody = getpwnam("nobody");
        const std::string target = options + ".cible";
        std::ofstream(target, std::ios::binary) << "vue=miroir\n";
        return geteuid() == 0 && nobody && symlink(target.c_str(), options.c_str()) == 0
               && lchown(options.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
    };
    const Case cases[] = {
        {"a read-only file, Ctrl+moins on the clock", readOnly, kReadOnlyFileReason, false},
        {"a read-only file, a change in the view", readOnly, kReadOnlyFileReason, true},
        {"a symbolic link of another user, a change in the view", linkOfAnother, kLinkOfAnotherUserReason, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(Folder()).removeRecursively());
        WriteSettings();
        if (!c.make(OptionsFile().toStdString())) {
            std::cout << "[ SKIPPED ] " << c.name << ": needs the superuser\n";
            continue;
        }
        StandardErrorCapture err;
        auto form = std::make_unique<TForm1>(SettingsFile());
        form->SetNightVision(true);
        form->show();
        if (c.inView) {
            ASSERT_TRUE(QTest::qWaitFor([&form] { return form->Placed(); }, 5000));
            form->OpenPolarView();
            ASSERT_NE(form->PolarView(), nullptr);
        }
        const auto change = [&form, &c](TViewOrientation view) {
            if (c.inView)
                form->PolarView()->SetView(view);
            else
                PressDimmer(*form);
        };
        const SeenBox box = CloseErrorBox(3000, [&] { change(TViewOrientation::Straight); });
        ASSERT_TRUE(box.seen);
        EXPECT_EQ(box.text, QStringLiteral("Les réglages n'ont pas pu être enregistrés : ")
                                + QString::fromStdString(c.reason) + QStringLiteral(".\nFichier : ") + OptionsFile());
        // Failing again: nothing more said.
        EXPECT_FALSE(CloseErrorBox(2000, [&] { change(TViewOrientation::Inverted); }).seen);
        form.reset();
        EXPECT_EQ(err.Text(),
                  "quorvel : réglages non enregistrés dans " + OptionsFile().toStdString() + " : " + c.reason + "\n");
        std::ifstream in(OptionsFile().toStdString(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "vue=miroir\n");
    }
}

// The observer's options file, unreadable (mode 0200) when the clock starts: said
// once on the standard error and in the view, never written over by the defaults,
// while the run's choices hold; once the file reads again, the next save merges them
// into what it holds.
TEST_F(WindowFaults, AnOptionsFileThatCouldNotBeReadIsNeverWrittenOver)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads a file of mode 0200 (faults_window_as_user runs this as nobody)";
    const std::string observers =
        "reticule=horloge-annees\nvue=miroir\nrotation=45\nlatitude=48.85\nnuit-eclat=50\nma-cle=gardee\n";
    WriteSettings();
    const std::string options = OptionsFile().toStdString();
    std::ofstream(options, std::ios::binary) << observers;
    ASSERT_EQ(chmod(options.c_str(), 0200), 0);
    const auto fileBytes = [&options] {
        chmod(options.c_str(), 0600);
        std::ifstream in(options, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    StandardErrorCapture err;
    auto form = std::make_unique<TForm1>(SettingsFile());
    form->SetNightVision(true); // quorvel --nuit
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&form] { return form->Placed(); }, 5000));
    EXPECT_FALSE(CloseErrorBox(1500, [&form] { PressDimmer(*form); }).seen) << "said once, on the standard error";
    EXPECT_EQ(NightBrightness(), 70) << "the run's choice holds";
    form->OpenPolarView();
    ASSERT_NE(form->PolarView(), nullptr);
    form->PolarView()->SetView(TViewOrientation::Straight);
    form->PolarView()->Refresh();
    EXPECT_TRUE(form->PolarView()->Note->text().contains(
        QStringLiteral("options_quorvel.txt illisible (accès refusé) : choix valables pour cette séance")))
        << form->PolarView()->Note->text().toStdString();
    QTest::qWait(1500); // the view's save, a second after the change
    EXPECT_FALSE(CloseErrorBox(100).seen);
    struct stat status { };
    ASSERT_EQ(stat(options.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0200u) << "written over";
    EXPECT_EQ(err.Text(), "quorvel : options du viseur polaire non lues dans " + options
                              + " : accès refusé ; le fichier est gardé tel quel, les choix de cette séance ne "
                                "seront enregistrés qu'une fois qu'il pourra être lu\n");

    // Readable again: the next save merges the run's choices (night step, orientation)
    // into the observer's file, its other keys kept.
    EXPECT_EQ(fileBytes(), observers);
    PressDimmer(*form);
    form->close(); // saves what waits
    EXPECT_EQ(fileBytes(), "# quorvel : options du viseur polaire\nreticule=horloge-annees\nvue=droite\n"
                           "rotation=45\nlatitude=48.85\nnuit-eclat=50\nma-cle=gardee\n");
}

TEST_F(WindowFaults, AHostileFifthLineReachesTheBoxShortAndVisible)
{
    ASSERT_TRUE(QDir().mkpath(Folder()));
    {
        std::ofstream out(SettingsFile().toStdString(), std::ios::binary);
        out << "13\r\n1\r\n2\r\n20\r\n\x1b[2J" << std::string(5'000'000, 'x') << "\r\n";
    }
    QElapsedTimer timer;
    timer.start();
    TForm1 form(SettingsFile());
    form.show();
    const SeenBox box = CloseErrorBox(5000);
    ASSERT_TRUE(box.seen);
    EXPECT_LT(timer.elapsed(), 4000) << "the window froze on the long line";
    EXPECT_EQ(box.text, QStringLiteral("'\u241B[2J") + QString(56, u'x')
                            + QStringLiteral("\u2026' n'est pas une valeur entière correcte.\nFichier : ")
                            + SettingsFile() + QStringLiteral(", ligne 5"));
    // Not replaced by the defaults: a fifth line that is no integer is repaired by the
    // next save, as ever.
    form.close();
    EXPECT_EQ(Read(SettingsFile()), "13\r\n1\r\n2\r\n20\r\n0\r\n");
}

} // namespace
