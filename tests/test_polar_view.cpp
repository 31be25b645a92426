// The polar-scope view as the observer meets it: opened by Ctrl+R and by a double
// click on the hour angle, beside the clock; the pole star's dot where the test's own
// ERFA computation puts it in each orientation (pixels of a grab); the four stars of
// the Octant south of the equator; the large reading; its choices kept in
// options_quorvel.txt a second after a change and at close; by night, no green or blue.

#include "CommandLine.h"
#include "PolarView.h"
#include "ReticleStars.h"
#include "SkyOfDate.h"
#include "Unit1.h"
#include "ViewReference.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <numbers>

namespace {

const char kSettings[] = "13\r\n0\r\n2\r\n20\r\n0\r\n"; // zone +1, summer +0, 2° 20' east
const TClockReading kLocal{2026, 12, 16, 21, 15, 0};    // 20:15:00 UTC
constexpr double kEastLongitude = 2.0 + 20.0 / 60.0;

const ViewReferenceStar kPolaris = {37.95456067, 89.26410897, 44.48, -11.85, 7.54, -16.42};
const ViewReferenceStar kSigmaOct = {
    15 * (21 + 8 / 60.0 + 46.83929 / 3600), -(88 + 57 / 60.0 + 23.3966 / 3600), 25.75, 4.98, 11.61, 11.9};

class PolarViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_polar_view";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    void Open(const std::string& options = {}, const char* settings = kSettings)
    {
        std::ofstream(Path("config_quorvel.txt"), std::ios::binary) << settings;
        if (!options.empty())
            std::ofstream(Path("options_quorvel.txt"), std::ios::binary) << options;
        form_ = std::make_unique<TForm1>(QString::fromStdString(Path("config_quorvel.txt")));
        form_->SetClock([] { return kLocal; });
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return form_->Placed(); }, 5000));
    }

    TPolarView* OpenView()
    {
        form_->OpenPolarView();
        TPolarView* view = form_->PolarView();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
        return view;
    }

    std::string Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }

    std::string Read(const char* name) const
    {
        std::ifstream file(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    QTemporaryDir dir_;
    std::unique_ptr<TForm1> form_;
};

bool IsInk(const QImage& image, int x, int y, const QColor& ink)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return false;
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.red() - ink.red()) < 40 && std::abs(c.green() - ink.green()) < 40
           && std::abs(c.blue() - ink.blue()) < 40;
}

struct Dot {
    int pixels = 0;
    double angleDegrees = 0; // clockwise from the top
};

// The filled dot on the circle of `radius` about the drawing's centre: the pixels whose
// 3 x 3 neighbourhood is all ink (the reticle's lines are one pixel wide).
// Where the drawing puts a star: its angle clockwise from the top, its distance on the
// drawing's scale, about the pole.
QPointF StarPlace(const TPolarDrawing& drawing, const TStarDot& star)
{
    const double radians = star.angleDegrees * std::numbers::pi / 180;
    return drawing.Centre()
           + QPointF(std::sin(radians), -std::cos(radians)) * star.distanceArcmin * drawing.PixelsPerArcmin();
}

Dot FindDot(TPolarDrawing* drawing, double radius)
{
    const QImage image = drawing->grab().toImage();
    const QColor ink = drawing->palette().color(QPalette::WindowText);
    const QPointF centre = drawing->Centre();
    Dot dot;
    double sx = 0, sy = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double r = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
            if (std::abs(r - radius) > 5)
                continue;
            bool full = true;
            for (int dy = -1; dy <= 1 && full; ++dy)
                for (int dx = -1; dx <= 1 && full; ++dx)
                    full = IsInk(image, x + dx, y + dy, ink);
            if (!full)
                continue;
            ++dot.pixels;
            sx += x + 0.5 - centre.x();
            sy += y + 0.5 - centre.y();
        }
    if (dot.pixels > 0) {
        dot.angleDegrees = std::atan2(sx, -sy) * 180 / std::numbers::pi;
        if (dot.angleDegrees < 0)
            dot.angleDegrees += 360;
    }
    return dot;
}

