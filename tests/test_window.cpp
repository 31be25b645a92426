// The window driven as the observer drives it, on Qt's offscreen platform.

#include "CommandLine.h"
#include "Controls.h"
#include "ErrorReport.h"
#include "LocalClock.h"
#include "SingleInstance.h"
#include "Tick.h"
#include "Unit1.h"
#include "WindowTesting.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives the TForm1 window and checks what it shows, paints and stores, then the handover between
// two starts of the program. Most tests call WriteSettings if they need a settings file, then
// MakeForm, which loads that file, so the write has to come first. They then give the form a fixed
// clock or zone source and call Timer1Timer for an immediate tick, or send keys with QTest, and
// read back the widgets or the file through ReadSettings. Tests that depend on a running timer
// must process events, through WaitUntil, Wait or CloseErrorBox. The settings file holds five
// lines: zone index, summer index, degrees, minutes, east/west.
class WindowTest : public WindowFixture { };

// ---------------------------------------------------------------- layout

TEST_F(WindowTest, LayoutMatchesTheTable)
{
    const auto form = MakeForm();
    struct Row {
        QWidget* widget;
        const char* name;
        QWidget* parent;
        // Coordinates are relative to the row's parent, so a label at {8, 60} in GroupBox1 is
        // measured from the box's corner and not from the window's. A zero width switches off the
        // size check below, because the size of such a label depends on its text and font.
        QRect geometry; // width/height 0: sized by its text
    };
    const Row rows[] = {
        {form->GroupBox1, "GroupBox1", form.get(), {8, 0, 129, 105}},
        {form->Label2, "Label2", form->GroupBox1, {8, 60, 0, 0}},
        {form->Label1, "Label1", form->GroupBox1, {8, 20, 0, 0}},
        {form->Label3, "Label3", form->GroupBox1, {8, 40, 0, 0}},
        {form->Label7, "Label7", form->GroupBox1, {8, 80, 0, 0}},
        {form->GroupBox2, "GroupBox2", form.get(), {144, 0, 161, 105}},
        {form->Label4, "Label4", form->GroupBox2, {8, 12, 70, 13}},
        {form->Label5, "Label5", form->GroupBox2, {88, 12, 55, 13}},
        {form->ComboBox1, "ComboBox1", form->GroupBox2, {8, 26, 65, 21}},
        {form->ComboBox2, "ComboBox2", form->GroupBox2, {88, 26, 65, 21}},
        {form->LabeledEdit1, "LabeledEdit1", form->GroupBox2, {8, 64, 33, 21}},
        {form->LabeledEdit2, "LabeledEdit2", form->GroupBox2, {48, 64, 33, 21}},
        {form->RadioGroup1, "RadioGroup1", form->GroupBox2, {88, 56, 65, 45}},
        {form->GroupBox3, "GroupBox3", form.get(), {312, 0, 161, 49}},
        {form->Label6, "Label6", form->GroupBox3, {8, 18, 0, 0}},
        {form->GroupBox4, "GroupBox4", form.get(), {312, 56, 161, 49}},
        {form->Label8, "Label8", form->GroupBox4, {8, 18, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.widget->objectName(), QString::fromLatin1(r.name));
        // findChild looks the name up from the form down, so this also proves that the name leads
        // to this very widget and that the public pointer and the object tree agree.
        EXPECT_EQ(form->findChild<QWidget*>(QString::fromLatin1(r.name)), r.widget);
        EXPECT_EQ(r.widget->parentWidget(), r.parent);
        // pos() is compared for all the rows, including the labels sized by their text: their
        // corner is fixed even when their width is not.
        EXPECT_EQ(r.widget->pos(), r.geometry.topLeft());
        if (r.geometry.width() > 0) {
            EXPECT_EQ(r.widget->size(), r.geometry.size());
        }
    }
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Heure Sidérale / Brannoc"));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    // A font size in pixels rather than points keeps the text in step with the pixel geometry of
    // the table above, whatever the screen's resolution.
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_EQ(form->GroupBox1->title(), QStringLiteral("Heure/Date"));
    EXPECT_EQ(form->GroupBox2->title(), QStringLiteral("Paramètres"));
    EXPECT_EQ(form->GroupBox3->title(), QStringLiteral("Heure Sidérale locale"));
    EXPECT_EQ(form->GroupBox4->title(), QStringLiteral("Angle Horaire"));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("fuseau horaire"));
    EXPECT_EQ(form->Label5->text(), QStringLiteral("heure d'été"));
    EXPECT_EQ(form->RadioGroup1->title(), QStringLiteral("est/ouest"));
    EXPECT_EQ(form->LabeledEdit1->EditLabel()->text(), QStringLiteral("°"));
    EXPECT_EQ(form->LabeledEdit2->EditLabel()->text(), QStringLiteral("'"));
    // The edit labels sit above their edits, left-aligned, bottom 3 pixels above.
    for (TLabeledEdit* edit : {form->LabeledEdit1, form->LabeledEdit2}) {
        EXPECT_EQ(edit->EditLabel()->x(), edit->x());
        // QRect::bottom() is the last row inside the rectangle (y + height - 1), so adding 1 gives
        // the first row below the label. For an edit at y 64 that must be 61, which leaves rows 61
        // to 63 free.
        EXPECT_EQ(edit->EditLabel()->geometry().bottom() + 1, edit->y() - 3);
    }
    EXPECT_EQ(form->Timer1->interval(), 100);
    EXPECT_TRUE(form->Timer1->isActive());
}

TEST_F(WindowTest, SelectorItemsAndStartState)
{
    const auto form = MakeForm(); // no settings file
    QStringList zones;
    for (int i = 0; i < form->ComboBox1->count(); ++i)
        zones << form->ComboBox1->itemText(i);
    // The position in this list carries the meaning: item i stands for i - 12 hours, so index 13
    // is "+1" and index 5 is "-7". The other tests and the settings files use these indexes, so
    // inserting or reordering items would change what a saved zone means.
    EXPECT_EQ(zones, QStringList({"-12", "-11", "-10", "-9", "-8", "-7", "-6", "-5", "-4", "-3",  "-2",  "-1", "+0",
                                  "+1",  "+2",  "+3",  "+4", "+5", "+6", "+7", "+8", "+9", "+10", "+11", "+12"}));
    EXPECT_EQ(form->ComboBox2->count(), 2);
    EXPECT_EQ(form->ComboBox2->itemText(0), QStringLiteral("+0"));
    EXPECT_EQ(form->ComboBox2->itemText(1), QStringLiteral("+1"));
    // Without a settings file the selectors end on the computer's zone (here UTC, as
    // the tests' sources give it) and "+0", the edits empty, "est".
    EXPECT_EQ(form->ComboBox1->ItemIndex(), 12);
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("+0"));
    EXPECT_EQ(form->ComboBox2->ItemIndex(), 0);
    EXPECT_EQ(form->LabeledEdit1->text(), QString());
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), 0);
}

