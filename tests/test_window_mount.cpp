// The window and a real mount: Debian's indiserver with its telescope simulator, in a
// network namespace of the test's own, connected by the test as another client
// would. A site 10° off turns the longitude's caption red with a tooltip naming the
// mount; Ctrl+M lists what would be sent and sends it on Enter; the marks go once
// the mount agrees; --indi=aucun handed over stops reading it.

#include "CommandLine.h"
#include "Controls.h"
#include "PolarView.h"
#include "RealIndi.h"
#include "Unit1.h"
#include "WindowSources.h"
#include "WindowTesting.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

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

    // The observer: zone +1 without summer time on a computer at +1, 2° 21′ east.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settings = dir.filePath(QStringLiteral("config_quorvel.txt"));
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("13\n0\n2\n21\n0\n");
    }
    TWindowSources sources = QuietWindowSources();
    sources.zoneOffsets = [] { return TZoneOffsets{3600, 0}; };
    sources.indi = TIndiAddress{QStringLiteral("127.0.0.1"), RealIndiServer::kPort};
    TForm1::SetSourcesOfNextForms(sources);
    auto form = std::make_unique<TForm1>(settings);
    form->show();
    form->Timer1Timer();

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

} // namespace