void ExpectClearOfTheDisplays(const TForm1& form, const TPolarView& view)
{
    const QRect available = form.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(view.frameGeometry()));
    for (const QWidget* display : {static_cast<QWidget*>(form.GroupBox3), static_cast<QWidget*>(form.GroupBox4)}) {
        const QRect global(display->mapToGlobal(QPoint(0, 0)), display->size());
        EXPECT_FALSE(view.frameGeometry().intersects(global))
            << "the view over a display: view at " << view.frameGeometry().x() << ", " << view.frameGeometry().y()
            << ", display at " << global.x() << ", " << global.y();
    }
}

TEST_F(PolarViewTest, NothingOfItUntilCtrlROpensItBesideTheClock)
{
    Open();
    EXPECT_EQ(form_->PolarView(), nullptr);
    QTest::keyClick(form_.get(), Qt::Key_R, Qt::ControlModifier);
    TPolarView* view = form_->PolarView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Viseur polaire"));
    EXPECT_TRUE(view->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(view->width(), 360);
    EXPECT_EQ(view->height(), 360);
    // Never over the sidereal time and the hour angle.
    ExpectClearOfTheDisplays(*form_, *view);
    // Closing it leaves the clock running.
    view->close();
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(form_->Timer1->isActive());
}

// A view placed while the clock was still on its way to its place (a loaded machine at
// start) stood over the displays: once framed, it looks again and moves clear.
TEST_F(PolarViewTest, APlaceOverTheDisplaysIsTakenAnewOnceFramed)
{
    Open();
    form_->OpenPolarView();
    TPolarView* view = form_->PolarView();
    ASSERT_NE(view, nullptr);
    view->move(form_->GroupBox3->mapToGlobal(QPoint(0, 0)) - QPoint(40, 40)); // before the event loop runs
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    const QRect display(form_->GroupBox3->mapToGlobal(QPoint(0, 0)), form_->GroupBox3->size());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->frameGeometry().intersects(display); }, 3000));
    ExpectClearOfTheDisplays(*form_, *view);
}

// quorvel --viseur at start: the options are applied as soon as the window is shown,
// before it has been framed and moved inside the screen (here the offscreen screen,
// 800 px wide, where its layout's place at 643 px does not fit). The view waits for
// the clock's place, then opens beside it, clear of the two displays.
TEST_F(PolarViewTest, AtStartTheViewWaitsForTheClocksPlace)
{
    std::ofstream(Path("config_quorvel.txt"), std::ios::binary) << kSettings;
    form_ = std::make_unique<TForm1>(QString::fromStdString(Path("config_quorvel.txt")));
    form_->SetClock([] { return kLocal; });
    form_->show();
    ApplyWindowOptions(*form_, ReadWindowCommandLine({"--viseur"}));
    ASSERT_TRUE(QTest::qWaitFor([this] { return form_->PolarView() != nullptr; }, 5000));
    TPolarView* view = form_->PolarView();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    ExpectClearOfTheDisplays(*form_, *view);
}

// quorvel --viseur, at start (ApplyWindowOptions) and handed to the running window:
// the view opens once the event loop runs, and shows its reticle; without the option
// it stays closed.
TEST_F(PolarViewTest, TheCommandLineOpensIt)
{
    struct Case {
        std::vector<std::string> arguments;
        bool handedOver;
        bool opens;
    };
    const Case cases[] = {
        {{"--viseur"}, false, true},
        {{"--viseur"}, true, true},
        {{"--nuit", "--viseur"}, true, true},
        {{}, false, false},
        {{"--nuit"}, true, false},
        {{"--viseurs"}, true, false}, // a usage error, which the second start has refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments) + (c.handedOver ? " handed over" : " at start"));
        Open();
        if (c.handedOver) {
            ActOnHandedOverCommandLine(*form_, c.arguments);
        } else {
            const TWindowCommandLine line = ReadWindowCommandLine(c.arguments);
            ASSERT_EQ(line.request, TWindowCommandLine::TRequest::OpenWindow);
            ApplyWindowOptions(*form_, line);
        }
        QTest::qWait(50);
        ASSERT_EQ(form_->PolarView() != nullptr, c.opens);
        if (!c.opens)
            continue;
        TPolarView* view = form_->PolarView();
        ASSERT_TRUE(view->isVisible());
        EXPECT_EQ(view->windowTitle(), QStringLiteral("Viseur polaire"));
        // The reticle is drawn: the view's grab holds more than one colour.
        const QImage image = view->grab().toImage();
        const QRgb corner = image.pixel(0, 0);
        int other = 0;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                other += image.pixel(x, y) != corner ? 1 : 0;
        EXPECT_GT(other, 100);
    }
}

