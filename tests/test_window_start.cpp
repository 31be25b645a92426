// The running window's side of a second start: the command line handed over through
// the local socket, and the window brought to the front (offscreen platform).

#include "CommandLine.h"
#include "SingleInstance.h"
#include "Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Arguments = std::vector<std::string>;

// The QApplication is shared by the whole suite, while googletest builds a new fixture object for
// each test, so each test gets its own temporary folder and with it its own settings paths.
class WindowStartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static because QApplication keeps references to argc and argv for as long as it lives;
        // plain locals would dangle once this function returns.
        static int argc = 1;
        static char name[] = "test_window";
        static char* argv[] = {name, nullptr};
        // A process may hold only one QApplication, so an existing one is reused.
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // A settings path of this test's own, so that no other run's window answers.
    std::string SettingsPath(const char* folder = "a") const
    {
        // The same folder name gives the same path within a test, which is how two instances are
        // made to meet; the folder itself is not created here.
        return dir_.filePath(QString::fromLatin1(folder)).toStdString() + "/config_quorvel.txt";
    }

    // Delivery and activation need a running event loop, so this pumps events between checks. The
    // condition is tested before the first pump and once more at the end, so it must be cheap and
    // harmless to repeat.
    static bool WaitUntil(const std::function<bool()>& done, int milliseconds = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    QTemporaryDir dir_;
};

TEST_F(WindowStartTest, ASecondStartHandsItsArgumentsOverByteForByte)
{
    // No arguments, an empty argument, Latin-1 bytes that are not valid UTF-8, the same word in
    // UTF-8, and 3000 bytes in one argument: decoding to text or splitting at spaces would alter
    // some of these.
    const std::vector<Arguments> cases = {
        {},
        {"--nuit"},
        {"-platform", "xcb", "--help-all"},
        {"", "two words", "\xe9t\xe9", "\xc3\xa9t\xc3\xa9", std::string(3000, 'x')},
    };
    TSingleInstance first(SettingsPath());
    std::vector<Arguments> received;
    first.onCommandLine = [&received](const Arguments& arguments) { received.push_back(arguments); };
    ASSERT_TRUE(first.ListenOrHandOver({}));

    for (const Arguments& arguments : cases) {
        // Waiting on the count, not the content, also proves the delivery of an empty list, and
        // makes back() valid below.
        const std::size_t before = received.size();
        TSingleInstance second(SettingsPath());
        EXPECT_FALSE(second.ListenOrHandOver(arguments)) << "the second start would open a window";
        ASSERT_TRUE(WaitUntil([&] { return received.size() > before; }));
        EXPECT_EQ(received.back(), arguments);
    }
    EXPECT_EQ(received.size(), cases.size());
}

TEST_F(WindowStartTest, AnotherSettingsFileOrUserIsAnotherWindow)
{
    EXPECT_NE(TSingleInstance::ServerName(SettingsPath("a"), getuid()),
              TSingleInstance::ServerName(SettingsPath("b"), getuid()));
    EXPECT_NE(TSingleInstance::ServerName(SettingsPath(), 1000), TSingleInstance::ServerName(SettingsPath(), 1001));
    EXPECT_EQ(TSingleInstance::ServerName(SettingsPath(), 1000), TSingleInstance::ServerName(SettingsPath(), 1000));

    TSingleInstance one(SettingsPath("a"));
    TSingleInstance other(SettingsPath("b"));
    EXPECT_TRUE(one.ListenOrHandOver({}));
    EXPECT_TRUE(other.ListenOrHandOver({}));
}

TEST_F(WindowStartTest, OnceTheWindowIsGoneTheNextStartOpensOne)
{
    auto first = std::make_unique<TSingleInstance>(SettingsPath());
    ASSERT_TRUE(first->ListenOrHandOver({}));
    // The first instance must be destroyed before the next one asks, or the next would hand over
    // and return false.
    first.reset();
    TSingleInstance next(SettingsPath());
    EXPECT_TRUE(next.ListenOrHandOver({}));
}

TEST_F(WindowStartTest, AHandedOverCommandLineBringsTheWindowToTheFront)
{
    TForm1 form(QString::fromStdString(SettingsPath()));
    QWidget other;
    form.show();
    other.show();

    struct Case {
        const char* name;
        // The cases run in order on the same two windows, each starting from the active form the
        // previous one left.
        std::function<void()> before;
    };
    const Case cases[] = {
        {"minimised", [&] { form.showMinimized(); }},
        {"behind another window",
         [&] {
             other.raise();
             other.activateWindow();
         }},
        {"hidden",
         [&] {
             form.hide();
             other.activateWindow();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        // Without this wait, activation left from before could satisfy the check after the
        // hand-over.
        ASSERT_TRUE(WaitUntil([&] { return !form.isActiveWindow(); }));
        ActOnHandedOverCommandLine(form, {});
        EXPECT_TRUE(WaitUntil([&] { return form.isActiveWindow(); }));
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(form.isMinimized());
        EXPECT_EQ(QApplication::activeWindow(), &form);
    }
}

} // namespace
