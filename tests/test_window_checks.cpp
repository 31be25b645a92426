// The window checks what it relies on, seen as the observer sees it: the first start
// on the computer's zone, the local time red on a wrong clock (from a gpsd of the
// test's own, and once from a real gpsd fed NMEA through a pseudo-terminal), the
// longitude held against the GPS and the zone's meridian, a typed text the edit
// rule replaced.

#include "CommandLine.h"
#include "LongitudeChecks.h"
#include "PolarView.h"
#include "RealGpsd.h"
#include "Unit1.h"
#include "WindowSources.h"

#include "Controls.h"
#include "SkyTips.h"
#include "WindowTesting.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

TKernelClockState Unsynchronised()
{
    return TKernelClockState{true, kKernelErrorCeilingSeconds, kKernelErrorCeilingSeconds};
}

TKernelClockState Synchronised()
{
    return TKernelClockState{true, 0.05, 0.002};
}

// Pixels of the day's warning red (204, 0, 0), or the night's (200, 0, 0), and
// their anti-aliased edges: strongly red, little else.
int RedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) >= 150 && qGreen(p) < 60 && qBlue(p) < 60)
                ++count;
        }
    return count;
}

class WindowChecksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartWindowApplication(); }

    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    void TearDown() override { TForm1::SetSourcesOfNextForms(QuietWindowSources()); }

    QString SettingsFile() const { return dir_.filePath(QStringLiteral("config_quorvel.txt")); }

    std::string ReadSettings() const
    {
        QFile file(SettingsFile());
        if (!file.open(QIODevice::ReadOnly))
            return "(none)";
        return file.readAll().toStdString();
    }

    void WriteSettings(const QByteArray& bytes) const
    {
        QFile file(SettingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::unique_ptr<TForm1> MakeForm(const TWindowSources& sources)
    {
        TForm1::SetSourcesOfNextForms(sources);
        auto form = std::make_unique<TForm1>(SettingsFile());
        form->SetClock([] { return TClockReading{2026, 12, 16, 21, 5, 3}; });
        form->show();
        form->Timer1Timer();
        return form;
    }

    QTemporaryDir dir_;
};

// A gpsd of the test's own on the loopback: it answers every client with the sky of
// a receiver that sees eight satellites and one fix `aheadSeconds` from the system
// clock, at the given place.
class FakeGpsd {
public:
    FakeGpsd(double aheadSeconds, double lat, double lon)
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [=, this] {
            QTcpSocket* peer = server_.nextPendingConnection();
            const QDateTime time = QDateTime::currentDateTimeUtc().addMSecs(static_cast<qint64>(aheadSeconds * 1000));
            QByteArray sky = R"({"class":"SKY","satellites":[)";
            for (int prn = 1; prn <= 8; ++prn)
                sky += QStringLiteral(R"({"PRN":%1,"ss":40,"used":true}%2)").arg(prn).arg(prn < 8 ? "," : "").toUtf8();
            peer->write(sky + "]}\n");
            peer->write(QStringLiteral(R"({"class":"TPV","mode":3,"time":"%1","lat":%2,"lon":%3})")
                            .arg(time.toString(Qt::ISODateWithMs))
                            .arg(lat)
                            .arg(lon)
                            .toUtf8()
                        + "\n");
        });
    }
    TGpsdAddress Address() const { return TGpsdAddress{QStringLiteral("127.0.0.1"), server_.serverPort()}; }

private:
    QTcpServer server_;
};

TWindowSources Sources(TKernelClockState kernel, std::optional<TGpsdAddress> gpsd)
{
    TWindowSources sources = QuietWindowSources();
    sources.kernelClock = [kernel] { return kernel; };
    sources.gpsd = std::move(gpsd);
    return sources;
}

// --gpsd on the command line: the window asks where it says from its first moment,
// and a second start's --gpsd moves the running window's connection; a start
// without it leaves the connection alone; "aucun" and "none" drop it.
TEST_F(WindowChecksTest, TheCommandLinesGpsdIsWhereTheWindowAsks)
{
    QTcpServer first, second;
    ASSERT_TRUE(first.listen(QHostAddress::LocalHost));
    ASSERT_TRUE(second.listen(QHostAddress::LocalHost));
    const auto address = [](const QTcpServer& server) {
        return "--gpsd=127.0.0.1:" + std::to_string(server.serverPort());
    };
    QList<QTcpSocket*> peers;
    const auto take = [&peers](QTcpServer& server) {
        QObject::connect(&server, &QTcpServer::newConnection, [&server, &peers] {
            while (QTcpSocket* peer = server.nextPendingConnection())
                peers.append(peer);
        });
    };
    take(first);
    take(second);
    const auto connectedTo = [&peers](const QTcpServer& server) {
        for (QTcpSocket* peer : peers)
            if (peer->localPort() == server.serverPort() && peer->state() == QAbstractSocket::ConnectedState)
                return true;
        return false;
    };

    // At start: the program hands the command line's address to the window it makes.
    const TWindowCommandLine line = ReadWindowCommandLine({address(first)});
    ASSERT_EQ(line.request, TWindowCommandLine::TRequest::OpenWindow);
    TWindowSources sources = QuietWindowSources();
    sources.gpsd = GpsdOfCommandLine(line);
    auto form = MakeForm(sources);
    ApplyWindowOptions(*form, line);
    ASSERT_TRUE(WaitUntil([&] { return connectedTo(first); }));

    struct Step {
        std::vector<std::string> handedOver;
        const QTcpServer* connected; // nullptr: none
    };
    const Step steps[] = {
        {{"--nuit"}, &first}, // no --gpsd: the window goes on asking where it asked
        {{address(second)}, &second}, {{"--gpsd=aucun"}, nullptr},
        {{address(first)}, &first},   {{"--gpsd=none"}, nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.handedOver.front());
        ActOnHandedOverCommandLine(*form, step.handedOver);
        for (const QTcpServer* server : {&first, &second}) {
            const bool wanted = server == step.connected;
            EXPECT_TRUE(WaitUntil([&] { return connectedTo(*server) == wanted; })) << server->serverPort();
        }
        EXPECT_EQ(form->Gpsd()->Address().has_value(), step.connected != nullptr);
    }
    // The default, without the option: gpsd's own port on this machine.
    EXPECT_EQ(GpsdOfCommandLine(ReadWindowCommandLine({})), TGpsdAddress{});
    qDeleteAll(peers);
}