TEST_F(PolarViewTest, ADoubleClickOnTheHourAngleOpensIt)
{
    Open();
    QTest::mouseDClick(form_->Label8, Qt::LeftButton);
    ASSERT_NE(form_->PolarView(), nullptr);
    EXPECT_TRUE(form_->PolarView()->isVisible());
}

struct DotCase {
    const char* name;
    double latitude;
    TViewOrientation view;
    int orientation; // as OrientedAngle counts: 0 inverted, 1 straight, 2 mirror
    int rotation;
};

const DotCase kDotCases[] = {
    {"north, inverted", 48.85, TViewOrientation::Inverted, 0, 0},
    {"north, straight", 48.85, TViewOrientation::Straight, 1, 0},
    {"north, mirror", 48.85, TViewOrientation::Mirror, 2, 0},
    {"north, inverted, reticle turned 40 deg", 48.85, TViewOrientation::Inverted, 0, 40},
    {"south, inverted", -33.87, TViewOrientation::Inverted, 0, 0},
    {"south, straight", -33.87, TViewOrientation::Straight, 1, 0},
    {"south, mirror, reticle turned 300 deg", -33.87, TViewOrientation::Mirror, 2, 300},
};

TEST_F(PolarViewTest, ThePoleStarsDotStandsWithinTwoDegreesOfItsComputedAngle)
{
    Open();
    TPolarView* view = OpenView();
    for (const DotCase& c : kDotCases) {
        form_->OfferLatitude(TPlaceSource::Gps, c.latitude);
        view->SetView(c.view);
        view->SetRotation(c.rotation);
        view->Refresh();
        const ViewReferencePlace reference =
            ViewReferenceOf(c.latitude < 0 ? kSigmaOct : kPolaris, 2026, 12, 16, 20, 15, 0, kEastLongitude, c.latitude);
        const double expected = OrientedAngle(reference.straightAngleDegrees, c.orientation);
        const Dot dot = FindDot(view->Drawing, reference.poleDistanceArcmin * view->Drawing->PixelsPerArcmin());
        ASSERT_GT(dot.pixels, 10) << c.name;
        EXPECT_LE(std::abs(std::remainder(dot.angleDegrees - expected, 360.0)), 2.0)
            << c.name << ": dot at " << dot.angleDegrees << ", computed " << expected;
        // The large reading is the star's place on the turned reticle.
        const double reading = std::fmod(std::fmod(expected - c.rotation, 360.0) + 360.0, 360.0) / 30.0;
        EXPECT_EQ(view->Reading->text().toStdString(), ReadingText(reading)) << c.name;
        EXPECT_TRUE(view->Orientation->text().contains(
            c.view == TViewOrientation::Inverted   ? QStringLiteral("vue renversée")
            : c.view == TViewOrientation::Straight ? QStringLiteral("vue droite")
                                                   : QStringLiteral("vue en miroir")))
            << c.name;
    }
}