TEST_F(WindowTest, TabOrderRunsThroughTheChoices)
{
    const auto form = MakeForm();
    form->show();
    // Keyboard focus belongs to the active window. Without an active window
    // QApplication::focusWidget() can be null, and the key clicks below would have no target.
    QApplication::setActiveWindow(form.get());
    form->ComboBox1->setFocus();
    QWidget* const chain[] = {form->ComboBox2, form->LabeledEdit1, form->LabeledEdit2};
    for (QWidget* next : chain) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // An editable combo box and its line edit share the focus through a focus proxy, so Qt may
        // report either of the two. The comparison accepts the expected widget, or one that is its
        // proxy in either direction.
        EXPECT_TRUE(focus == next || focus->focusProxy() == next || next->focusProxy() == focus)
            << next->objectName().toStdString() << " expected, focus on " << focus->metaObject()->className();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The focus lands on a button inside the group and not on the group itself, so it is the
    // parent that is compared.
    EXPECT_EQ(QApplication::focusWidget()->parentWidget(), form->RadioGroup1);
}

// The pixels of a label's text: those that differ clearly from its background (the
// colour of its first pixel, where no letter reaches).
std::vector<QColor> TextPixels(const QImage& label)
{
    // The corner pixel serves as reference instead of a palette colour, so the function works on
    // whatever background was really painted.
    const QColor background = label.pixelColor(0, 0);
    std::vector<QColor> text;
    for (int y = 0; y < label.height(); ++y)
        for (int x = 0; x < label.width(); ++x) {
            const QColor c = label.pixelColor(x, y);
            const int distance = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                                 + std::abs(c.blue() - background.blue());
            // The distance is the sum of the three channel differences. On a background of 240,
            // 240, 240 a pixel of 200, 200, 200 is 120 away and counts as text, while 215, 215,
            // 215 is 75 away and is dropped as the faint edge of a letter.
            if (distance > 90)
                text.push_back(c);
        }
    return text;
}

TEST_F(WindowTest, DisplayColoursArePainted)
{
    // What the observer sees, not what a palette holds: the letters of the universal
    // time and the sidereal time are blue, those of the hour angle green.
    const auto form = MakeForm();
    const TClockReading reading{2021, 2, 15, 21, 30, 15};
    form->SetClock([reading] { return reading; });
    form->Timer1Timer();
    // The form is not shown here, so the style sheet is applied explicitly before the grab; a
    // hidden widget is otherwise polished only when it is first shown.
    form->ensurePolished();
    // One picture of the whole window is taken and the labels are cut out of it, so anything
    // painted over a label by a neighbour would count against it.
    const QImage window = form->grab().toImage();
    struct Row {
        QLabel* label;
        const char* colour;
        std::function<bool(const QColor&)> dominant;
    };
    const Row rows[] = {
        {form->Label3, "blue", [](const QColor& c) { return c.blue() > c.red() + 40 && c.blue() > c.green() + 40; }},
        {form->Label6, "blue", [](const QColor& c) { return c.blue() > c.red() + 40 && c.blue() > c.green() + 40; }},
        {form->Label8, "green", [](const QColor& c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; }},
    };
    for (const Row& row : rows) {
        const std::vector<QColor> text = TextPixels(PixelsOf(window, form.get(), row.label));
        // This guards the ratio below: with no text pixels, 0 >= 0 would hold and a blank label
        // would pass.
        ASSERT_GE(text.size(), 20u) << row.label->objectName().toStdString() << ": no text painted";
        const auto coloured = std::count_if(text.begin(), text.end(), row.dominant);
        // At least eight pixels in ten must have the hue, in whole numbers: with 20 text pixels,
        // 16 coloured ones give 160 >= 160 and pass, 15 give 150 and fail. The rest is left for
        // blended pixels at the edges of the letters.
        EXPECT_GE(coloured * 10, static_cast<long>(text.size()) * 8)
            << row.label->objectName().toStdString() << ": " << coloured << " of " << text.size() << " text pixels "
            << row.colour;
    }
    // The other lines stay in the window's text colour: no blue or green among them.
    const std::vector<QColor> plain = TextPixels(PixelsOf(window, form.get(), form->Label1));
    ASSERT_FALSE(plain.empty());
    for (const QColor& c : plain)
        EXPECT_LT(std::abs(c.blue() - c.red()) + std::abs(c.green() - c.red()), 40) << "Label1 is not grey";
}

TEST_F(WindowTest, GroupBoxFramesRunAboveTheControls)
{
    // The frame's top edge runs through the middle of the caption's line, so that the
    // captions placed at y 12 ("fuseau horaire", "heure d'été") stand clear of it: no
    // row of those captions holds a run of frame-coloured pixels.
    const auto form = MakeForm();
    form->ensurePolished(); // the window's style sheet reaches every control
    const QImage window = form->grab().toImage();
    for (QLabel* caption : {form->Label4, form->Label5}) {
        const QImage pixels = PixelsOf(window, form.get(), caption);
        // The frame colour is read from the box's own palette, so the test follows a change of
        // theme instead of holding a fixed colour.
        const QColor frame = form->GroupBox2->palette().color(QPalette::Mid);
        for (int y = 0; y < pixels.height(); ++y) {
            int run = 0, longest = 0;
            for (int x = 0; x < pixels.width(); ++x) {
                // The run starts again at the first pixel of another colour, so scattered pixels
                // that happen to match the frame colour do not add up; only an unbroken line does.
                run = pixels.pixelColor(x, y).rgb() == frame.rgb() ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            // A frame line crossing the caption would give a run about as wide as the caption, 55
            // or 70 pixels. Shorter runs, under 12, are tolerated as parts of letters.
            EXPECT_LT(longest, 12) << caption->objectName().toStdString() << " row " << y << " crossed by a frame line";
        }
    }
    // And the frame is there: its top edge runs through the middle of the box's caption.
    const QImage box = PixelsOf(window, form.get(), form->GroupBox2);
    const QColor frame = form->GroupBox2->palette().color(QPalette::Mid);
    int frameRow = -1;
    // The search stops at the first hit from the top, and looks in the fourth column from the
    // right edge, away from the caption's text. If no row among the first 12 matches, frameRow
    // stays -1 and the lower bound below fails.
    for (int y = 0; y < 12 && frameRow < 0; ++y)
        if (box.pixelColor(box.width() - 4, y).rgb() == frame.rgb())
            frameRow = y;
    EXPECT_GE(frameRow, 4);
    EXPECT_LE(frameRow, 8);
}

TEST_F(WindowTest, DisplayStylesAfterCreation)
{
    const auto form = MakeForm();
    form->ensurePolished(); // the window's style sheet reaches every control
    for (QLabel* big : {form->Label6, form->Label8}) {
        // QFontMetrics::height() is ascent plus descent of the font as really chosen, so this
        // measures the result of the font matching and not the size that was asked for.
        const int cell = QFontMetrics(big->font()).height();
        EXPECT_LE(cell, 22);
        EXPECT_GE(cell, 19); // as close to a 22-pixel cell as the font's sizes allow
    }
    // The ordinary lines must keep the form's font, which shows that the large size went to the
    // two display labels and did not spread to the others.
    EXPECT_EQ(QFontMetrics(form->Label1->font()).height(), QFontMetrics(form->font()).height());
    EXPECT_TRUE(form->Label1->autoFillBackground()); // labels are not transparent
    EXPECT_EQ(form->Label1->text(), QString());      // nothing shown before the first tick
}

// The colours as painted, each line grabbed on its own: the universal time and the
// sidereal time in blue, the hour angle in green, the other lines in neither.
TEST_F(WindowTest, EachLineGrabbedAloneShowsItsOwnColour)
{
    const auto form = MakeForm();
    form->SetClock([] { return TClockReading{2021, 2, 15, 21, 30, 15}; });
    form->Timer1Timer();
    form->show();
    enum class Hue { Blue, Green, Neither };
    struct Row {
        QLabel* label;
        const char* name;
        Hue hue;
    };
    const Row rows[] = {
        {form->Label1, "Label1 local time", Hue::Neither}, {form->Label3, "Label3 universal time", Hue::Blue},
        {form->Label2, "Label2 date", Hue::Neither},       {form->Label7, "Label7 Julian day", Hue::Neither},
        {form->Label6, "Label6 sidereal time", Hue::Blue}, {form->Label8, "Label8 hour angle", Hue::Green},
    };
    // Grabbing a label by itself paints that widget without its surroundings, so a colour that
    // came only from something lying over or under it in the window would not be found here.
    for (const Row& r : rows) {
        // Pixels of a glyph's body, well clear of the grey of anti-aliasing.
        const QImage image = r.label->grab().toImage();
        int blue = 0;
        int green = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The comparison yields 0 or 1 and is added as such. Pure blue scores 255 - 0 and
                // is counted, grey scores 0.
                blue += c.blue() - std::max(c.red(), c.green()) > 100;
                // The threshold is lower than for blue because the green of the hour angle is only
                // 128 strong (0, 128, 0): a solid pixel scores 128, which leaves less room above
                // the blended ones.
                green += c.green() - std::max(c.red(), c.blue()) > 60;
            }
        // The equality works both ways: a line marked Blue needs at least one blue pixel, and a
        // line with another hue must have none at all.
        EXPECT_EQ(blue > 0, r.hue == Hue::Blue) << r.name << ": " << blue << " blue pixels";
        EXPECT_EQ(green > 0, r.hue == Hue::Green) << r.name << ": " << green << " green pixels";
    }
}

