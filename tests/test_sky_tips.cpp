// The sky of date in the window's tooltips, driven with the pointer on Qt's
// offscreen platform: the tips appear where the observer hovers, say what the sky of
// date computes for the window's own instant and choices, draw the star on the
// reticle where it belongs, follow the clock, go away when the pointer leaves, and
// leave the six display texts alone.

#include "Look.h"
#include "ObserverSky.h"
#include "PolarView.h"
#include "Reticle.h"
#include "SkyTexts.h"
#include "SkyTips.h"
#include "Tick.h"
#include "Unit1.h"
#include "WindowTesting.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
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

class SkyTipsTest : public WindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
        WriteSettings(kSettings);
        form_ = MakeForm();
        form_->SetClock([this] {
            ++clockReadings_;
            return reading_;
        });
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        form_->Timer1Timer();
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
    const TSkyOfDateLines lines = SkyOfDateLines(std::nullopt, SkyOfDateFor(reading, kObserver).star, ",");
    return Joined({lines.poleStar, lines.hourAngle, lines.dial, lines.polarDistance});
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

// Pixels of exactly `colour` in the `side` x `side` square centred on `at`.
int CountAround(const QImage& image, QPoint at, int side, QRgb colour)
{
    int count = 0;
    for (int j = at.y() - side / 2; j <= at.y() + side / 2; ++j)
        for (int i = at.x() - side / 2; i <= at.x() + side / 2; ++i)
            if (image.valid(i, j) && (image.pixel(i, j) & 0xffffff) == (colour & 0xffffff))
                ++count;
    return count;
}

// The filled disc of `colour` on the reticle, looked for on the band of the star's
// circle (the dial's ring, its numerals and the pole's cross lie off it): the 9 x 9
// square holding the most pixels of exactly that colour, then the centre of those
// pixels within 5 pixels of it; and how many the square holds.
std::pair<QPointF, int> DiscOnCircle(const QImage& image, QPointF centre, double radius, QRgb colour)
{
    QPoint best;
    int most = -1;
    for (int j = int(centre.y() - radius) - 6; j <= int(centre.y() + radius) + 6; ++j)
        for (int i = int(centre.x() - radius) - 6; i <= int(centre.x() + radius) + 6; ++i) {
            if (std::fabs(QLineF(centre, QPointF(i + 0.5, j + 0.5)).length() - radius) > 5)
                continue;
            const int count = CountAround(image, {i, j}, 9, colour);
            if (count > most) {
                best = {i, j};
                most = count;
            }
        }
    QPointF sum;
    int count = 0;
    for (int j = best.y() - 5; j <= best.y() + 5; ++j)
        for (int i = best.x() - 5; i <= best.x() + 5; ++i)
            if (image.valid(i, j) && (image.pixel(i, j) & 0xffffff) == (colour & 0xffffff)
                && QLineF(best, QPoint(i, j)).length() <= 5) {
                sum += QPointF(i + 0.5, j + 0.5);
                ++count;
            }
    return {count ? sum / count : QPointF(), most};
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

    // The picture: tonight's star where the dial reading puts it, on its circle, a
    // disc of the tip's ink.
    const TPoleStarPlace star = SkyOfDateFor(reading_, kObserver).star;
    const QImage image = tip->grab().toImage();
    const TReticle* reticle = tip->Reticle;
    const QPoint corner = reticle->mapTo(tip, QPoint(0, 0));
    const QPointF centre = corner + QPointF(reticle->width() / 2.0, reticle->height() / 2.0);
    const double radius = star.polarDistanceArcmin * reticle->PixelsPerArcmin();
    const QColor ink = reticle->palette().color(reticle->foregroundRole());
    const QColor background = reticle->palette().color(reticle->backgroundRole());
    EXPECT_EQ(ink, tip->palette().color(QPalette::ToolTipText));
    EXPECT_EQ(background, tip->palette().color(QPalette::ToolTipBase));
    const auto [starAt, starPixels] = DiscOnCircle(image, centre, radius, ink.rgb());
    EXPECT_GE(starPixels, 25) << "no star on the reticle";
    const QPointF expectedStar = corner + OnReticle(reticle, star.dialHours, star.polarDistanceArcmin);
    EXPECT_LT(QLineF(starAt, expectedStar).length(), 1.0)
        << "star at " << starAt.x() << "," << starAt.y() << ", expected " << expectedStar.x() << ","
        << expectedStar.y();

    // Faint, on the same circle, where the displayed hour angle would put it: a
    // colour between the background and the ink, and no disc of the ink there.
    const double displayedDial = ReticleDialHours(*HoursOfClockText(form_->Label8->text().toStdString()), false);
    const QPointF faintAt = corner + OnReticle(reticle, displayedDial, star.polarDistanceArcmin);
    ASSERT_GT(QLineF(faintAt, expectedStar).length(), 10.0) << "the two stars overlap: pick another instant";
    const QColor faint = image.pixelColor(faintAt.toPoint());
    double share = 0;
    int channels = 0;
    for (auto channel : {&QColor::redF, &QColor::greenF, &QColor::blueF})
        if (std::fabs((ink.*channel)() - (background.*channel)()) > 0.2) {
            share += ((faint.*channel)() - (background.*channel)()) / ((ink.*channel)() - (background.*channel)());
            ++channels;
        }
    ASSERT_GT(channels, 0);
    share /= channels;
    EXPECT_GT(share, 0.25) << "no faint star at the displayed hour angle";
    EXPECT_LT(share, 0.75) << "the star at the displayed hour angle is not faint";
    EXPECT_LT(CountAround(image, faintAt.toPoint(), 9, ink.rgb()), 8);

    // The display is as it was.
    form_->Timer1Timer();
    EXPECT_EQ(SixTexts(), before);
    const TTickTexts expected = ComputeTick(reading_, FrenchLocaleForms(), kObserver);
    EXPECT_EQ(SixTexts(),
              (std::vector<std::string>{expected.localTimeLine, expected.universalTimeLine, expected.dateLine,
                                        expected.julianDayLine, expected.siderealTime, expected.hourAngle}));
}