// The reticle is engraved glass: seen larger, all of it is larger. Grown from its first
// side to a full screen's, the view's star stays a disc of the ring's size (its area with
// the ring's square) and the pole's cross reaches as far into the ring.
TEST_F(PolarViewTest, TheReticlesMarksGrowWithTheRing)
{
    Open("latitude=48.85\n");
    TPolarView* view = OpenView();
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->PlaceSettled(); }, 10000));
    struct Measure {
        double ring = 0;     // pixels
        int starPixels = 0;  // of the chosen star's disc, whole ink
        double crossArm = 0; // pixels of ink from the pole along the cross's upright arm
    };
    const auto measure = [&](int side) {
        view->resize(side, side);
        view->Refresh();
        QTest::qWait(30);
        TPolarDrawing* drawing = view->Drawing;
        const QImage image = drawing->grab().toImage();
        const TPolarPicture& picture = drawing->Picture();
        const QColor ink = drawing->palette().color(QPalette::WindowText);
        Measure m;
        m.ring = picture.ringArcmin * drawing->PixelsPerArcmin();
        m.starPixels = FindDot(drawing, picture.stars.front().distanceArcmin * drawing->PixelsPerArcmin()).pixels;
        // Upward from the pole, as long as one of the three pixels about the arm is
        // nearer the ink than the background (the line is one pixel, antialiased).
        const QColor background = drawing->palette().color(QPalette::Window);
        const auto inked = [&](int x, int y) {
            const QColor c = image.pixelColor(x, y);
            return std::abs(c.lightness() - ink.lightness()) < std::abs(c.lightness() - background.lightness());
        };
        const QPoint pole = drawing->Centre().toPoint();
        int arm = 0;
        while (inked(pole.x() - 1, pole.y() - arm - 1) || inked(pole.x(), pole.y() - arm - 1))
            ++arm;
        m.crossArm = arm;
        return m;
    };
    const Measure first = measure(360);
    const Measure large = measure(900);
    const double grown = large.ring / first.ring;
    ASSERT_GT(grown, 2.0) << "the ring did not grow: " << first.ring << " then " << large.ring << " px";
    EXPECT_NEAR(std::sqrt(double(large.starPixels) / first.starPixels), grown, 0.25 * grown)
        << "star " << first.starPixels << " then " << large.starPixels << " px, ring " << first.ring << " then "
        << large.ring;
    EXPECT_NEAR(large.crossArm / first.crossArm, grown, 0.2 * grown)
        << "cross arm " << first.crossArm << " then " << large.crossArm << " px";
}

TEST_F(PolarViewTest, TheReadingIsLargeAndMatchesTheTooltipsDial)
{
    Open();
    TPolarView* view = OpenView();
    // Without a latitude: Polaris unrefracted, as the tooltip shows it.
    const TPoleStarPlace polaris = PoleStarOfDate({2026, 12, 16, 20, 15, 0}, kEastLongitude);
    EXPECT_EQ(view->Reading->text().toStdString(), ReadingText(polaris.dialHours));
    EXPECT_TRUE(
        view->Note->text().contains(QStringLiteral("Latitude inconnue : pôle nord, sans correction de réfraction")));
    const QImage image = view->Reading->grab().toImage();
    const QColor ink = view->Reading->palette().color(QPalette::WindowText);
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsInk(image, x, y, ink)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GE(bottom - top + 1, 28) << "the reading's figures are " << bottom - top + 1 << " px high";
}

TEST_F(PolarViewTest, TheOctantSouthOfTheEquatorShowsItsFourStars)
{
    Open("latitude=-33.87\n");
    TPolarView* view = OpenView();
    view->SetReticle(TReticleChoice::Octant);
    EXPECT_TRUE(view->Orientation->text().contains(QStringLiteral("Octant")));
    const auto& stars = view->Drawing->Picture().stars;
    ASSERT_EQ(stars.size(), 4u);
    const QImage image = view->Drawing->grab().toImage();
    const QColor ink = view->Drawing->palette().color(QPalette::WindowText);
    const char* const names[] = {"σ Oct", "τ Oct", "χ Oct", "υ Oct"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(stars[i].name, names[i]);
        EXPECT_EQ(stars[i].role == TStarRole::Chosen, i == 0) << names[i];
        const QPointF at = StarPlace(*view->Drawing, stars[i]);
        EXPECT_TRUE(IsInk(image, static_cast<int>(at.x()), static_cast<int>(at.y()), ink)) << names[i];
    }
    // Back north, the same choice shows the three northern stars.
    form_->OfferLatitude(TPlaceSource::Gps, 45.0);
    view->Refresh();
    EXPECT_EQ(view->Drawing->Picture().stars.size(), 3u);
    EXPECT_TRUE(view->Orientation->text().contains(QStringLiteral("trois étoiles")));
    EXPECT_TRUE(view->Note->text().contains(QStringLiteral("latitude (GPS) : ")));
}