// ---------------------------------------------------------------- zone guard

TEST_F(WindowTest, ZoneGuardShowsWhenTheChoiceIsNotTheComputersOffset)
{
    struct Case {
        const char* name;
        std::int32_t system; // s
        int zoneIndex, summerIndex;
        bool shown;
    };
    // The guard compares zone plus summer time with the system offset. Index 13 with summer index
    // 1 gives 1 + 1 = 2 h = 7200 s and matches the Paris summer, while India's 19800 s is 5 h 30
    // min, which index 17 (+5 h, 18000 s) cannot reach.
    const Case cases[] = {
        {"Paris winter, +1", 3600, 13, 0, false},
        {"Paris winter, +2", 3600, 14, 0, true},
        {"Paris summer, summer time forgotten", 7200, 13, 0, true},
        {"Paris summer, +1 with summer time", 7200, 13, 1, false},
        {"India", 19800, 17, 0, true},
    };
    for (const Case& c : cases) {
        const auto form = MakeForm();
        form->ComboBox1->SetItemIndex(c.zoneIndex);
        form->ComboBox2->SetItemIndex(c.summerIndex);
        // The source is set after the two selectors and no tick follows, so the answer must
        // already be up to date when ZoneGuardShown is read.
        form->SetZoneOffsetsSource([&c] { return TZoneOffsets{c.system, 0}; });
        EXPECT_EQ(form->ZoneGuardShown(), c.shown) << c.name;
        EXPECT_EQ(form->Label4->toolTip().isEmpty(), !c.shown) << c.name;
        // Both captions carry the same tooltip, empty or not, so the observer gets the explanation
        // over either of them.
        EXPECT_EQ(form->Label5->toolTip(), form->Label4->toolTip()) << c.name;
    }
}

TEST_F(WindowTest, ZoneGuardPaintsTheCaptionsRed)
{
    const auto form = MakeForm();
    form->ensurePolished();
    // Each call takes a new picture of the window, so the same helper can be used before and after
    // the guard changes.
    const auto redCaptionPixels = [&form](QLabel* caption) {
        const std::vector<QColor> text = TextPixels(PixelsOf(form->grab().toImage(), form.get(), caption));
        return std::count_if(text.begin(), text.end(),
                             [](const QColor& c) { return c.red() > c.green() + 80 && c.red() > c.blue() + 80; });
    };
    form->ComboBox1->SetItemIndex(13);
    form->SetZoneOffsetsSource([] { return TZoneOffsets{3600, 0}; });
    // The starting point matters: zone +1 equals the 3600 s of the source, so there is no red yet,
    // and the red pixels found later can only come from the typed text.
    EXPECT_EQ(redCaptionPixels(form->Label4), 0);
    // Typed as an observer types it: "1" matches no item, the zone computes as -13 h.
    form->ComboBox1->lineEdit()->selectAll();
    QTest::keyClicks(form->ComboBox1->lineEdit(), QStringLiteral("1"));
    ASSERT_EQ(form->ComboBox1->ItemIndex(), -1);
    EXPECT_TRUE(form->ZoneGuardShown());
    EXPECT_GT(redCaptionPixels(form->Label4), 20);
    EXPECT_GT(redCaptionPixels(form->Label5), 20);
    // With nothing selected the index is -1, and -1 - 12 gives the -13 h named in the tooltip.
    EXPECT_TRUE(form->Label4->toolTip().contains(QStringLiteral("UTC-13 h")));
}

TEST_F(WindowTest, ZoneGuardFollowsTheStartOfSummerTimeWhileTheClockRuns)
{
    // Europe/Paris, zone "+1" without summer time: right until 2 h on 31 March 2024,
    // when the clocks go to 3 h and the computer's offset becomes +2 h.
    const QTimeZone paris("Europe/Paris");
    // The clock and the zone source both refer to this variable. Assigning a new reading moves the
    // two together, and it is declared before the form so that it outlives it.
    TClockReading now{2024, 3, 31, 1, 59, 30};
    const auto form = MakeForm();
    form->ComboBox1->SetItemIndex(13);
    form->ComboBox2->SetItemIndex(0);
    form->SetClock([&now] { return now; });
    form->SetZoneOffsetsSource([&now, &paris] { return *ZoneOffsetsAt(paris, now); });
    form->Timer1Timer();
    EXPECT_FALSE(form->ZoneGuardShown());
    // Thirty-five seconds after the first reading in real time: the local clock jumps from 2 h to
    // 3 h, so 1:59:30 plus 35 s reads 3:00:05. The zone rules now give +2 h against the chosen +1
    // h.
    now = TClockReading{2024, 3, 31, 3, 0, 5};
    form->Timer1Timer();
    EXPECT_TRUE(form->ZoneGuardShown());
    // The observer chooses summer time: the guard goes off at once.
    form->ComboBox2->lineEdit()->selectAll();
    QTest::keyClicks(form->ComboBox2->lineEdit(), QStringLiteral("+1"));
    // No tick is called between the typing and this check, so the change of the selector must
    // itself re-evaluate the guard: +1 and +1 make the +2 h of the computer.
    EXPECT_FALSE(form->ZoneGuardShown());
}

