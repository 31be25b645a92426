// The sky of date in the window's tooltips, driven with the pointer on Qt's
// offscreen platform: the tips appear where the observer hovers, say what the sky of
// date computes for the window's own instant and choices, draw the star on the
// reticle where it belongs, follow the clock, go away when the pointer leaves, and
// leave the six display texts alone.

#include "ObserverSky.h"
#include "Reticle.h"
#include "SkyTexts.h"
#include "SkyTips.h"
#include "Tick.h"
#include "Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>

namespace {

// Zone "+1", summer "+0", 2 deg 20' east.
const char kSettings[] = "13\r\n0\r\n2\r\n20\r\n0\r\n";
const TObserverInputs kObserver{13, 0, 2, 20, 0};

class SkyTipsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_sky_tips";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
        QLocale::setDefault(QLocale(QStringLiteral("fr_FR")));
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        std::ofstream(dir_.filePath(QStringLiteral("config_quorvel.txt")).toStdString(), std::ios::binary) << kSettings;
        form_ = std::make_unique<TForm1>(dir_.filePath(QStringLiteral("config_quorvel.txt")));
        form_->SetClock([this] {
            ++clockReadings_;
            return reading_;
        });
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        form_->Timer1Timer();
    }

    static bool WaitUntil(const std::function<bool()>& done, int milliseconds = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    TSkyTip* Tip(const char* name) const { return form_->findChild<TSkyTip*>(QString::fromLatin1(name)); }

    bool TipShown(const char* name) const
    {
        const TSkyTip* tip = Tip(name);
        return tip && tip->isVisible();
    }

    // The pointer comes to rest on `widget`, as the observer's would.
    void Hover(QWidget* widget, QPoint at = QPoint())
    {
        if (at.isNull())
            at = widget->rect().center();
        QTest::mouseMove(widget, at - QPoint(1, 0));
        QTest::mouseMove(widget, at);
    }

    std::vector<std::string> SixTexts() const
    {
        return {form_->Label1->text().toStdString(), form_->Label3->text().toStdString(),
                form_->Label2->text().toStdString(), form_->Label7->text().toStdString(),
                form_->Label6->text().toStdString(), form_->Label8->text().toStdString()};
    }

    QTemporaryDir dir_;
    // 2040: precession has carried the star 57 min of right ascension from the
    // displayed hour angle's, so the two stars stand well apart on the dial.
    TClockReading reading_{2040, 3, 20, 22, 0, 0};
    int clockReadings_ = 0;
    std::unique_ptr<TForm1> form_;
};

QString Joined(std::initializer_list<std::string> lines)
{
    QString text;
    for (const std::string& line : lines)
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromStdString(line);
    return text;
}

QString ExpectedPoleStarText(const TClockReading& reading)
{
    const TPoleStarLines lines = PoleStarLines(SkyOfDateFor(reading, kObserver).star, ",");
    return Joined({lines.star, lines.hourAngle, lines.dial, lines.polarDistance});
}

// Where a dial reading at a polar distance falls on the reticle, from its centre:
// 12 at the top, clockwise.
QPointF OnReticle(const TReticle* reticle, double dialHours, double polarDistanceArcmin)
{
    const double angle = dialHours / 12 * 2 * std::numbers::pi;
    const double radius = polarDistanceArcmin * reticle->PixelsPerArcmin();
    return QPointF(reticle->width() / 2.0, reticle->height() / 2.0)
           + QPointF(std::sin(angle), -std::cos(angle)) * radius;
}

// Counts the times a widget is hidden.
class HideCounter : public QObject {
public:
    int hides = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            ++hides;
        return false;
    }
};

// Centre of the pixels of exactly `colour` inside `area`, and how many there are.
std::pair<QPointF, int> Blob(const QImage& image, const QRect& area, QRgb colour)
{
    double x = 0, y = 0;
    int count = 0;
    for (int j = area.top(); j <= area.bottom(); ++j)
        for (int i = area.left(); i <= area.right(); ++i)
            if ((image.pixel(i, j) & 0xffffff) == (colour & 0xffffff)) {
                x += i + 0.5;
                y += j + 0.5;
                ++count;
            }
    return {count ? QPointF(x / count, y / count) : QPointF(), count};
}

TEST_F(SkyTipsTest, NothingOfTheTipsExistsOrRunsBeforeHovering)
{
    QTest::qWait(300);
    EXPECT_TRUE(form_->findChildren<TSkyTip*>().isEmpty());
    for (const QTimer* timer : form_->findChildren<QTimer*>())
        EXPECT_TRUE(timer == form_->Timer1 || !timer->isActive()) << timer->objectName().toStdString();
}