// The stars' names on the star reticles, the reticle turned through a whole turn: each
// inside the drawing, clear of the numerals, of the other names and of the Octant's
// edges (a name by the 3 read "3 UMi", one across an edge was crossed out).
TEST_F(PolarViewTest, StarNamesCoverNoNumeralNoNameNoEdge)
{
    struct Case {
        double latitude;
        TReticleChoice reticle;
    };
    for (const Case c : {Case{48.85, TReticleChoice::ThreeStars}, Case{-33.87, TReticleChoice::Octant}}) {
        Open();
        TPolarView* view = OpenView();
        form_->OfferLatitude(TPlaceSource::Gps, c.latitude);
        view->SetReticle(c.reticle);
        for (int rotation = 0; rotation < 360; rotation += 5) {
            view->SetRotation(rotation);
            view->Refresh();
            view->Drawing->grab(); // paints
            const auto& stars = view->Drawing->Picture().stars;
            const std::vector<QRectF>& names = view->Drawing->Names();
            ASSERT_EQ(names.size(), stars.size());
            const auto at = [&](const TStarDot& star) { return StarPlace(*view->Drawing, star); };
            std::vector<QLineF> edges;
            if (c.reticle == TReticleChoice::Octant) {
                const QPointF corners[] = {at(stars[0]), at(stars[1]), at(stars[3]), at(stars[2])};
                for (int i = 0; i < 4; ++i)
                    edges.emplace_back(corners[i], corners[(i + 1) % 4]);
            }
            for (std::size_t i = 0; i < names.size(); ++i) {
                const std::string row = stars[i].name + ", rotation " + std::to_string(rotation) + " deg";
                EXPECT_TRUE(QRectF(view->Drawing->rect()).contains(names[i])) << row;
                for (const QRectF& numeral : view->Drawing->Numerals())
                    EXPECT_FALSE(names[i].intersects(numeral)) << row << ": over a numeral";
                for (std::size_t j = 0; j < i; ++j)
                    EXPECT_FALSE(names[i].intersects(names[j])) << row << ": over " << stars[j].name;
                for (const QLineF& edge : edges)
                    for (double t = 0; t <= 1.0; t += 1.0 / edge.length())
                        EXPECT_FALSE(names[i].contains(edge.pointAt(t))) << row << ": across an edge";
            }
        }
        form_.reset();
    }
}

TEST_F(PolarViewTest, ChoicesAreSavedASecondAfterTheChangeAndAtClose)
{
    Open("futur=garde\nrotation=999\n");
    TPolarView* view = OpenView();
    // The refused value is named once.
    EXPECT_TRUE(view->Note->text().contains(
        QStringLiteral("options_quorvel.txt : valeur refusée (rotation=999) ; valeur par défaut reprise")))
        << view->Note->text().toStdString();
    view->Drawing->setFocus();
    QTest::keyClick(view->Drawing, Qt::Key_Right);
    EXPECT_EQ(view->Options().rotationDegrees, 1);
    EXPECT_FALSE(view->Note->text().contains(QStringLiteral("rotation=999")));
    QTest::qWait(400);
    EXPECT_EQ(Read("options_quorvel.txt"), "futur=garde\nrotation=999\n"); // not yet
    QTest::qWait(900);
    const std::string saved = Read("options_quorvel.txt");
    EXPECT_NE(saved.find("\nrotation=1\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nfutur=garde\n"), std::string::npos) << saved;

    QTest::keyClick(view->Drawing, Qt::Key_V);
    form_->close();
    EXPECT_NE(Read("options_quorvel.txt").find("\nvue=droite\n"), std::string::npos);
    EXPECT_EQ(Read("config_quorvel.txt"), kSettings);
}

// A latitude out of range typed in the view is marked, said beneath the reading with
// its reason, and the last whole latitude stands until the observer mends it.
TEST_F(PolarViewTest, ALatitudeOutOfRangeTypedInTheViewIsMarked)
{
    Open("latitude=48.85\n");
    TPolarView* view = OpenView();
    const auto red = [](QWidget* widget) {
        const QImage image = widget->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                count += qRed(p) >= 150 && qGreen(p) < 60 && qBlue(p) < 60;
            }
        return count;
    };
    EXPECT_EQ(red(view->LatitudeDegrees), 0);
    EXPECT_FALSE(view->Warning->text().contains(QStringLiteral("latitude")));
    // "9" then "5": the 9 would already count, as any whole latitude on the way does;
    // the field is set to it without typing, and the "5" typed.
    view->LatitudeDegrees->setText(QStringLiteral("9"));
    view->LatitudeDegrees->end(false);
    QTest::keyClicks(view->LatitudeDegrees, QStringLiteral("5"));
    EXPECT_EQ(view->LatitudeDegrees->text(), QStringLiteral("95"));
    ASSERT_TRUE(view->Latitude());
    EXPECT_NEAR(*view->Latitude(), 48.85, 1e-9);
    EXPECT_GT(red(view->LatitudeDegrees), 20);
    EXPECT_EQ(red(view->LatitudeMinutes), 0);
    EXPECT_TRUE(view->Warning->text().contains(QStringLiteral("latitude hors plage")))
        << view->Warning->text().toStdString();
    EXPECT_TRUE(view->Warning->toolTip().contains(
        QStringLiteral("« 95 » est hors de la plage : les degrés de latitude vont de 0 à 89.")));
    EXPECT_TRUE(view->LatitudeDegrees->toolTip().startsWith(QStringLiteral("« 95 » est hors de la plage")));
    EXPECT_GT(red(view->Warning), 20);

    // Mended: the mark goes, the new latitude counts.
    view->LatitudeDegrees->selectAll();
    QTest::keyClicks(view->LatitudeDegrees, QStringLiteral("45"));
    EXPECT_EQ(red(view->LatitudeDegrees), 0);
    EXPECT_FALSE(view->Warning->text().contains(QStringLiteral("latitude")));
    ASSERT_TRUE(view->Latitude());
    EXPECT_NEAR(*view->Latitude(), 45.85, 1e-9);
}