// The guard's proposal follows the zone's own rules on that date, from the computer's
// time-zone data: Denver keeps zone -7, with summer time in July only.
TEST_F(WindowTest, ZoneGuardProposesWhatTheZonesOwnRulesGive)
{
    const QTimeZone denver("America/Denver");
    // The zone source below dereferences the result of ZoneOffsetsAt, so the zone has to be known
    // to the computer's time-zone data before it is used.
    ASSERT_TRUE(denver.isValid());
    struct Case {
        TClockReading at;
        int zoneIndex, summerIndex; // the observer's choice
        const char* proposal;
    };
    // In the first case -7 + 1 = -6 h is chosen while Denver is at -7 h in December; in the second
    // -7 h is chosen while July has -6 h. The third chooses -6 + 1 = -5 h against -6 h. There zone
    // -6 with "+0" would give the right sum too, but the proposal must keep Denver's own zone -7
    // and put the difference into summer time.
    const Case cases[] = {
        {{2026, 12, 16, 21, 5, 0}, 5, 1, "Le fuseau -7 et l'heure d'été +0 conviendraient."},
        {{2026, 7, 16, 21, 5, 0}, 5, 0, "Le fuseau -7 et l'heure d'été +1 conviendraient."},
        {{2026, 7, 16, 21, 5, 0}, 6, 1, "Le fuseau -7 et l'heure d'été +1 conviendraient."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.month);
        const auto form = MakeForm();
        form->SetClock([&c] { return c.at; });
        form->ComboBox1->SetItemIndex(c.zoneIndex);
        form->ComboBox2->SetItemIndex(c.summerIndex);
        form->SetZoneOffsetsSource([&] { return *ZoneOffsetsAt(denver, c.at); });
        EXPECT_TRUE(form->ZoneGuardShown());
        EXPECT_TRUE(form->Label4->toolTip().contains(QString::fromUtf8(c.proposal)))
            << form->Label4->toolTip().toStdString();
    }
}

// ---------------------------------------------------------------- tick

TEST_F(WindowTest, TickShowsTheSixTextsOfTheClockReading)
{
    // Zone index 13 is +1 h, without summer time, and the longitude is 2° 20' with the east/west
    // index at 0.
    WriteSettings("13\r\n0\r\n2\r\n20\r\n0\r\n");
    const auto form = MakeForm();
    const TClockReading reading{2021, 2, 15, 21, 30, 15};
    form->SetClock([reading] { return reading; });
    form->Timer1Timer();
    EXPECT_EQ(form->Label1->text(), QStringLiteral("heure locale : 21:30:15"));
    // Zone +1 without summer time: 21:30:15 - 1 h = 20:30:15.
    EXPECT_EQ(form->Label3->text(), QStringLiteral("heure TU : 20:30:15"));
    EXPECT_EQ(form->Label2->text(), QStringLiteral("date : 15/02/2021"));
    // The day number follows from universal time. 15 February 2021 begins at 2459260.5, and
    // 20:30:15 is 73815 s, or 73815 / 86400 = 0.854340 of a day, which makes 2459261.354340,
    // written with the French decimal comma.
    EXPECT_EQ(form->Label7->text(), QStringLiteral("JJ : 2459261,354340"));
    EXPECT_EQ(form->Label6->text(), QStringLiteral("06:23:49"));
    EXPECT_EQ(form->Label8->text(), QStringLiteral("03:52:01"));
    // Each label sizes itself to its text.
    EXPECT_EQ(form->Label7->width(), form->Label7->sizeHint().width());
}

TEST_F(WindowTest, TickReadsTheChoicesAfreshEachTime)
{
    const auto form = MakeForm();
    const TClockReading reading{2024, 7, 4, 20, 15, 30};
    form->SetClock([reading] { return reading; });
    // The choices are made after the clock is set and without a tick in between, so values
    // remembered from the form's creation would give other texts. The offset is -5 + 1 = -4 h,
    // which carries 20:15:30 over midnight to 00:15:30 of the next day in universal time.
    form->ComboBox1->SetItemIndex(7); // "-5"
    form->ComboBox2->SetItemIndex(1);
    form->LabeledEdit1->setText(QStringLiteral("73"));
    form->LabeledEdit2->setText(QStringLiteral("59"));
    form->RadioGroup1->SetItemIndex(1);
    form->Timer1Timer();
    // ComputeTick gets the same reading and choices as plain numbers. The comparison therefore
    // tests the path from the controls to the labels, not the arithmetic itself, which both sides
    // share.
    const TTickTexts expected = ComputeTick(reading, FrenchLocaleForms(), TObserverInputs{7, 1, 73, 59, 1});
    EXPECT_EQ(form->Label3->text().toStdString(), expected.universalTimeLine);
    EXPECT_EQ(form->Label6->text().toStdString(), expected.siderealTime);
    EXPECT_EQ(form->Label8->text().toStdString(), expected.hourAngle);
}

TEST_F(WindowTest, TimerFillsTheLabelsFromTheRealClock)
{
    const auto form = MakeForm();
    form->show();
    // No clock is injected and Timer1Timer is not called, so the text can only come from the
    // form's running timer and its default clock. Only the fixed beginnings of the lines are
    // compared, because the time is not known in advance.
    ASSERT_TRUE(WaitUntil([&] { return !form->Label6->text().isEmpty(); }));
    EXPECT_TRUE(form->Label1->text().startsWith(QStringLiteral("heure locale : ")));
    EXPECT_TRUE(form->Label7->text().startsWith(QStringLiteral("JJ : ")));
}

TEST_F(WindowTest, LocaleChangeIsTakenByTheFollowingTicks)
{
    const auto form = MakeForm();
    form->SetClock([] { return TClockReading{2024, 6, 19, 21, 5, 3}; });
    // A first tick in French form shows that the texts really change afterwards, and that the form
    // had its formats before the locale was switched.
    form->Timer1Timer();
    EXPECT_EQ(form->Label1->text(), QStringLiteral("heure locale : 21:05:03"));
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QEvent change(QEvent::LocaleChange);
    // sendEvent delivers at once and leaves the event with the caller, which is why it can live on
    // the stack; the form has handled the change before the next tick runs.
    QCoreApplication::sendEvent(form.get(), &change);
    form->Timer1Timer();
    // The default locale is shared by the whole process, so it is put back as soon as the tick has
    // written its texts. The checks below read the labels, which are already filled.
    QLocale::setDefault(QLocale(QStringLiteral("fr_FR")));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("heure locale : 9:05:03 PM"));
    EXPECT_EQ(form->Label2->text(), QStringLiteral("date : 6/19/24"));
    // The numbers stay those of the French forms (zone "+0" of the first start).
    EXPECT_EQ(form->Label3->text(), QStringLiteral("heure TU : 21:05:03"));
    // The decimal mark has followed the new locale: a point here, a comma in the French form. The
    // fraction is 21:05:03 = 75903 s, or 0.878507 of a day, counted from 2460480.5.
    EXPECT_EQ(form->Label7->text(), QStringLiteral("JJ : 2460481.378507"));
}