// ---------------------------------------------------------------- the first start

TEST_F(WindowChecksTest, TheFirstStartOpensOnTheComputersZoneAndSavesIt)
{
    struct Case {
        const char* zone;
        QDateTime at;
        std::string saved; // the file the close writes
        bool guard;
    };
    const Case cases[] = {
        {"Europe/Paris", QDateTime(QDate(2026, 1, 15), QTime(21, 0), Qt::UTC), "13\r\n0\r\n\r\n\r\n0\r\n", false},
        {"Europe/Paris", QDateTime(QDate(2026, 7, 15), QTime(21, 0), Qt::UTC), "13\r\n1\r\n\r\n\r\n0\r\n", false},
        {"America/New_York", QDateTime(QDate(2026, 1, 15), QTime(21, 0), Qt::UTC), "7\r\n0\r\n\r\n\r\n0\r\n", false},
        {"America/New_York", QDateTime(QDate(2026, 7, 15), QTime(21, 0), Qt::UTC), "7\r\n1\r\n\r\n\r\n0\r\n", false},
        // No whole-hour choice: the closest, and the guard says so.
        {"Asia/Kolkata", QDateTime(QDate(2026, 1, 15), QTime(21, 0), Qt::UTC), "17\r\n0\r\n\r\n\r\n0\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.at.toString(Qt::ISODate).toStdString());
        QFile::remove(SettingsFile());
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid());
        TWindowSources sources = QuietWindowSources();
        sources.zoneOffsets = [zone, at = c.at] {
            return TZoneOffsets{zone.offsetFromUtc(at), zone.daylightTimeOffset(at)};
        };
        auto form = MakeForm(sources);
        EXPECT_EQ(form->ZoneGuardShown(), c.guard);
        EXPECT_EQ(RedPixels(form->Label4->grab().toImage()) > 0, c.guard);
        form->close();
        EXPECT_EQ(ReadSettings(), c.saved);
    }
}

TEST_F(WindowChecksTest, TheEmptyEditsShowTheirUnitsAsPlaceholders)
{
    auto form = MakeForm(QuietWindowSources());
    EXPECT_EQ(form->LabeledEdit1->placeholderText(), QStringLiteral("°"));
    EXPECT_EQ(form->LabeledEdit2->placeholderText(), QStringLiteral("′"));
    for (QLineEdit* edit : {static_cast<QLineEdit*>(form->LabeledEdit1), static_cast<QLineEdit*>(form->LabeledEdit2)}) {
        const QImage shown = edit->grab().toImage();
        const QString placeholder = edit->placeholderText();
        edit->setPlaceholderText(QString());
        EXPECT_NE(shown, edit->grab().toImage()) << "the placeholder is not drawn";
        edit->setPlaceholderText(placeholder);
    }
}

// ---------------------------------------------------------------- the clock's verdict

