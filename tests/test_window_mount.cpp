// The window and a real mount: Debian's indiserver with its telescope simulator, in a
// network namespace of the test's own, connected by the test as another client
// would. A site 10° off turns the longitude's caption red with a tooltip naming the
// mount; Ctrl+M lists what would be sent and sends it on Enter; the marks go once
// the mount agrees; --indi=aucun handed over stops reading it.

#include "CommandLine.h"
#include "Controls.h"
#include "KernelClock.h"
#include "MountCheck.h"
#include "PolarView.h"
#include "RealIndi.h"
#include "Unit1.h"
#include "WindowSources.h"
#include "WindowTesting.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Pixels of the warning red, day or night, with their anti-aliased edges.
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

// The clock of an observer at 2° 21′ east, zone +1 without summer time on a computer
// at +1, reading the mounts of the namespace's real server; its settings file in `dir`.
std::unique_ptr<TForm1> ParisObserverWindow(const QTemporaryDir& dir)
{
    const QString settings = dir.filePath(QStringLiteral("config_quorvel.txt"));
    QFile file(settings);
    if (file.open(QIODevice::WriteOnly))
        file.write("13\n0\n2\n21\n0\n");
    file.close();
    TWindowSources sources = QuietWindowSources();
    sources.zoneOffsets = [] { return TZoneOffsets{3600, 0}; };
    sources.indi = TIndiAddress{QStringLiteral("127.0.0.1"), RealIndiServer::kPort};
    TForm1::SetSourcesOfNextForms(sources);
    auto form = std::make_unique<TForm1>(settings);
    form->show();
    form->Timer1Timer();
    return form;
}

TEST(WindowMount, ASiteTenDegreesOffIsRedUntilCtrlMSetsTheMount)
{
    if (!EmulatorWords().empty())
        GTEST_SKIP() << "the namespace's server is native; the window under qemu is checked by the native suite";
    if (!InsideOwnNetwork()) {
        RunInOwnNetwork();
        return;
    }
    StartWindowApplication();
    RealIndiServer server;
    ASSERT_TRUE(server.Ready()) << server.Problem();
    ASSERT_EQ(server.Set("CONNECTION.CONNECT=On"), 0);
    ASSERT_EQ(server.Set("GEOGRAPHIC_COORD.LAT;LONG;ELEV=48.85;12.35;35"), 0);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::unique_ptr<TForm1> form = ParisObserverWindow(dir);

    const auto judged = [&](TMountVerdict verdict) {
        return form->MountJudgements().size() == 1 && form->MountJudgements()[0].verdict == verdict;
    };
    ASSERT_TRUE(WaitUntil([&] { return judged(TMountVerdict::Differs); }, 10000));
    EXPECT_GT(RedPixels(form->RadioGroup1->grab().toImage()), 0);
    EXPECT_TRUE(form->RadioGroup1->toolTip().contains(
        QStringLiteral("Monture « Telescope Simulator » : longitude 12° 21′ est, la vôtre 2° 21′ est")))
        << form->RadioGroup1->toolTip().toStdString();
    // The driver's offset was never set: the local time is red too, and says why.
    EXPECT_GT(RedPixels(form->Label1->grab().toImage()), 0);
    EXPECT_TRUE(form->Label1->toolTip().contains(QStringLiteral("décalage non réglé")))
        << form->Label1->toolTip().toStdString();
    // The polar-scope view carries it beneath its reading, in the clock's words; its
    // reading stays in ink: the position drawn does not rest on the mount.
    ASSERT_TRUE(WaitUntil([&] { return form->Placed(); }));
    form->OpenPolarView();
    TPolarView* view = form->PolarView();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    view->Refresh();
    EXPECT_TRUE(view->Warning->text().contains(QStringLiteral("monture « Telescope Simulator » : site et heure")))
        << view->Warning->text().toStdString();
    EXPECT_TRUE(
        view->Warning->toolTip().contains(QStringLiteral("Monture « Telescope Simulator » : longitude 12° 21′")))
        << view->Warning->toolTip().toStdString();
    EXPECT_GT(RedPixels(view->Warning->grab().toImage()), 0);
    EXPECT_EQ(RedPixels(view->Reading->grab().toImage()), 0);
    // A mount set for another place says nothing of this one's latitude.
    EXPECT_FALSE(form->Place().Candidate(TPlaceSource::Mount));

    // Ctrl+M: the confirmation lists what goes to the mount; Enter sends it.
    QApplication::setActiveWindow(form.get());
    QTest::keyClick(form.get(), Qt::Key_M, Qt::ControlModifier);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        box = form->findChild<QMessageBox*>(QStringLiteral("MountBox"));
        return box != nullptr && box->isVisible();
    }));
    EXPECT_TRUE(box->text().contains(QStringLiteral("monture « Telescope Simulator » : heure TU de l'ordinateur au "
                                                    "moment de l'envoi, décalage UTC+1 h, longitude 2° 21′ est")))
        << box->text().toStdString();
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return judged(TMountVerdict::Agrees); }, 10000))
        << form->RadioGroup1->toolTip().toStdString() << form->Label1->toolTip().toStdString();
    EXPECT_EQ(RedPixels(form->RadioGroup1->grab().toImage()), 0);
    EXPECT_EQ(RedPixels(form->Label1->grab().toImage()), 0);
    view->Refresh();
    EXPECT_FALSE(view->Warning->text().contains(QStringLiteral("monture"))) << view->Warning->text().toStdString();
    EXPECT_NEAR(std::stod(server.Value("GEOGRAPHIC_COORD.LONG")), 2.35, 1e-6);
    EXPECT_NEAR(std::stod(server.Value("TIME_UTC.OFFSET")), 1.0, 1e-9);
    // Its site now agrees: its latitude is the place's witness, where no other is.
    EXPECT_EQ(form->Place().Place(), PlaceOfLatitude(48.85, TPlaceSource::Mount));
    // The mount itself was never connected nor disconnected by the window.
    EXPECT_EQ(server.Value("CONNECTION.CONNECT"), "On");

    // Handed over by a second start: --indi=aucun stops reading the mount.
    ASSERT_EQ(server.Set("GEOGRAPHIC_COORD.LAT;LONG;ELEV=48.85;12.35;35"), 0);
    ASSERT_TRUE(WaitUntil([&] { return judged(TMountVerdict::Differs); }, 10000));
    ActOnHandedOverCommandLine(*form, {"--indi=aucun"});
    EXPECT_FALSE(form->Indi()->Address());
    EXPECT_TRUE(form->MountJudgements().empty());
    EXPECT_FALSE(form->Place().Place().latitudeDegrees) << "a mount no longer read still gives the latitude";
    EXPECT_EQ(RedPixels(form->RadioGroup1->grab().toImage()), 0);
}