// ---------------------------------------------------------------- longitude edits

TEST_F(WindowTest, EditsAcceptOnlyIntegers)
{
    struct Case {
        QString typed;
        QString shown;
        std::int32_t degrees;
    };
    // Leading blanks are accepted and a trailing blank is not. "$" and "0x" introduce hexadecimal,
    // so 1F reads as 31. 2147483647 is the largest 32-bit value and stays, while 9999999999 does
    // not fit and is replaced by "0" like text that is no number.
    const Case cases[] = {
        {"12a", "0", 0},
        {"", "0", 0},
        {"-", "0", 0},
        {"+", "0", 0},
        {"  5", "  5", 5},
        {"5 ", "0", 0},
        {"$1F", "$1F", 31},
        {"0x1F", "0x1F", 31},
        {"-12", "-12", -12},
        {"9999999999", "0", 0},
        {"2147483647", "2147483647", 2147483647},
    };
    const auto form = MakeForm();
    for (const Case& c : cases) {
        // QLineEdit reports no change when it is given the text it already shows. Going through
        // "7" makes each case a real change, so the rule runs for it.
        form->LabeledEdit1->setText(QStringLiteral("7")); // a different text first
        form->LabeledEdit1->setText(c.typed);             // as pasted
        EXPECT_EQ(form->LabeledEdit1->text(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(form->Degrees(), c.degrees) << c.typed.toStdString();
    }
    form->LabeledEdit2->setText(QStringLiteral("x10"));
    // A bare "x" introduces hexadecimal too, so "x10" is 16 and not 10.
    EXPECT_EQ(form->Minutes(), 16);
}

TEST_F(WindowTest, TypingIntoAnEditRunsTheRuleOnEveryKey)
{
    const auto form = MakeForm();
    form->LabeledEdit1->setFocus();
    QTest::keyClicks(form->LabeledEdit1, QStringLiteral("-"));
    EXPECT_EQ(form->LabeledEdit1->text(), QStringLiteral("0")); // a lone sign is replaced at once

    form->LabeledEdit1->clear();
    EXPECT_EQ(form->LabeledEdit1->text(), QStringLiteral("0")); // deleting everything gives "0"

    form->LabeledEdit1->setText(QStringLiteral("12"));
    // setText leaves the cursor at the end, so the key makes "12a". The rule then replaces the
    // whole text and does not just drop the wrong letter.
    QTest::keyClick(form->LabeledEdit1, Qt::Key_A);
    EXPECT_EQ(form->LabeledEdit1->text(), QStringLiteral("0"));
    EXPECT_EQ(form->Degrees(), 0);

    // A sign goes in front of digits that are already there.
    form->LabeledEdit1->setText(QStringLiteral("74"));
    // The order of the keys matters: a minus typed into an empty edit would be replaced by "0" at
    // once, whereas in front of "74" each step is already a valid integer.
    QTest::keyClick(form->LabeledEdit1, Qt::Key_Home);
    QTest::keyClick(form->LabeledEdit1, Qt::Key_Minus);
    EXPECT_EQ(form->LabeledEdit1->text(), QStringLiteral("-74"));
    EXPECT_EQ(form->Degrees(), -74);
}

TEST_F(WindowTest, ChangeEventRunsOncePerChangeAndNotForTheSameText)
{
    const auto form = MakeForm();
    int changes = 0;
    QObject::connect(form->LabeledEdit2, &QLineEdit::textChanged, [&changes] { ++changes; });
    form->LabeledEdit2->setText(QStringLiteral("20"));
    form->LabeledEdit2->setText(QStringLiteral("20"));
    EXPECT_EQ(changes, 1);
    form->LabeledEdit2->setText(QStringLiteral("2x")); // invalid: replaced, one nested change
    // The count goes from 1 to 3: one change for "2x" and one for the "0" that the form puts in
    // its place while the first is still being handled. The nested change is valid, so it starts
    // no further one.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(form->LabeledEdit2->text(), QStringLiteral("0"));
}

// ---------------------------------------------------------------- selectors

TEST_F(WindowTest, TypedTextSelectsOnlyAnEqualItem)
{
    const auto form = MakeForm();
    struct Case {
        QString typed;
        int index;
    };
    // Only a match of the whole text selects: "1" is not "+1", and "+13" is outside the list.
    // "+10" passes through "+1" (index 13) while it is typed and has to end on 22.
    const Case cases[] = {{"+1", 13}, {"+10", 22}, {"+13", -1}, {"1", -1}, {"-9", 3}, {"", -1}, {"-12", 0}};
    for (const Case& c : cases) {
        QLineEdit* edit = form->ComboBox1->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(form->ComboBox1->ItemIndex(), c.index) << c.typed.toStdString();
        // This also rules out completion, which could have turned a typed "+1" into "+10".
        EXPECT_EQ(form->ComboBox1->currentText(), c.typed); // typed text stays shown
    }
    EXPECT_EQ(form->ComboBox1->count(), 25); // never added as an item
}

TEST_F(WindowTest, ChoosingAnItemSelectsIt)
{
    const auto form = MakeForm();
    QLineEdit* edit = form->ComboBox2->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("zz"));
    ASSERT_EQ(form->ComboBox2->ItemIndex(), -1);
    // QComboBox emits this signal when the user picks an entry, so emitting it directly stands for
    // the pick without opening the list.
    emit form->ComboBox2->activated(1); // the list's choice
    EXPECT_EQ(form->ComboBox2->ItemIndex(), 1);
}

TEST_F(WindowTest, SettingAnIndexFollowsTheSelectorRules)
{
    const auto form = MakeForm();
    form->ComboBox2->SetItemIndex(1);
    EXPECT_EQ(form->ComboBox2->ItemIndex(), 1);
    EXPECT_EQ(form->ComboBox2->currentText(), QStringLiteral("+1"));
    // Three kinds of index outside the items are told apart: one past the end clears the
    // selection, -1 changes nothing, and any other negative such as -7 clears it again. The 0 set
    // in between is needed to show that -1 keeps a selection.
    form->ComboBox2->SetItemIndex(5); // outside the items: none
    EXPECT_EQ(form->ComboBox2->ItemIndex(), -1);
    form->ComboBox2->SetItemIndex(0);
    EXPECT_EQ(form->ComboBox2->ItemIndex(), 0);
    form->ComboBox2->SetItemIndex(-1); // -1 leaves the selection as it was
    EXPECT_EQ(form->ComboBox2->ItemIndex(), 0);
    form->ComboBox2->SetItemIndex(-7);
    EXPECT_EQ(form->ComboBox2->ItemIndex(), -1);

    // The same index does nothing: typed text that selects nothing stays.
    form->ComboBox1->SetUnselectedText(QStringLiteral("-12"));
    form->ComboBox1->SetItemIndex(-1);
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("-12"));
    EXPECT_EQ(form->ComboBox1->ItemIndex(), -1);
}