TEST_F(WindowChecksTest, AGpsTenMinutesAheadOfAnUnsynchronisedClockTurnsTheLocalTimeRed)
{
    struct Case {
        const char* what;
        TKernelClockState kernel;
        double ahead;
        bool red;
        const char* tooltipStart;
    };
    const Case cases[] = {
        {"unsynchronised, GPS 10 min ahead", Unsynchronised(), 600, true,
         "Heure fausse : d'après le GPS, l'horloge de l'ordinateur retarde de 10 min."},
        {"unsynchronised, GPS 10 min behind", Unsynchronised(), -600, true,
         "Heure fausse : d'après le GPS, l'horloge de l'ordinateur avance de 10 min."},
        {"synchronised: a GPS never turns it red", Synchronised(), 600, false,
         "Heure fiable : l'horloge de l'ordinateur est synchronisée par un service de temps"},
        {"unsynchronised, GPS agrees", Unsynchronised(), 0, false,
         "Heure fiable : d'après le GPS, l'horloge de l'ordinateur est à l'heure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeGpsd gpsd(c.ahead, 48.85, 2.35);
        auto form = MakeForm(Sources(c.kernel, gpsd.Address()));
        ASSERT_TRUE(WaitUntil([&] { return form->Gpsd()->Fix().has_value(); }));
        EXPECT_EQ(RedPixels(form->Label1->grab().toImage()) > 0, c.red);
        EXPECT_TRUE(form->Label1->toolTip().startsWith(QString::fromUtf8(c.tooltipStart)))
            << form->Label1->toolTip().toStdString();
        if (c.red) {
            EXPECT_TRUE(form->Label1->toolTip().endsWith(QStringLiteral(" d'autant.")));
            // By night: red 200, as the zone guard's captions.
            form->SetNightVision(true);
            const QImage night = form->Label1->grab().toImage();
            int bright = 0;
            for (int y = 0; y < night.height(); ++y)
                for (int x = 0; x < night.width(); ++x)
                    bright += night.pixel(x, y) == qRgb(200, 0, 0);
            EXPECT_GT(bright, 0);
        }
    }
    // Without gpsd, nothing turns red and the tooltip says the time is not checked.
    auto form = MakeForm(Sources(Unsynchronised(), std::nullopt));
    EXPECT_EQ(RedPixels(form->Label1->grab().toImage()), 0);
    EXPECT_EQ(form->Label1->toolTip(),
              QStringLiteral("Heure non vérifiée : l'horloge de l'ordinateur n'est synchronisée par aucun service de "
                             "temps et aucun GPS n'est consulté. L'heure sidérale n'est juste que si l'horloge "
                             "l'est."));
}

TEST_F(WindowChecksTest, TheGpsLatitudeGivesThePoleStarTipItsAltitude)
{
    FakeGpsd gpsd(0, 48.85, 2.35);
    auto form = MakeForm(Sources(Unsynchronised(), gpsd.Address()));
    ASSERT_TRUE(WaitUntil([&] { return form->Gpsd()->Fix().has_value(); }));
    QTest::mouseMove(form->Label8, form->Label8->rect().center() - QPoint(1, 0));
    QTest::mouseMove(form->Label8, form->Label8->rect().center());
    const auto tip = [&] { return form->findChild<TSkyTip*>(QStringLiteral("PoleStarTip")); };
    ASSERT_TRUE(WaitUntil([&] { return tip() && tip()->isVisible(); }));
    // Polaris stands about as high as the site's latitude, refraction added.
    const QString text = tip()->Text->text();
    const qsizetype at = text.indexOf(QStringLiteral("hauteur : "));
    ASSERT_GE(at, 0) << text.toStdString();
    const double altitude = text.mid(at + 10, 4).replace(u',', u'.').toDouble();
    EXPECT_NEAR(altitude, 48.85, 1.0) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("étoile polaire : Polaris")));
}

// ---------------------------------------------------------------- the longitude

TEST_F(WindowChecksTest, TheLongitudeIsHeldAgainstTheGpsAndCtrlGTakesIt)
{
    FakeGpsd gpsd(0, 48.85, 2.35);
    WriteSettings("13\r\n0\r\n35\r\n0\r\n0\r\n"); // "2.35" typed became 35°
    auto form = MakeForm(Sources(Unsynchronised(), gpsd.Address()));
    ASSERT_TRUE(WaitUntil([&] { return form->Gpsd()->Fix().has_value(); }));
    const auto captionRed = [&] {
        const QImage box = form->RadioGroup1->grab().toImage();
        return RedPixels(box.copy(0, 0, box.width(), 14));
    };
    EXPECT_TRUE(form->LongitudeFlagged());
    EXPECT_GT(captionRed(), 0);
    const QString both = QStringLiteral("longitude choisie : 35° 00′ est\nlongitude du GPS : 2° 21′ est");
    for (QWidget* w : {static_cast<QWidget*>(form->RadioGroup1), static_cast<QWidget*>(form->LabeledEdit1),
                       static_cast<QWidget*>(form->LabeledEdit2)})
        EXPECT_TRUE(w->toolTip().contains(both)) << w->objectName().toStdString() << ": " << w->toolTip().toStdString();

    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(form->LabeledEdit1->text(), QStringLiteral("2"));
    EXPECT_EQ(form->LabeledEdit2->text(), QStringLiteral("21"));
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), 0);
    EXPECT_FALSE(form->LongitudeFlagged());
    EXPECT_EQ(captionRed(), 0);
    // An observer's choice: saved as any other.
    EXPECT_TRUE(WaitUntil([&] { return ReadSettings() == "13\r\n0\r\n2\r\n21\r\n0\r\n"; }, 3000)) << ReadSettings();
}