// South of the equator the hour angle's tip follows the observer's one place, whoever
// gave it, with no GPS: σ Octantis where the observer typed a southern latitude in the
// view, or gave one with --latitude or in the options file.
TEST_F(SkyTipsTest, SouthOfTheEquatorTheHourAngleTipShowsSigmaOctantisWithoutAGps)
{
    struct Case {
        const char* what;
        const char* options;               // the options file's, before the window starts
        std::function<void(TForm1&)> give; // once the window runs
    };
    const Case cases[] = {
        {"--latitude", "", [](TForm1& form) { form.OfferLatitude(TPlaceSource::CommandLine, -33.87); }},
        {"typed in the view", "",
         [](TForm1& form) {
             ASSERT_TRUE(WaitUntil([&] { return form.Placed(); }));
             form.OpenPolarView();
             TPolarView* view = form.PolarView();
             view->LatitudeSide->setCurrentIndex(2);
             view->LatitudeDegrees->setText(QStringLiteral("33"));
             view->LatitudeMinutes->clear();
             QTest::keyClicks(view->LatitudeMinutes, QStringLiteral("52"));
             view->hide();
         }},
        {"the options file", "latitude=-33.87\n", [](TForm1&) {}},
    };
    const std::string options = dir_.filePath(QStringLiteral("options_quorvel.txt")).toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form_.reset();
        WriteFileBytes(options, c.options);
        form_ = MakeForm();
        form_->SetClock([this] { return reading_; });
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        form_->Timer1Timer();
        c.give(*form_);
        EXPECT_FALSE(form_->Gpsd()->Fix());
        Hover(form_->Label8);
        ASSERT_TRUE(WaitUntil([&] { return TipShown("PoleStarTip"); }));
        const QString text = Tip("PoleStarTip")->Text->text();
        EXPECT_TRUE(text.startsWith(QStringLiteral("étoile polaire : σ Octantis\n"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Polaris")));
    }
}

// Night vision (every pixel red on black, none brighter than red 200) reaches the tip
// and every pixel of its picture, the star included: for a tip first shown by night,
// and for one shown by day when the night comes, which the day then gets back.
TEST_F(SkyTipsTest, TheTipFollowsNightVision)
{
    const TPoleStarPlace star = SkyOfDateFor(reading_, kObserver).star;
    const auto grabTip = [&] {
        TSkyTip* tip = Tip("PoleStarTip");
        return tip->grab().toImage();
    };
    const auto redOnBlackFaults = [](const QImage& image) {
        int faults = 0;
        for (int j = 0; j < image.height(); ++j)
            for (int i = 0; i < image.width(); ++i) {
                const QColor pixel = image.pixelColor(i, j);
                if (pixel.green() != 0 || pixel.blue() != 0 || pixel.red() > kNightBrightRed)
                    ++faults;
            }
        return faults;
    };
    // The star: a disc of the night's red where the dial reading puts it.
    const auto expectStarIn = [&](const QImage& image, QRgb ink, const char* when) {
        const TReticle* reticle = Tip("PoleStarTip")->Reticle;
        const QPoint corner = reticle->mapTo(Tip("PoleStarTip"), QPoint(0, 0));
        const QPointF centre = corner + QPointF(reticle->width() / 2.0, reticle->height() / 2.0);
        const auto [starAt, starPixels] =
            DiscOnCircle(image, centre, star.polarDistanceArcmin * reticle->PixelsPerArcmin(), ink);
        EXPECT_GE(starPixels, 25) << when << ": no star";
        EXPECT_LT(QLineF(starAt, corner + OnReticle(reticle, star.dialHours, star.polarDistanceArcmin)).length(), 1.0)
            << when;
    };

    // Shown by day, then the night comes while it is shown.
    Hover(form_->Label8);
    ASSERT_TRUE(WaitUntil([&] { return TipShown("PoleStarTip"); }));
    const QImage day = grabTip();
    EXPECT_GT(redOnBlackFaults(day), 0);
    form_->SetNightVision(true);
    const QImage night = grabTip();
    EXPECT_EQ(redOnBlackFaults(night), 0) << "of " << night.width() * night.height() << " pixels";
    expectStarIn(night, qRgb(kNightRed, 0, 0), "night come while shown");
    form_->SetNightVision(false);
    EXPECT_TRUE(grabTip() == day) << "the day look changed";

    // First shown by night: a new window's tips.
    form_.reset();
    SetUp();
    form_->SetNightVision(true);
    Hover(form_->Label8);
    ASSERT_TRUE(WaitUntil([&] { return TipShown("PoleStarTip"); }));
    const QImage firstByNight = grabTip();
    EXPECT_EQ(redOnBlackFaults(firstByNight), 0) << "of " << firstByNight.width() * firstByNight.height() << " pixels";
    expectStarIn(firstByNight, qRgb(kNightRed, 0, 0), "first shown by night");
}

TEST_F(SkyTipsTest, SiderealTimeTipShowsTheExactSiderealTimesAnywhereOnItsBox)
{
    const std::vector<std::string> before = SixTexts();
    const TSkyOfDateLines lines = SkyOfDateLines(SkyOfDateFor(reading_, kObserver).sidereal, std::nullopt, ",");
    // Below them, where the time comes from (the tests' computer: no time service, no gpsd).
    const QString expected =
        Joined({lines.meanSiderealTime, lines.apparentSiderealTime,
                "Heure non vérifiée : l'horloge de l'ordinateur n'est synchronisée par aucun service de temps et "
                "aucun GPS n'est consulté. L'heure sidérale n'est juste que si l'horloge l'est."});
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