TEST_F(WindowTest, RadioGroupClampsTheIndex)
{
    // Unlike the combo boxes, the group brings a value to the nearest allowed one: 7 and
    // 2147483647 become 1, the last item, and -3 becomes -1, none. The 0 after -3 shows that a
    // group with nothing chosen can be set again.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {7, 1}, {-1, -1}, {-3, -1}, {0, 0}, {2147483647, 1}};
    const auto form = MakeForm();
    for (const auto& [set, read] : cases) {
        form->RadioGroup1->SetItemIndex(set);
        EXPECT_EQ(form->RadioGroup1->ItemIndex(), read) << set;
    }
    form->RadioGroup1->SetItemIndex(-1);
    // The loop above ended on item 1, so a button was checked. In Qt, setChecked(false) has no
    // effect on the checked button of an exclusive set, so the buttons themselves are examined and
    // not just the index.
    for (QRadioButton* button : form->RadioGroup1->findChildren<QRadioButton*>())
        EXPECT_FALSE(button->isChecked());
}

// ---------------------------------------------------------------- creation and closing

TEST_F(WindowTest, CreationRestoresTheSavedChoices)
{
    struct Case {
        std::string file;
        int zoneIndex, summerIndex;
        QString degreesText, minutesText;
        std::int32_t degrees, minutes;
        int eastWest;
    };
    // Line ends may be CRLF or a bare LF. A zone line of -1 ends with nothing selected, while a
    // summer line of -1 leaves "+0" in place. In the last case "13 " still reads as 13 and "x" as
    // 0, and the two edits apply their own rule, so "12a" becomes "0" and "$1F" stays and counts
    // as 31.
    const Case cases[] = {
        {"13\r\n1\r\n2\r\n20\r\n0\r\n", 13, 1, "2", "20", 2, 20, 0},
        {"7\n0\n73\n59\n1\n", 7, 0, "73", "59", 73, 59, 1},
        {"-1\r\n0\r\n\r\n\r\n7\r\n", -1, 0, "", "", 0, 0, 1},     // zone none, ouest
        {"30\r\n0\r\n5\r\n\r\n-3\r\n", -1, 0, "5", "", 5, 0, -1}, // outside the items: none
        {"13\r\n-1\r\n\r\n\r\n0\r\n", 13, 0, "", "", 0, 0, 0},    // summer -1 leaves "+0"
        {"13\r\n2\r\n\r\n\r\n0\r\n", 13, -1, "", "", 0, 0, 0},    // summer outside: none
        // The zone offset wraps at the 32-bit limit and comes back to the same item.
        {"-2147483648\r\n0\r\n\r\n\r\n0\r\n", -1, 0, "", "", 0, 0, 0},
        {"13 \r\nx\r\n12a\r\n$1F\r\n0\r\n", 13, 0, "0", "$1F", 0, 31, 0},
    };
    for (const Case& c : cases) {
        WriteSettings(c.file);
        const auto form = MakeForm();
        SCOPED_TRACE(c.file);
        EXPECT_EQ(form->ComboBox1->ItemIndex(), c.zoneIndex);
        EXPECT_EQ(form->ComboBox2->ItemIndex(), c.summerIndex);
        EXPECT_EQ(form->LabeledEdit1->text(), c.degreesText);
        EXPECT_EQ(form->LabeledEdit2->text(), c.minutesText);
        // The text and the number are checked separately because an empty edit stays empty on the
        // screen and yet counts as 0.
        EXPECT_EQ(form->Degrees(), c.degrees);
        EXPECT_EQ(form->Minutes(), c.minutes);
        EXPECT_EQ(form->RadioGroup1->ItemIndex(), c.eastWest);
    }
}

// The values are copied out of the message box while it is open, since the box may no longer exist
// by the time the test looks at them.
struct ReportedBox {
    bool seen = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QWidget* parent = nullptr;
    bool labelsFilledMeanwhile = false;
};

// Waits for the error box, reads it and closes it, as the observer would.
ReportedBox CloseErrorBox(TForm1* form)
{
    ReportedBox seen;
    QElapsedTimer timer;
    timer.start();
    // A timer does the reading because a modal box can run an event loop of its own. The waiting
    // loop below would then stand still until the box closes, while timers are still served inside
    // it.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [&seen, poll, form, &timer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Ticks go on while the box is open.
        if (form->Label6->text().isEmpty() && timer.elapsed() < 3000)
            return;
        seen.seen = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.format = box->textFormat();
        seen.parent = box->parentWidget();
        seen.labelsFilledMeanwhile = !form->Label6->text().isEmpty();
        box->accept();
        poll->stop();
        // The timer is deleted later and not here, because this code runs inside its own timeout
        // signal.
        poll->deleteLater();
    });
    poll->start();
    // The wait ends after ten seconds if no box appears; seen.seen is then still false, which the
    // caller has to check before it uses the other fields.
    while (!seen.seen && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return seen;
}

TEST_F(WindowTest, BadFifthLineIsReportedAndTheWindowStillWorks)
{
    WriteSettings("13\r\n1\r\n2\r\n<b>20</b>\r\nabc\r\n");
    const auto form = MakeForm();
    form->show();
    const ReportedBox box = CloseErrorBox(form.get());
    ASSERT_TRUE(box.seen);
    // The title comes from the name of the running executable, here the test program itself.
    EXPECT_EQ(box.title, QStringLiteral("test_window"));
    EXPECT_EQ(box.text, QStringLiteral("'abc' n'est pas une valeur entière correcte.\nFichier : ") + SettingsFile()
                            + QStringLiteral(", ligne 5"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    // The message quotes what stood in the file. As plain text, anything there that looks like
    // markup is shown letter by letter and not rendered.
    EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_EQ(box.parent, form.get());
    EXPECT_TRUE(box.labelsFilledMeanwhile);

    // Mended: the selectors are set from what was read, and the displays styled.
    EXPECT_EQ(form->ComboBox1->ItemIndex(), 13);
    EXPECT_EQ(form->ComboBox2->ItemIndex(), 1);
    EXPECT_EQ(form->LabeledEdit1->text(), QStringLiteral("2"));
    EXPECT_EQ(form->LabeledEdit2->text(), QStringLiteral("0")); // "<b>20</b>" is no integer
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), 0);               // line 5 not applied
    EXPECT_EQ(form->Label8->palette().color(form->Label8->foregroundRole()), QColor(0, 128, 0));

    // Closing saves normally, which repairs the file.
    form->close();
    // The fourth and fifth lines are now the values the window really holds, "0" for the text that
    // was no integer and 0 for the line that could not be read, so the next start finds five
    // readable lines.
    EXPECT_EQ(ReadSettings(), "13\r\n1\r\n2\r\n0\r\n0\r\n");
}