// The GPS's longitude taken is no refused typing: the mark goes, also from an edit
// whose text Ctrl+G leaves as it was (2° 00′: the minutes' "0").
TEST_F(WindowChecksTest, CtrlGClearsTheMarkOfARefusedText)
{
    FakeGpsd gpsd(0, 48.85, 2.0);
    WriteSettings("13\r\n0\r\n35\r\n0\r\n0\r\n");
    auto form = MakeForm(Sources(Synchronised(), gpsd.Address()));
    ASSERT_TRUE(WaitUntil([&] { return form->Gpsd()->Fix().has_value(); }));
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TLabeledEdit* minutes = form->LabeledEdit2;
    minutes->setFocus();
    minutes->selectAll();
    QTest::keyClicks(minutes, QStringLiteral("x"));
    EXPECT_EQ(minutes->text(), QStringLiteral("0"));
    EXPECT_GT(RedPixels(minutes->grab().toImage()), 20);
    QTest::keyClick(minutes, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(form->LabeledEdit1->text(), QStringLiteral("2"));
    EXPECT_EQ(minutes->text(), QStringLiteral("0"));
    EXPECT_EQ(RedPixels(minutes->grab().toImage()), 0);
    EXPECT_FALSE(minutes->toolTip().contains(QStringLiteral("« x »"))) << minutes->toolTip().toStdString();
}

TEST_F(WindowChecksTest, WithoutGpsEastAndWestSwappedAgainstTheZoneAreFlagged)
{
    struct Case {
        const char* file;
        bool flagged;
    };
    const Case cases[] = {
        {"7\r\n0\r\n73\r\n59\r\n0\r\n", true},   // New York's zone, 73° 59′ typed east
        {"7\r\n0\r\n73\r\n59\r\n1\r\n", false},  // ... west, as it should be
        {"12\r\n0\r\n110\r\n0\r\n1\r\n", false}, // a computer on UTC at 110° W
        {"13\r\n0\r\n2\r\n20\r\n1\r\n", false},  // Paris's zone, 2° 20′ west: near both ways
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteSettings(c.file);
        auto form = MakeForm(QuietWindowSources());
        const QImage box = form->RadioGroup1->grab().toImage();
        EXPECT_EQ(RedPixels(box.copy(0, 0, box.width(), 14)) > 0, c.flagged);
        EXPECT_EQ(form->RadioGroup1->toolTip(),
                  c.flagged ? QStringLiteral("73° 59′ est, loin du fuseau −5 (75° ouest) : est et ouest inversés ?")
                            : QString());
    }
}

// ---------------------------------------------------------------- a replaced text

TEST_F(WindowChecksTest, ATextTheSettingsFileGaveIsNoTypingAndIsNotMarked)
{
    WriteSettings("13\r\n0\r\nabc\r\n20\r\n0\r\n");
    auto form = MakeForm(QuietWindowSources());
    EXPECT_EQ(form->LabeledEdit1->text(), QStringLiteral("0"));
    EXPECT_EQ(RedPixels(form->LabeledEdit1->grab().toImage()), 0);
}

// ---------------------------------------------------------------- the polar-scope view

// The view beside the clock, once its picture follows the window's state.
TPolarView* OpenView(TForm1& form)
{
    EXPECT_TRUE(WaitUntil([&] { return form.Placed(); }));
    form.OpenPolarView();
    TPolarView* view = form.PolarView();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
    view->Refresh();
    return view;
}

// What the observer at the eyepiece sees of the warnings: the red of the line under
// the reading, and of the reading.
struct ViewWarningSeen {
    bool line = false;  // the line shows
    int lineRed = 0;    // its red pixels
    int readingRed = 0; // the reading's red pixels
    bool underReading = false;
};

ViewWarningSeen SeeWarnings(TPolarView* view)
{
    const QImage whole = Grab(view);
    const auto red = [&](QWidget* w) { return RedPixels(PixelsOf(whole, view, w)); };
    ViewWarningSeen seen;
    seen.line = view->Warning->isVisible() && !view->Warning->text().isEmpty();
    seen.lineRed = seen.line ? red(view->Warning) : 0;
    seen.readingRed = red(view->Reading);
    seen.underReading = view->Warning->geometry().top() >= view->Reading->geometry().bottom()
                        && view->Warning->geometry().bottom() < view->Drawing->geometry().top();
    return seen;
}

// A refused typing, marked in the clock and repeated in the view.
TEST_F(WindowChecksTest, ATypedTextTheRuleReplacedStaysMarkedUntilATextParsesAsTyped)
{
    auto form = MakeForm(QuietWindowSources());
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TLabeledEdit* degrees = form->LabeledEdit1;
    TLabeledEdit* minutes = form->LabeledEdit2;
    const auto red = [](QWidget* edit) { return RedPixels(edit->grab().toImage()); };
    degrees->setFocus();
    EXPECT_EQ(red(degrees), 0);
    QTest::keyClicks(degrees, QStringLiteral("2.35"));
    // The rule itself is unchanged: "2." became "0", the next digits followed it.
    EXPECT_EQ(degrees->text(), QStringLiteral("035"));
    EXPECT_EQ(form->Degrees(), 35);
    const QString said = QStringLiteral("« 2.35 » lu 35 ; tapez degrés et minutes séparément : 2° 21′ pour 2,35°");
    EXPECT_GT(red(degrees), 20);
    EXPECT_TRUE(degrees->toolTip().startsWith(said)) << degrees->toolTip().toStdString();

    // Leaving the edit, by Tab as the observer does, leaves the mark.
    QTest::keyClick(degrees, Qt::Key_Tab);
    ASSERT_TRUE(minutes->hasFocus());
    EXPECT_GT(red(degrees), 20);
    EXPECT_TRUE(degrees->toolTip().startsWith(said)) << degrees->toolTip().toStdString();
    // The view repeats it in the same words.
    TPolarView* view = OpenView(*form);
    view->Refresh();
    EXPECT_TRUE(view->Warning->toolTip().contains(said)) << view->Warning->toolTip().toStdString();
    EXPECT_GT(SeeWarnings(view).lineRed, 20);
    view->close();

    // A text typed afresh that parses as typed clears it.
    QApplication::setActiveWindow(form.get());
    degrees->setFocus();
    degrees->selectAll();
    QTest::keyClicks(degrees, QStringLiteral("2"));
    EXPECT_EQ(red(degrees), 0);
    EXPECT_FALSE(degrees->toolTip().contains(QStringLiteral("lu ")));

    // Out of range: marked the same way, and kept when the edit is left.
    minutes->setFocus();
    minutes->selectAll();
    QTest::keyClicks(minutes, QStringLiteral("75"));
    EXPECT_EQ(form->Minutes(), 75);
    QTest::keyClick(minutes, Qt::Key_Tab);
    EXPECT_FALSE(minutes->hasFocus());
    EXPECT_GT(red(minutes), 20);
    EXPECT_TRUE(
        minutes->toolTip().startsWith(QStringLiteral("« 75 » est hors de la plage : les minutes vont de 0 à 59.")));
    minutes->setFocus();
    minutes->selectAll();
    QTest::keyClicks(minutes, QStringLiteral("7"));
    EXPECT_EQ(red(minutes), 0);

    // Typing on after the replacement: the tooltip quotes what was typed, not "0c".
    struct Typed {
        const char* keys;
        const char* text; // what the edit shows
        const char* tooltip;
    };
    const Typed rows[] = {
        {"abc", "0", "« abc » lu 0 ; tapez un nombre entier de degrés, de 0 à 180"},
        {"2,35", "035", "« 2,35 » lu 35 ; tapez degrés et minutes séparément : 2° 21′ pour 2,35°"},
        {"-2", "02", "« -2 » lu 2 ; tapez 2 et choisissez ouest à côté"},
    };
    for (const Typed& row : rows) {
        degrees->setFocus();
        degrees->selectAll();
        QTest::keyClicks(degrees, QString::fromUtf8(row.keys));
        QTest::keyClick(degrees, Qt::Key_Tab);
        EXPECT_EQ(degrees->text(), QString::fromUtf8(row.text)) << row.keys;
        EXPECT_TRUE(degrees->toolTip().startsWith(QString::fromUtf8(row.tooltip)))
            << row.keys << ": " << degrees->toolTip().toStdString();
        EXPECT_GT(red(degrees), 20) << row.keys;
    }
    // Emptied, the edit is unmarked.
    degrees->setFocus();
    degrees->selectAll();
    QTest::keyClick(degrees, Qt::Key_Delete);
    EXPECT_EQ(red(degrees), 0);
}

// One set of keys for both windows: the observer at the polar scope has the view's
// focus by night, and must not need the bright clock. Each key is pressed in an edit
// of each window, as typed, and seen where the observer looks.
TEST_F(WindowChecksTest, EveryKeyActsFromEitherWindow)
{
    FakeGpsd gpsd(0, 48.85, 2.35);
    WriteSettings("13\r\n0\r\n35\r\n0\r\n0\r\n");
    auto form = MakeForm(Sources(Synchronised(), gpsd.Address()));
    ASSERT_TRUE(WaitUntil([&] { return form->Gpsd()->Fix().has_value(); }));
    TPolarView* view = OpenView(*form);
    // Pixels of any colour but red: many by day, none by night.
    const auto unred = [view] {
        const QImage image = Grab(view);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qGreen(image.pixel(x, y)) > 40 || qBlue(image.pixel(x, y)) > 40;
        return count;
    };
    const auto brightestRed = [view] {
        const QImage image = Grab(view);
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red = std::max(red, qRed(image.pixel(x, y)));
        return red;
    };
    struct Focus {
        const char* name;
        QWidget* window;
        QWidget* widget; // an edit: the keys must pass the typing
    };
    const Focus focuses[] = {{"view", view, view->LatitudeDegrees}, {"clock", form.get(), form->LabeledEdit2}};
    for (const Focus& f : focuses) {
        SCOPED_TRACE(f.name);
        form->LabeledEdit1->setText(QStringLiteral("35"));
        form->LabeledEdit2->setText(QStringLiteral("0"));
        if (!view->isVisible())
            OpenView(*form);
        const auto press = [&f](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            f.window->activateWindow();
            QApplication::setActiveWindow(f.window);
            EXPECT_TRUE(WaitUntil([&f] { return QApplication::activeWindow() == f.window; }));
            f.widget->setFocus();
            QTest::keyClick(f.widget, key, modifiers);
        };

        // Ctrl+N: the view by night; Ctrl+moins dims it, Ctrl+plus brings it back.
        EXPECT_GT(unred(), 1000);
        press(Qt::Key_N, Qt::ControlModifier);
        EXPECT_TRUE(WaitUntil([&] { return unred() == 0; })) << unred();
        const int full = brightestRed();
        EXPECT_GT(full, 150);
        press(Qt::Key_Minus, Qt::ControlModifier);
        EXPECT_TRUE(WaitUntil([&] { return brightestRed() < full - 30; })) << brightestRed();
        press(Qt::Key_Plus, Qt::ControlModifier);
        EXPECT_TRUE(WaitUntil([&] { return brightestRed() == full; })) << brightestRed();
        press(Qt::Key_N, Qt::ControlModifier);
        EXPECT_TRUE(WaitUntil([&] { return unred() > 1000; }));
        // Nothing was typed into the edit.
        EXPECT_TRUE(static_cast<QLineEdit*>(f.widget)->text().indexOf(QRegularExpression(QStringLiteral("[-+=nN]")))
                    < 0);

        // Ctrl+G: the GPS's longitude in the clock's edits.
        press(Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(form->LabeledEdit1->text(), QStringLiteral("2"));
        EXPECT_EQ(form->LabeledEdit2->text(), QStringLiteral("21"));

        // Ctrl+M: the mounts' box (no INDI server is asked here).
        press(Qt::Key_M, Qt::ControlModifier);
        QMessageBox* box = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            box = form->findChild<QMessageBox*>(QStringLiteral("MountBox"));
            return box != nullptr && box->isVisible();
        }));
        EXPECT_TRUE(box->text().contains(QStringLiteral("INDI"))) << box->text().toStdString();
        box->close();
        ASSERT_TRUE(WaitUntil([&] { return form->findChild<QMessageBox*>(QStringLiteral("MountBox")) == nullptr; }));

        // F11: the view fills its screen; Échap takes it back to its place.
        const QRect placed = view->geometry();
        press(Qt::Key_F11, Qt::NoModifier);
        EXPECT_TRUE(WaitUntil([&] { return view->isFullScreen() && view->geometry() == view->screen()->geometry(); }))
            << view->geometry().width() << " x " << view->geometry().height();
        press(Qt::Key_Escape, Qt::NoModifier);
        EXPECT_TRUE(WaitUntil([&] { return !view->isFullScreen() && view->geometry() == placed; }))
            << view->geometry().x() << ", " << view->geometry().y();

        // Ctrl+R closes the view, and from the clock opens it again.
        press(Qt::Key_R, Qt::ControlModifier);
        EXPECT_TRUE(WaitUntil([&] { return !view->isVisible(); }));
        EXPECT_TRUE(form->isVisible());
        if (f.window == form.get()) {
            press(Qt::Key_R, Qt::ControlModifier);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
        }
    }
}