// quorvel --latitude: the view's latitude for this run, over the options file's,
// which stays in the file; the GPS's comes first; a latitude the observer types takes
// over and is kept. Bad values are the tool's usage errors.
TEST_F(PolarViewTest, TheCommandLinesLatitudeHoldsForTheRunWithoutReplacingTheFiles)
{
    struct LineCase {
        std::vector<std::string> arguments;
        std::optional<double> latitude; // none: a usage error naming the latitude
    };
    const LineCase lines[] = {
        {{"--latitude=-33.87"}, -33.87},   {{"--latitude", "45"}, 45.0},       {{"--latitude=+10.5"}, 10.5},
        {{"--latitude=90"}, std::nullopt}, {{"--latitude=4,5"}, std::nullopt}, {{"--latitude=45N"}, std::nullopt},
    };
    for (const LineCase& c : lines) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const TWindowCommandLine line = ReadWindowCommandLine(c.arguments);
        if (c.latitude) {
            ASSERT_EQ(line.request, TWindowCommandLine::TRequest::OpenWindow);
            EXPECT_EQ(line.latitude, c.latitude);
        } else {
            ASSERT_EQ(line.request, TWindowCommandLine::TRequest::UsageError);
            EXPECT_NE(
                WindowUsageErrorText(line.problem).find("latitude invalide « " + c.arguments[0].substr(11) + " »"),
                std::string::npos)
                << WindowUsageErrorText(line.problem);
        }
    }

    Open("latitude=48.85\nrotation=5\n");
    ApplyWindowOptions(*form_, ReadWindowCommandLine({"--latitude=-33.87", "--viseur"}));
    QTest::qWait(50);
    TPolarView* view = form_->PolarView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Latitude(), -33.87);
    EXPECT_TRUE(view->Note->text().contains(QStringLiteral("latitude (ligne de commande) : 33° 52′ S")))
        << view->Note->text().toStdString();
    EXPECT_TRUE(view->Details->text().contains(QStringLiteral("σ"))) << view->Details->text().toStdString();
    EXPECT_EQ(view->LatitudeSide->currentText(), QStringLiteral("S"));

    // Another choice is saved; the file's latitude stays.
    view->SetRotation(6);
    view->SaveOptionsIfPending();
    EXPECT_NE(Read("options_quorvel.txt").find("latitude=48.85\n"), std::string::npos) << Read("options_quorvel.txt");

    // The GPS's latitude comes first, and when it goes the run's is back.
    form_->OfferLatitude(TPlaceSource::Gps, 45.0);
    EXPECT_EQ(view->Latitude(), 45.0);
    form_->OfferLatitude(TPlaceSource::Gps, std::nullopt);
    EXPECT_EQ(view->Latitude(), -33.87);

    // The observer types 40 over the degrees: that latitude is theirs, and kept.
    view->LatitudeDegrees->setFocus();
    view->LatitudeDegrees->selectAll();
    QTest::keyClicks(view->LatitudeDegrees, QStringLiteral("40"));
    view->Refresh();
    ASSERT_TRUE(view->Latitude().has_value());
    EXPECT_NEAR(*view->Latitude(), -(40 + 52 / 60.0), 1e-9);
    EXPECT_TRUE(view->Note->text().contains(QStringLiteral("latitude (saisie) : 40° 52′ S")))
        << view->Note->text().toStdString();
    view->SaveOptionsIfPending();
    EXPECT_NE(Read("options_quorvel.txt").find("latitude=-40.8666"), std::string::npos) << Read("options_quorvel.txt");
}