TEST_F(WindowTest, ClosingStopsTheTimerAndSavesTheChoices)
{
    const auto form = MakeForm();
    form->show();
    form->ComboBox1->SetItemIndex(13);
    form->ComboBox2->SetItemIndex(1);
    form->LabeledEdit1->setText(QStringLiteral("2"));
    form->LabeledEdit2->setText(QStringLiteral("20"));
    form->close();
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(ReadSettings(), "13\r\n1\r\n2\r\n20\r\n0\r\n");

    // Saved once for the run: the end of the event loop afterwards writes nothing more.
    QFile::remove(SettingsFile());
    form->SaveSettingsOnce();
    EXPECT_FALSE(QFile::exists(SettingsFile()));
}

TEST_F(WindowTest, ClosingWithNothingSelectedStoresMinusOne)
{
    WriteSettings("-1\r\n0\r\n\r\n\r\n-1\r\n");
    const auto form = MakeForm();
    // The form is closed without having been shown, and the save must still take place. Reading
    // and writing back -1 and the empty lines unchanged shows that "nothing selected" survives a
    // round trip.
    form->close();
    EXPECT_EQ(ReadSettings(), "-1\r\n0\r\n\r\n\r\n-1\r\n");
}

TEST_F(WindowTest, EndOfSessionSavesWithoutACloseEvent)
{
    const auto form = MakeForm();
    form->LabeledEdit1->setText(QStringLiteral("5"));
    form->SaveSettingsOnce(); // what the end of the session or a termination request runs
    // 12 is the zone "+0" of a start without a settings file, and the minutes line stays empty
    // because an empty edit is stored as it is, not as 0.
    EXPECT_EQ(ReadSettings(), "12\r\n0\r\n5\r\n\r\n0\r\n");
}

// ---------------------------------------------------------------- saving as the choices change

// The settings file's inode: every save renames a new file into place, so a new inode
// is a new save. 0 when there is no file.
ino_t SavedFileIdentity(const QString& path)
{
    struct stat status { };
    // The content alone could not reveal a second save of the same choices, since the text would
    // be identical; the inode can.
    return stat(path.toLocal8Bit().constData(), &status) == 0 ? status.st_ino : 0;
}

// Waits without letting the window's events pile up.
void Wait(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // Sleeping for the whole time would hold back the window's timers, and a save that comes due
    // during the wait would not happen in it.
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST_F(WindowTest, ABurstOfTypingIsSavedOnceWhenTheChoicesHaveBeenStillForASecond)
{
    const auto form = MakeForm();
    form->show();
    EXPECT_FALSE(form->Timer2->isActive()); // no timer while nothing changes

    form->LabeledEdit1->setFocus();
    QTest::keyClick(form->LabeledEdit1, Qt::Key_4);
    Wait(700);
    QTest::keyClick(form->LabeledEdit1, Qt::Key_5);
    QElapsedTimer sinceLastKey;
    sinceLastKey.start();
    // The first key is now about 1400 ms old and the second 700 ms. A delay that was counted from
    // the first key would have saved by now, so a missing file proves that each key starts the
    // second afresh.
    Wait(700);
    EXPECT_FALSE(QFile::exists(SettingsFile())) << "saved while the observer was still typing";

    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(SettingsFile()); }, 3000)) << "not saved without closing";
    // The save is due about 1000 ms after the last key; the bound of 900 leaves some slack for
    // timer accuracy and for the moment between the key and the start of this clock.
    EXPECT_GE(sinceLastKey.elapsed(), 900);
    EXPECT_EQ(ReadSettings(), "12\r\n0\r\n45\r\n\r\n0\r\n");
    EXPECT_FALSE(form->Timer2->isActive());

    // One save for the burst: nothing is written again while nothing changes.
    const ino_t saved = SavedFileIdentity(SettingsFile());
    // Longer than the one-second delay, so a timer that was started again by the save itself would
    // have written a new file by the end of it.
    Wait(1500);
    EXPECT_EQ(SavedFileIdentity(SettingsFile()), saved);
}