// Counts the paints and the tooltip changes of the widgets it watches.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(std::initializer_list<QWidget*> widgets)
    {
        for (QWidget* widget : widgets)
            widget->installEventFilter(this);
    }
    int paints = 0, tipChanges = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        else if (event->type() == QEvent::ToolTipChange)
            ++tipChanges;
        return false;
    }
};

// A mount's reports that change nothing the window shows (its coordinates several
// times a second, its time again a second later) cost no judgement, no tooltip and no
// paint; a report that changes what the tooltips say is shown at once. The server is
// the test's own, on the loopback.
TEST(WindowMount, ReportsThatChangeNothingShownRepaintNothing)
{
    StartWindowApplication();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket* peer = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { peer = server.nextPendingConnection(); });
    const auto time = [](std::int64_t aheadMs) {
        return QByteArray("<setTextVector device='Mount' name='TIME_UTC' state='Ok'><oneText name='UTC'>")
               + QByteArray::fromStdString(IndiUtcText(SystemClockMilliseconds() + aheadMs))
               + "</oneText><oneText name='OFFSET'>0.00</oneText></setTextVector>\n";
    };
    const QByteArray coordinates =
        "<setNumberVector device='Mount' name='EQUATORIAL_EOD_COORD' state='Ok'><oneNumber name='RA'>6.39</oneNumber>"
        "<oneNumber name='DEC'>90</oneNumber></setNumberVector>\n";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TWindowSources sources = QuietWindowSources();
    sources.indi = TIndiAddress{QStringLiteral("127.0.0.1"), server.serverPort()};
    TForm1::SetSourcesOfNextForms(sources);
    auto form = std::make_unique<TForm1>(dir.filePath(QStringLiteral("config_quorvel.txt")));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(WaitUntil([&] { return peer != nullptr && peer->bytesAvailable() > 0; }));
    // A site 10° east of the observer's 0°, a time 2 h 10 min 30 s ahead (so that the
    // words stay "2 h 10 min" whatever the milliseconds of the arrival).
    peer->write("<defNumberVector device='Mount' name='GEOGRAPHIC_COORD' state='Ok'><defNumber name='LAT'>48"
                "</defNumber><defNumber name='LONG'>10</defNumber><defNumber name='ELEV'>35</defNumber>"
                "</defNumberVector>\n<defTextVector device='Mount' name='TIME_UTC' state='Ok'><defText name='UTC'>"
                "2026-12-17T16:37:37</defText><defText name='OFFSET'>0.00</defText></defTextVector>\n");
    peer->write(time(7830000));
    ASSERT_TRUE(WaitUntil([&] {
        return form->MountJudgements().size() == 1 && form->MountJudgements()[0].timeDiffers
               && form->MountJudgements()[0].siteDiffers;
    }));
    EXPECT_TRUE(form->Label1->toolTip().contains(QStringLiteral("heure en avance de 2 h 10 min")))
        << form->Label1->toolTip().toStdString();
    // The window in its place and the clock's own tick stopped: whatever paints now is
    // the mount's doing.
    ASSERT_TRUE(WaitUntil([&] { return form->Placed(); }));
    form->Timer1->stop();
    WaitUntil([] { return false; }, 300);
    // (Not the window itself: an edit's blinking caret repaints the window beneath it.)
    TPaintCounter counter{form->Label1, form->Label3, form->RadioGroup1, form->Label6, form->Label8};
    for (int k = 0; k < 8; ++k) {
        peer->write(coordinates);
        peer->write(coordinates);
        peer->write(time(7830000));
        // The mount's elevation is news, but no judgement shows it.
        peer->write(QStringLiteral("<setNumberVector device='Mount' name='GEOGRAPHIC_COORD' state='Ok'>"
                                   "<oneNumber name='ELEV'>%1</oneNumber></setNumberVector>\n")
                        .arg(36 + k)
                        .toUtf8());
        WaitUntil([] { return false; }, 100);
    }
    EXPECT_EQ(form->Indi()->Mounts()[0].state.elevation, 43.0);
    EXPECT_EQ(counter.tipChanges, 0);
    EXPECT_EQ(counter.paints, 0);

    // An hour more: the tooltip says it.
    peer->write(time(7830000 + 3600000));
    ASSERT_TRUE(WaitUntil([&] { return counter.tipChanges > 0; }));
    EXPECT_TRUE(form->Label1->toolTip().contains(QStringLiteral("heure en avance de 3 h 10 min")))
        << form->Label1->toolTip().toStdString();
}