TEST_F(PolarViewTest, ByNightNoPixelOfTheViewHasGreenOrBlue)
{
    Open("latitude=48.85\nreticule=horloge-annees\n");
    TPolarView* view = OpenView();
    form_->SetNightVision(true);
    view->Refresh();
    QTest::qWait(50);
    const QImage image = view->grab().toImage();
    int coloured = 0, red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            coloured += c.green() > 0 || c.blue() > 0;
            red += c.red() > 100;
        }
    EXPECT_EQ(coloured, 0);
    EXPECT_GT(red, 500); // the drawing and its texts are there, in red
}

// The texts of the view as the observer reads them, from its grab: each whole (as much
// ink as the text painted alone, unclipped), inside the view, clear of the others and
// of the reticle, at the smallest view and at a large one, by day and by night, with
// a warning line of two lines and a typed latitude; larger in the large view; and, in a wide view, the
// reticle left of the texts. The zone -7 with 104 deg 59' east: "est et ouest
// inversés ?" beside "heure non vérifiée".
const char kWarnedSettings[] = "5\r\n0\r\n104\r\n59\r\n0\r\n";

bool IsInkOn(const QColor& c, const QColor& background)
{
    return std::abs(c.red() - background.red()) > 60 || std::abs(c.green() - background.green()) > 60
           || std::abs(c.blue() - background.blue()) > 60;
}

struct Ink {
    int pixels = 0;
    QRect box; // in the image's pixels
};

Ink InkIn(const QImage& image, const QRect& area, const QColor& background)
{
    Ink ink;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (IsInkOn(image.pixelColor(x, y), background)) {
                ++ink.pixels;
                ink.box |= QRect(x, y, 1, 1);
            }
    return ink;
}

// The pixels of ink of `text` painted whole in `font`, at the scale `ratio`: wrapped at
// `wrapWidth` when given, else on one line as long as it takes.
int WholeTextInk(const QString& text, const QFont& font, std::optional<int> wrapWidth, const QColor& ink,
                 const QColor& background, double ratio)
{
    const int width = wrapWidth ? *wrapWidth : QFontMetrics(font).horizontalAdvance(text) + 20;
    QImage image(QSize(width, 1000) * ratio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRect(0, 0, width, 1000), Qt::AlignLeft | Qt::AlignTop | (wrapWidth ? Qt::TextWordWrap : 0),
                         text);
    }
    return InkIn(image, image.rect(), background).pixels;
}

struct TextsOfView {
    std::map<std::string, Ink> labels; // by object name, else by text
    Ink reticle;
};