TEST_F(WindowTest, EveryKindOfChoiceIsSavedWithoutClosing)
{
    struct Case {
        const char* name;
        // Each action works through keys or the mouse and not through the setters, because only
        // what the observer does counts as a choice to save.
        std::function<void(TForm1&)> choose;
        std::string saved;
    };
    const auto typeInto = [](QLineEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    };
    const Case cases[] = {
        {"zone typed", [&](TForm1& f) { typeInto(f.ComboBox1->lineEdit(), "+1"); }, "13\r\n0\r\n\r\n\r\n0\r\n"},
        {"zone picked with a key", [](TForm1& f) { QTest::keyClick(f.ComboBox1, Qt::Key_Down); },
         "13\r\n0\r\n\r\n\r\n0\r\n"},
        {"summer picked with a key", [](TForm1& f) { QTest::keyClick(f.ComboBox2, Qt::Key_Down); },
         "12\r\n1\r\n\r\n\r\n0\r\n"},
        {"summer typed to match nothing", [&](TForm1& f) { typeInto(f.ComboBox2->lineEdit(), "x"); },
         "12\r\n-1\r\n\r\n\r\n0\r\n"},
        {"minutes typed", [&](TForm1& f) { typeInto(f.LabeledEdit2, "20"); }, "12\r\n0\r\n\r\n20\r\n0\r\n"},
        {"degrees typed invalid, replaced by 0", [&](TForm1& f) { typeInto(f.LabeledEdit1, "a"); },
         "12\r\n0\r\n0\r\n\r\n0\r\n"},
        {"west clicked",
         [](TForm1& f) {
             QTest::mouseClick(f.RadioGroup1->findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item1")),
                               Qt::LeftButton);
         },
         "12\r\n0\r\n\r\n\r\n1\r\n"},
        {"west chosen with a key",
         [](TForm1& f) {
             auto* east = f.RadioGroup1->findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item0"));
             f.activateWindow(); // the arrow keys move from the focused button
             // ASSERT_TRUE returns from this lambda only. The test itself goes on, and the checks
             // after the action then fail as well because no choice was made.
             ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
             // The focus is set first so that the Down key moves from east to west; moving with
             // the arrow keys also checks the button reached.
             east->setFocus();
             QTest::keyClick(east, Qt::Key_Down);
         },
         "12\r\n0\r\n\r\n\r\n1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file does two things: the form starts from its defaults (12, 0, two empty
        // edits, 0), on which the expected texts are built, and the file's return marks the new
        // save.
        QFile::remove(SettingsFile());
        const auto form = MakeForm();
        form->show();
        c.choose(*form);
        // Checked before events are processed for the wait, so the action itself must have started
        // the delay, and not some later tick.
        EXPECT_TRUE(form->Timer2->isActive());
        EXPECT_TRUE(WaitUntil([&] { return QFile::exists(SettingsFile()); }, 3000)) << "not saved without closing";
        EXPECT_EQ(ReadSettings(), c.saved);
    }
}

TEST_F(WindowTest, WhatTheProgramSetsIsNoChoiceToSave)
{
    WriteSettings("13\r\n1\r\n2\r\n20\r\n1\r\n");
    // The inode is taken before the form exists, so a save caused by loading the file would be
    // noticed as well.
    const ino_t written = SavedFileIdentity(SettingsFile());
    const auto form = MakeForm(); // the load sets every control
    form->show();
    form->ComboBox1->SetItemIndex(3);
    form->ComboBox2->SetItemIndex(0);
    form->LabeledEdit1->setText(QStringLiteral("7"));
    form->LabeledEdit2->setText(QStringLiteral("x")); // replaced by "0", by the program too
    form->RadioGroup1->SetItemIndex(0);
    // The setters above have changed all five values, so the timer would be running here if a
    // change made by the program were treated like one made by the observer.
    EXPECT_FALSE(form->Timer2->isActive());
    Wait(1500);
    EXPECT_EQ(SavedFileIdentity(SettingsFile()), written);
    EXPECT_EQ(ReadSettings(), "13\r\n1\r\n2\r\n20\r\n1\r\n");
}

TEST_F(WindowTest, ClosingSavesAChoiceMadeAfterTheEndOfSessionSave)
{
    const auto form = MakeForm();
    form->show();
    // "Once" holds only until the observer chooses again: this first save must not keep close()
    // from writing the 7 typed after it.
    form->SaveSettingsOnce(); // the session's end asked, then went on
    form->LabeledEdit1->setFocus();
    QTest::keyClicks(form->LabeledEdit1, QStringLiteral("7"));
    form->close(); // before the choices have been still for a second
    EXPECT_EQ(ReadSettings(), "12\r\n0\r\n7\r\n\r\n0\r\n");
    // Closing has done the pending save, so the delay must be stopped as well, or it would write a
    // second time.
    EXPECT_FALSE(form->Timer2->isActive());
}

// ---------------------------------------------------------------- a second start

using Arguments = std::vector<std::string>;

// A settings path of the test's own, so that no other run's window answers.
std::string SecondStartPath(const QTemporaryDir& dir, const char* folder = "a")
{
    // The folder is part of the path, so two names give two separate instances inside the same
    // temporary directory.
    return dir.filePath(QString::fromLatin1(folder)).toStdString() + "/config_quorvel.txt";
}

TEST_F(WindowTest, ASecondStartHandsItsArgumentsOverByteForByte)
{
    // These are the awkward cases for a handover: no argument at all, options that Qt itself would
    // understand, an empty argument, a blank inside one, bytes that are not valid UTF-8 next to
    // the same word in UTF-8, and one of 3000 bytes.
    const std::vector<Arguments> cases = {
        {},
        {"--nuit"},
        {"-platform", "xcb", "--help-all"},
        {"", "two words", "\xe9t\xe9", "\xc3\xa9t\xc3\xa9", std::string(3000, 'x')},
    };
    TSingleInstance first(SecondStartPath(dir_));
    std::vector<Arguments> received;
    first.onCommandLine = [&received](const Arguments& arguments) { received.push_back(arguments); };
    // True means that this instance is the first and now listens; false, as below, means that
    // another one was found and has been given the arguments.
    ASSERT_TRUE(first.ListenOrHandOver({}));

    for (const Arguments& arguments : cases) {
        const std::size_t before = received.size();
        TSingleInstance second(SecondStartPath(dir_));
        EXPECT_FALSE(second.ListenOrHandOver(arguments)) << "the second start would open a window";
        // The first instance receives the arguments while events are processed. The number of
        // deliveries is watched, not their content, because an empty command line must arrive too.
        ASSERT_TRUE(WaitUntil([&] { return received.size() > before; }));
        EXPECT_EQ(received.back(), arguments);
    }
    // One delivery for each start, so none was reported twice.
    EXPECT_EQ(received.size(), cases.size());
}

TEST_F(WindowTest, AnotherSettingsFileOrUserIsAnotherWindow)
{
    EXPECT_NE(TSingleInstance::ServerName(SecondStartPath(dir_, "a"), getuid()),
              TSingleInstance::ServerName(SecondStartPath(dir_, "b"), getuid()));
    // The two user numbers are arbitrary; the path is the same, so the difference in the name can
    // only come from the user. The next check is the counterpart: equal path and user must give an
    // equal name, or a second start would not find the first.
    EXPECT_NE(TSingleInstance::ServerName(SecondStartPath(dir_), 1000),
              TSingleInstance::ServerName(SecondStartPath(dir_), 1001));
    EXPECT_EQ(TSingleInstance::ServerName(SecondStartPath(dir_), 1000),
              TSingleInstance::ServerName(SecondStartPath(dir_), 1000));

    TSingleInstance one(SecondStartPath(dir_, "a"));
    TSingleInstance other(SecondStartPath(dir_, "b"));
    EXPECT_TRUE(one.ListenOrHandOver({}));
    EXPECT_TRUE(other.ListenOrHandOver({}));
}

TEST_F(WindowTest, OnceTheWindowIsGoneTheNextStartOpensOne)
{
    auto first = std::make_unique<TSingleInstance>(SecondStartPath(dir_));
    ASSERT_TRUE(first->ListenOrHandOver({}));
    // The first instance must give up its name when it is destroyed; otherwise the next start
    // would take it for a running window and open none.
    first.reset();
    TSingleInstance next(SecondStartPath(dir_));
    EXPECT_TRUE(next.ListenOrHandOver({}));
}

TEST_F(WindowTest, AHandedOverCommandLineBringsTheWindowToTheFront)
{
    TForm1 form(QString::fromStdString(SecondStartPath(dir_)));
    // A second top-level window is there to take the activation away from the form, so that the
    // form has something to come back from.
    QWidget other;
    form.show();
    other.show();

    struct Case {
        const char* name;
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
        // Waits until the form has really lost the activation. Without this the check after the
        // call could pass on the old state, with nothing having been done.
        ASSERT_TRUE(WaitUntil([&] { return !form.isActiveWindow(); }));
        ActOnHandedOverCommandLine(form, {});
        EXPECT_TRUE(WaitUntil([&] { return form.isActiveWindow(); }));
        EXPECT_TRUE(form.isVisible());
        // Being active is not enough: the form must also be visible again after "hidden" and
        // restored after "minimised".
        EXPECT_FALSE(form.isMinimized());
        EXPECT_EQ(QApplication::activeWindow(), &form);
    }
}

TEST(ErrorReport, TitleIsTheExecutableNameCapitalisedOnlyAsWritten)
{
    // In these pairs the folder is dropped and the name ends at its first dot, so "a.b.c" gives
    // "a". The first letter stays as written and the rest becomes lower case: "ABC" gives "Abc",
    // while "quorvel" does not gain a capital.
    const std::pair<QString, QString> titles[] = {
        {"/usr/bin/quorvel", "quorvel"}, {"/opt/QUORVEL.exe", "Quorvel"}, {"a.b.c", "a"}, {"/x/ABC", "Abc"}};
    for (const auto& [path, title] : titles)
        EXPECT_EQ(ApplicationTitle(path), title) << path.toStdString();
}

} // namespace