// A mount whose driver holds its time in INDI's state Alert (here a time it could not
// read, sent as another client would): said in the local time's tooltip and the
// view's warning line's, naming the mount; nothing turns red for it.
TEST(WindowMount, AMountsTimeInAlertIsSaidInTheTips)
{
    if (!EmulatorWords().empty())
        GTEST_SKIP() << "the namespace's server is native; the window under qemu is checked by the native suite";
    if (!InsideOwnNetwork()) {
        RunInOwnNetwork();
        return;
    }
    StartWindowApplication();
    RealIndiServer server;
    ASSERT_TRUE(server.Ready()) << server.Problem();
    ASSERT_EQ(server.Set("CONNECTION.CONNECT=On"), 0);
    // The mount set as the observer: 48.85 N, 2.35 E, UTC+1, the computer's time.
    ASSERT_EQ(server.Set("GEOGRAPHIC_COORD.LAT;LONG;ELEV=48.85;2.35;35"), 0);
    ASSERT_EQ(server.Set("TIME_UTC.UTC;OFFSET=" + IndiUtcText(SystemClockMilliseconds()) + ";1"), 0);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::unique_ptr<TForm1> form = ParisObserverWindow(dir);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return form->MountJudgements().size() == 1 && form->MountJudgements()[0].verdict == TMountVerdict::Agrees;
        },
        10000))
        << form->Label1->toolTip().toStdString();
    EXPECT_FALSE(form->Label1->toolTip().contains(QStringLiteral("Monture"))) << form->Label1->toolTip().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return form->Placed(); }));
    form->OpenPolarView();
    TPolarView* view = form->PolarView();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));

    ASSERT_EQ(server.Set("TIME_UTC.UTC;OFFSET=illisible;1"), 0);
    ASSERT_TRUE(
        WaitUntil([&] { return form->MountJudgements().size() == 1 && form->MountJudgements()[0].timeAlert; }, 10000));
    const QString said = QStringLiteral("Monture « Telescope Simulator » : d'accord (longitude 2° 21′ est");
    const QString alert = QStringLiteral("le pilote signale une erreur sur l'heure (TIME_UTC : Alert)");
    EXPECT_TRUE(form->Label1->toolTip().contains(said)) << form->Label1->toolTip().toStdString();
    EXPECT_TRUE(form->Label1->toolTip().contains(alert)) << form->Label1->toolTip().toStdString();
    EXPECT_EQ(RedPixels(Grab(form->Label1)), 0) << "an alert alone is no difference";
    EXPECT_EQ(RedPixels(Grab(form->RadioGroup1)), 0);
    view->Refresh();
    EXPECT_TRUE(view->Warning->isVisible());
    EXPECT_TRUE(view->Warning->text().contains(QStringLiteral("monture « Telescope Simulator » : alerte (heure)")))
        << view->Warning->text().toStdString();
    EXPECT_TRUE(view->Warning->toolTip().contains(alert)) << view->Warning->toolTip().toStdString();
}

} // namespace