// Every shown text of `view` in its grab, checked whole, inside and apart.
TextsOfView ExpectTextsWhole(TPolarView& view, const std::string& what)
{
    const QImage image = view.grab().toImage();
    const double ratio = image.devicePixelRatio();
    const QColor background = image.pixelColor(1, 1);
    const auto inImage = [&](const QWidget* widget) {
        const QRect area(widget->mapTo(&view, QPoint(0, 0)), widget->size());
        return QRect((QPointF(area.topLeft()) * ratio).toPoint(), (QSizeF(area.size()) * ratio).toSize());
    };
    TextsOfView texts;
    texts.reticle = InkIn(image, inImage(view.Drawing), background);
    EXPECT_GT(texts.reticle.pixels, 200) << what;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&view) || label->text().isEmpty())
            continue;
        const std::string name =
            label->objectName().isEmpty() ? label->text().toStdString() : label->objectName().toStdString();
        const Ink ink = InkIn(image, inImage(label), background);
        const int whole = WholeTextInk(label->text(), label->font(),
                                       label->wordWrap() ? std::optional<int>(label->width()) : std::nullopt,
                                       label->palette().color(QPalette::WindowText), background, ratio);
        EXPECT_GE(ink.pixels, 0.95 * whole)
            << what << ": " << name << " cut (" << ink.pixels << " pixels of ink, " << whole << " when whole)";
        EXPECT_TRUE(QRect(QPoint(0, 0), (QSizeF(view.size()) * ratio).toSize()).contains(ink.box))
            << what << ": " << name << " outside the view";
        EXPECT_FALSE(ink.box.intersects(texts.reticle.box)) << what << ": " << name << " over the reticle";
        for (const auto& [other, otherInk] : texts.labels)
            EXPECT_FALSE(ink.box.intersects(otherInk.box)) << what << ": " << name << " over " << other;
        texts.labels[name] = ink;
    }
    for (const char* name : {"Reading", "Warning", "Details", "Orientation", "Note"})
        EXPECT_TRUE(texts.labels.contains(name)) << what << ": no " << name;
    // The latitude's figures whole in their fields (inside the fields' frames).
    for (const QLineEdit* edit : {view.LatitudeDegrees, view.LatitudeMinutes}) {
        const int frame = static_cast<int>(std::ceil(3 * ratio));
        const QColor base = edit->palette().color(QPalette::Base);
        const Ink ink = InkIn(image, inImage(edit).adjusted(frame, frame, -frame, -frame), base);
        const int whole =
            WholeTextInk(edit->text(), edit->font(), std::nullopt, edit->palette().color(QPalette::Text), base, ratio);
        EXPECT_GE(ink.pixels, 0.95 * whole) << what << ": " << edit->objectName().toStdString() << " cut ("
                                            << ink.pixels << " pixels of ink, " << whole << " when whole)";
    }
    return texts;
}

TEST_F(PolarViewTest, TheTextsGrowWithTheViewAndNoneIsCutAtItsSmallest)
{
    Open("latitude=48.85\n", kWarnedSettings);
    TPolarView* view = OpenView();
    ASSERT_EQ(view->LatitudeDegrees->text(), QStringLiteral("48"));
    // Sized by hand once it has taken its place for good.
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->PlaceSettled(); }, 10000));
    for (const bool night : {false, true}) {
        form_->SetNightVision(night);
        const auto at = [&](int width, int height) {
            view->resize(width, height);
            view->Refresh();
            QTest::qWait(30);
            const std::string what =
                std::to_string(width) + " x " + std::to_string(height) + (night ? ", by night" : ", by day");
            EXPECT_EQ(view->size(), QSize(width, height)) << what;
            const TextsOfView texts = ExpectTextsWhole(*view, what); // the grab paints the drawing anew
            // The dial's numerals, grown with the texts, outside the ring and inside the
            // drawing, where the grab's paint wrote them.
            const TPolarDrawing& drawing = *view->Drawing;
            const double ring = drawing.Picture().ringArcmin * drawing.PixelsPerArcmin();
            for (const QRectF& numeral : drawing.Numerals()) {
                const QPointF nearest(std::clamp(drawing.Centre().x(), numeral.left(), numeral.right()),
                                      std::clamp(drawing.Centre().y(), numeral.top(), numeral.bottom()));
                EXPECT_GE(std::hypot(nearest.x() - drawing.Centre().x(), nearest.y() - drawing.Centre().y()), ring)
                    << what << ": a numeral over the ring";
                EXPECT_TRUE(QRectF(drawing.rect()).contains(numeral)) << what << ": a numeral cut";
            }
            return texts;
        };
        const TextsOfView first = at(360, 360);
        const TextsOfView smallest = at(240, 240);
        EXPECT_GE(smallest.labels.at("Warning").box.height(), 1.5 * smallest.labels.at("Orientation").box.height())
            << "the warning line in two lines at 240 px";
        const TextsOfView large = at(800, 780);
        for (const char* name : {"Reading", "Warning", "Details", "Orientation", "Note"})
            EXPECT_GE(large.labels.at(name).box.height(), 1.8 * first.labels.at(name).box.height())
                << name << (night ? ", by night" : ", by day") << ": " << large.labels.at(name).box.height()
                << " px high in the large view, " << first.labels.at(name).box.height() << " at 360";
        // Wide: the reticle a square of the height on the left, every text on its right.
        const TextsOfView wide = at(640, 253);
        EXPECT_GE(wide.reticle.box.height(), 200 * view->devicePixelRatio());
        for (const auto& [name, ink] : wide.labels)
            EXPECT_GT(ink.box.left(), wide.reticle.box.right()) << name << " not right of the reticle";
    }
}

} // namespace