// Every warning the clock shows, the view shows beneath its reading in the same words
// (its tooltip is the clock's); the reading itself red when the position cannot be
// trusted. Nothing when all agree.
TEST_F(WindowChecksTest, ThePolarViewCarriesTheClocksWarningsUnderItsReading)
{
    struct Case {
        const char* what;
        const char* settings;
        TZoneOffsets computer;
        TKernelClockState kernel;
        std::optional<double> gpsLongitude; // a GPS on time, at 48.85 N and this longitude
        const char* line;                   // the line's text, empty: no line
        bool lineRed;
        bool readingRed;
        std::function<QString(TForm1&)> clockTip; // the clock's tooltip the view's repeats
    };
    const auto caption = [](TForm1& f) { return f.Label4->toolTip(); };
    const auto eastWest = [](TForm1& f) { return f.RadioGroup1->toolTip(); };
    const auto localTime = [](TForm1& f) { return f.Label1->toolTip(); };
    const Case cases[] = {
        {"all agree",
         "13\r\n0\r\n2\r\n20\r\n0\r\n",
         {3600, 0},
         Synchronised(),
         std::nullopt,
         "",
         false,
         false,
         nullptr},
        {"zone guard on",
         "13\r\n0\r\n2\r\n20\r\n0\r\n",
         {7200, 3600},
         Synchronised(),
         std::nullopt,
         "fuseau horaire ou heure d'été à revoir",
         true,
         true,
         caption},
        {"a GPS far from the typed longitude",
         "13\r\n0\r\n35\r\n0\r\n0\r\n",
         {3600, 0},
         Unsynchronised(),
         2.35,
         "longitude contredite par le GPS",
         true,
         true,
         eastWest},
        {"east and west swapped",
         "7\r\n0\r\n73\r\n59\r\n0\r\n",
         {-18000, 0},
         Synchronised(),
         std::nullopt,
         "est et ouest inversés ?",
         true,
         false,
         eastWest},
        {"a clock no witness vouches for",
         "13\r\n0\r\n2\r\n20\r\n0\r\n",
         {3600, 0},
         Unsynchronised(),
         std::nullopt,
         "heure non vérifiée",
         false,
         false,
         localTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(c.settings);
        std::unique_ptr<FakeGpsd> gpsd;
        TWindowSources sources = Sources(c.kernel, std::nullopt);
        sources.zoneOffsets = [computer = c.computer] { return computer; };
        if (c.gpsLongitude) {
            gpsd = std::make_unique<FakeGpsd>(0, 48.85, *c.gpsLongitude);
            sources.gpsd = gpsd->Address();
        }
        auto form = MakeForm(sources);
        if (gpsd) {
            ASSERT_TRUE(WaitUntil([&] { return form->Gpsd()->Fix().has_value(); }));
        }
        TPolarView* view = OpenView(*form);
        const ViewWarningSeen seen = SeeWarnings(view);
        EXPECT_EQ(view->Warning->text(), QString::fromUtf8(c.line));
        EXPECT_EQ(seen.line, *c.line != '\0');
        EXPECT_EQ(seen.lineRed > 20, c.lineRed) << seen.lineRed;
        EXPECT_EQ(seen.readingRed > 20, c.readingRed) << seen.readingRed;
        if (seen.line) {
            EXPECT_TRUE(seen.underReading);
            EXPECT_EQ(view->Warning->toolTip(), c.clockTip(*form));
        } else {
            EXPECT_EQ(RedPixels(Grab(view)), 0);
        }
        // The GPS's latitude with a longitude the GPS contradicts: the place says so.
        EXPECT_EQ(view->Note->text().contains(QStringLiteral("longitude saisie que le GPS contredit")),
                  c.gpsLongitude.has_value())
            << view->Note->text().toStdString();
    }
}

// The marks of the longitude edits, as the observer types.
TEST_F(WindowChecksTest, ThePolarViewShowsAReplacedTextAndAnOutOfRangeLongitude)
{
    WriteSettings("13\r\n0\r\n2\r\n20\r\n0\r\n");
    TWindowSources sources = Sources(Synchronised(), std::nullopt);
    sources.zoneOffsets = [] { return TZoneOffsets{3600, 0}; };
    auto form = MakeForm(sources);
    TPolarView* view = OpenView(*form);
    EXPECT_FALSE(SeeWarnings(view).line);
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->LabeledEdit1->setFocus();
    form->LabeledEdit1->selectAll();
    QTest::keyClicks(form->LabeledEdit1, QStringLiteral("x"));
    view->Refresh();
    ViewWarningSeen seen = SeeWarnings(view);
    EXPECT_EQ(view->Warning->text(), QStringLiteral("longitude : case remise à 0"));
    EXPECT_GT(seen.lineRed, 20);
    EXPECT_EQ(seen.readingRed, 0);
    EXPECT_EQ(view->Warning->toolTip(), form->LabeledEdit1->toolTip());

    form->LabeledEdit2->setFocus();
    form->LabeledEdit2->selectAll();
    QTest::keyClicks(form->LabeledEdit2, QStringLiteral("75"));
    view->Refresh();
    // The degrees' mark stays beside it: no text typed since parses as typed.
    EXPECT_EQ(view->Warning->text(), QStringLiteral("longitude : case remise à 0 · longitude hors plage"));
    EXPECT_TRUE(view->Warning->toolTip().contains(QStringLiteral("\n« 75 » est hors de la plage")))
        << view->Warning->toolTip().toStdString();
    EXPECT_GT(SeeWarnings(view).lineRed, 20);
}

// ---------------------------------------------------------------- a real gpsd

// The system clock and the boot clock as the window reads them: the computer's own,
// the system clock moved by `stepMs`, as when someone sets it.
struct SteppableClocks {
    std::int64_t stepMs = 0;
    TSystemClocks operator()() const
    {
        TSystemClocks clocks = ReadSystemClocks();
        clocks.realtimeMs += stepMs;
        return clocks;
    }
};

TEST_F(WindowChecksTest, ARealGpsdFedThroughAPseudoTerminal)
{
    if (UnderUserModeEmulator())
        GTEST_SKIP() << "qemu-user does not carry the pseudo-terminal that feeds gpsd as the kernel does";
    // Debian's gpsd (scripts/install-deps), as any user, reading a pseudo-terminal of
    // the test's own instead of a serial receiver.
    auto gpsd = std::make_unique<RealGpsd>();
    ASSERT_TRUE(gpsd->Installed()) << "gpsd is not installed (scripts/install-deps)";
    ASSERT_TRUE(gpsd->Listening()) << gpsd->Said().toStdString();
    const quint16 port = gpsd->Port();

    double ahead = 0; // the receiver agrees with the computer
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] { gpsd->Send(ahead); });
    feed.start(1000);

    WriteSettings("12\r\n0\r\n2\r\n21\r\n0\r\n"); // UTC, the computer's; the receiver's 2° 21′ east
    auto clocks = std::make_shared<SteppableClocks>();
    TWindowSources sources =
        Sources(Unsynchronised(), TGpsdAddress{QStringLiteral("127.0.0.1"), static_cast<quint16>(port)});
    sources.systemClocks = [clocks] { return (*clocks)(); };
    auto form = MakeForm(sources);
    ASSERT_TRUE(WaitUntil([&] { return form->ClockJudgement().verdict == TClockVerdict::Reliable; }, 15000))
        << form->Label1->toolTip().toStdString() << gpsd->Said().toStdString();
    EXPECT_EQ(RedPixels(form->Label1->grab().toImage()), 0);
    EXPECT_TRUE(form->Label1->toolTip().startsWith(QStringLiteral("Heure fiable : d'après le GPS")))
        << form->Label1->toolTip().toStdString();
    // The view at the eyepiece: nothing to warn of.
    TPolarView* view = OpenView(*form);
    EXPECT_FALSE(SeeWarnings(view).line) << view->Warning->text().toStdString();
    ASSERT_TRUE(form->Gpsd()->Fix() && form->Gpsd()->Fix()->latitudeDegrees);
    EXPECT_NEAR(*form->Gpsd()->Fix()->latitudeDegrees, 48.85, 1e-6);

    // The receiver now 10 minutes ahead of the computer: fausse, and red.
    ahead = 600;
    ASSERT_TRUE(WaitUntil([&] { return form->ClockJudgement().verdict == TClockVerdict::Wrong; }, 15000))
        << form->Label1->toolTip().toStdString();
    EXPECT_GT(RedPixels(form->Label1->grab().toImage()), 0);
    EXPECT_EQ(form->Label1->toolTip(),
              QStringLiteral("Heure fausse : d'après le GPS, l'horloge de l'ordinateur retarde de 10 min. L'heure "
                             "sidérale et l'angle horaire retardent d'autant."));
    // The view follows within its quarter second: the line and the reading red, the
    // clock's words in the line's tooltip; by night red 200, as the clock's.
    ASSERT_TRUE(WaitUntil([&] { return SeeWarnings(view).readingRed > 20; }, 3000));
    EXPECT_EQ(view->Warning->text(), QStringLiteral("heure fausse"));
    EXPECT_GT(SeeWarnings(view).lineRed, 20);
    EXPECT_EQ(view->Warning->toolTip(), form->Label1->toolTip());
    form->SetNightVision(true);
    const QImage night = PixelsOf(Grab(view), view, view->Warning);
    int bright = 0;
    for (int y = 0; y < night.height(); ++y)
        for (int x = 0; x < night.width(); ++x)
            bright += night.pixel(x, y) == qRgb(200, 0, 0);
    EXPECT_GT(bright, 0);
    form->SetNightVision(false);

    // gpsd stops: the computer's clock is as wrong as before, and the alarm stays.
    feed.stop();
    gpsd.reset();
    ASSERT_TRUE(WaitUntil([&] { return form->Gpsd()->State().status == TGpsdState::TStatus::NoAnswer; }));
    EXPECT_EQ(form->ClockJudgement().verdict, TClockVerdict::Wrong);
    EXPECT_GT(RedPixels(form->Label1->grab().toImage()), 0);
    const QString kept = form->Label1->toolTip();
    EXPECT_TRUE(kept.startsWith(QStringLiteral("Heure fausse : d'après le GPS (mesuré il y a ")));
    EXPECT_TRUE(kept.endsWith(
        QStringLiteral(
            "l'horloge de l'ordinateur retarde de 10 min. L'heure sidérale et l'angle horaire retardent d'autant. "
            "Depuis, aucun GPS ne répond (gpsd, 127.0.0.1:%1).")
            .arg(port)))
        << kept.toStdString();
    // The minute's check keeps it.
    form->SetClock([] { return TClockReading{2026, 12, 16, 21, 6, 0}; });
    form->Timer1Timer();
    EXPECT_EQ(form->ClockJudgement().verdict, TClockVerdict::Wrong);

    // Someone sets the computer's clock: what the GPS measured no longer holds.
    clocks->stepMs = 600000;
    form->SetClock([] { return TClockReading{2026, 12, 16, 21, 7, 0}; });
    form->Timer1Timer();
    EXPECT_EQ(form->ClockJudgement().verdict, TClockVerdict::Unverified) << form->Label1->toolTip().toStdString();
    EXPECT_EQ(RedPixels(form->Label1->grab().toImage()), 0);
    form.reset();
}