TEST_F(SkyTipsTest, HourAngleTipShowsThePoleStarOfDateAndTheReticle)
{
    const std::vector<std::string> before = SixTexts();
    Hover(form_->Label8);
    ASSERT_TRUE(WaitUntil([&] { return TipShown("PoleStarTip"); }));
    TSkyTip* tip = Tip("PoleStarTip");
    EXPECT_FALSE(TipShown("SiderealTimeTip"));
    EXPECT_EQ(tip->Text->text(), ExpectedPoleStarText(reading_));
    EXPECT_TRUE(tip->Text->text().startsWith(QStringLiteral("étoile polaire : Polaris\nangle horaire du jour : ")));
    ASSERT_NE(tip->Reticle, nullptr);
    EXPECT_TRUE(tip->Reticle->isVisible());
    // The tip opens below the pointer, clear of the hour angle it explains.
    EXPECT_GT(tip->geometry().top(), form_->Label8->mapToGlobal(form_->Label8->rect().center()).y());

    // The picture: tonight's star where the dial reading puts it, on its circle.
    const TPoleStarPlace star = SkyOfDateFor(reading_, kObserver).star;
    const QImage image = tip->grab().toImage();
    const TReticle* reticle = tip->Reticle;
    const QRect area(reticle->mapTo(tip, QPoint(0, 0)), reticle->size());
    const QPalette colours = reticle->palette();
    const auto [starAt, starPixels] = Blob(image, area, colours.color(QPalette::Highlight).rgb());
    ASSERT_GE(starPixels, 12) << "no star on the reticle";
    const QPointF expectedStar = area.topLeft() + OnReticle(reticle, star.dialHours, star.polarDistanceArcmin);
    EXPECT_LT(QLineF(starAt, expectedStar).length(), 1.0)
        << "star at " << starAt.x() << "," << starAt.y() << ", expected " << expectedStar.x() << ","
        << expectedStar.y();

    // Faint, on the same circle, where the displayed hour angle would put it: a
    // colour between the background and the star's, and no trace of the star's own.
    const double displayedDial = ReticleDialHours(*HoursOfClockText(form_->Label8->text().toStdString()), false);
    const QPointF faintAt = area.topLeft() + OnReticle(reticle, displayedDial, star.polarDistanceArcmin);
    ASSERT_GT(QLineF(faintAt, expectedStar).length(), 9.0) << "the two stars overlap: pick another instant";
    const QColor faint = image.pixelColor(faintAt.toPoint());
    const QColor base = colours.color(QPalette::ToolTipBase);
    const QColor full = colours.color(QPalette::Highlight);
    const double share = (faint.redF() - base.redF()) / (full.redF() - base.redF());
    EXPECT_GT(share, 0.25) << "no faint star at the displayed hour angle";
    EXPECT_LT(share, 0.75) << "the star at the displayed hour angle is not faint";
    const QRect aroundFaint(faintAt.toPoint() - QPoint(4, 4), QSize(9, 9));
    EXPECT_EQ(Blob(image, aroundFaint, full.rgb()).second, 0);

    // The display is as it was.
    form_->Timer1Timer();
    EXPECT_EQ(SixTexts(), before);
    const TTickTexts expected = ComputeTick(reading_, FrenchLocaleForms(), kObserver);
    EXPECT_EQ(SixTexts(),
              (std::vector<std::string>{expected.localTimeLine, expected.universalTimeLine, expected.dateLine,
                                        expected.julianDayLine, expected.siderealTime, expected.hourAngle}));
}

TEST_F(SkyTipsTest, SiderealTimeTipShowsTheExactSiderealTimesAnywhereOnItsBox)
{
    const std::vector<std::string> before = SixTexts();
    const TSiderealLines lines = SiderealLines(SkyOfDateFor(reading_, kObserver).sidereal, ",");
    const QString expected = Joined({lines.mean, lines.apparent});
    EXPECT_TRUE(expected.startsWith(QStringLiteral("temps sidéral local moyen : ")));

    // On the sidereal time itself, then on its group box's frame, right of it.
    for (const QPoint& at : {form_->Label6->mapTo(form_->GroupBox3, form_->Label6->rect().center()),
                             QPoint(form_->GroupBox3->width() - 10, form_->GroupBox3->height() / 2)}) {
        Hover(form_->GroupBox1); // away first
        ASSERT_TRUE(WaitUntil([&] { return !TipShown("SiderealTimeTip"); }));
        QTest::qWait(50);
        Hover(form_->GroupBox3, at);
        ASSERT_TRUE(WaitUntil([&] { return TipShown("SiderealTimeTip"); })) << at.x() << "," << at.y();
        EXPECT_EQ(Tip("SiderealTimeTip")->Text->text(), expected);
        EXPECT_EQ(Tip("SiderealTimeTip")->Reticle, nullptr);
        EXPECT_FALSE(TipShown("PoleStarTip"));
    }
    form_->Timer1Timer();
    EXPECT_EQ(SixTexts(), before);
}

TEST_F(SkyTipsTest, TipFollowsTheClockWhileShownAndStopsWhenThePointerLeaves)
{
    Hover(form_->Label8);
    ASSERT_TRUE(WaitUntil([&] { return TipShown("PoleStarTip"); }));
    const QString first = Tip("PoleStarTip")->Text->text();

    reading_.minute = 30; // the clock moves on
    const QString later = ExpectedPoleStarText(reading_);
    ASSERT_NE(later, first);
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(WaitUntil([&] { return Tip("PoleStarTip")->Text->text() == later; }, 3000));
    EXPECT_LT(elapsed.elapsed(), 1000) << "the tip lags the clock";

    // Moving from the hour angle onto its group box's frame keeps the tip, without
    // as much as a flicker.
    HideCounter counter;
    Tip("PoleStarTip")->installEventFilter(&counter);
    Hover(form_->GroupBox4, QPoint(form_->GroupBox4->width() - 8, form_->GroupBox4->height() - 8));
    QTest::qWait(100);
    EXPECT_TRUE(TipShown("PoleStarTip"));
    EXPECT_EQ(counter.hides, 0);
    Tip("PoleStarTip")->removeEventFilter(&counter);

    // Leaving hides it, and then nothing but the window's tick runs or reads the clock.
    Hover(form_->GroupBox1);
    ASSERT_TRUE(WaitUntil([&] { return !TipShown("PoleStarTip"); }));
    for (const QTimer* timer : form_->findChildren<QTimer*>())
        EXPECT_TRUE(timer == form_->Timer1 || !timer->isActive()) << "a timer runs on after the tip is gone";
    form_->Timer1->stop();
    const int readings = clockReadings_;
    QTest::qWait(400);
    EXPECT_EQ(clockReadings_, readings) << "the hidden tip still reads the clock";
}

} // namespace