// A virtual GPS that repeats the computer's clock at a fixed place, through a real
// gpsd: it is named, and counts neither for the time nor for the place.
TEST_F(WindowChecksTest, AGpsWithoutSatellitesIsNoWitness)
{
    if (UnderUserModeEmulator())
        GTEST_SKIP() << "qemu-user does not carry the pseudo-terminal that feeds gpsd as the kernel does";
    RealGpsd gpsd;
    ASSERT_TRUE(gpsd.Listening()) << gpsd.Said().toStdString();
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] { gpsd.Send(0, TReceiver::WithoutSatellites); });
    feed.start(500);
    WriteSettings("13\r\n0\r\n35\r\n0\r\n0\r\n"); // 35° east, which the GPS's 2° 21′ would flag
    auto form = MakeForm(Sources(Unsynchronised(), TGpsdAddress{QStringLiteral("127.0.0.1"), gpsd.Port()}));
    ASSERT_TRUE(WaitUntil([&] { return form->Gpsd()->State().status == TGpsdState::TStatus::NoSatellites; }, 15000))
        << gpsd.Said().toStdString();
    EXPECT_EQ(form->ClockJudgement().verdict, TClockVerdict::Unverified);
    EXPECT_TRUE(form->Label1->toolTip().contains(QStringLiteral("GPS sans satellites : simulé ?")))
        << form->Label1->toolTip().toStdString();
    // Its place is not taken: no fix, no longitude held against it.
    EXPECT_FALSE(form->Gpsd()->Fix());
    EXPECT_FALSE(form->LongitudeFlagged());
    feed.stop();
}

} // namespace
