// Night vision seen as the observer sees it, on Qt's offscreen platform: grabs of the
// window, of an open selector list, of a tooltip and of the error box, pixel by pixel.

#include "CommandLine.h"
#include "Controls.h"
#include "ErrorReport.h"
#include "Look.h"
#include "Tick.h"
#include "Unit1.h"
#include "WindowTesting.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// What night vision allows: red alone, no brighter than kNightBrightRed.
bool NightPixel(const QColor& c)
{
    return c.green() == 0 && c.blue() == 0 && c.red() <= kNightBrightRed;
}

// The pixels of an image that night vision forbids: how many, and the first of them.
struct NightFaults {
    int count = 0;
    QPoint first;
    QColor colour;
};

NightFaults FaultsOf(const QImage& image)
{
    NightFaults faults;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (NightPixel(c))
                continue;
            if (faults.count++ == 0) {
                faults.first = QPoint(x, y);
                faults.colour = c;
            }
        }
    return faults;
}

std::string Describe(const NightFaults& faults)
{
    return std::to_string(faults.count) + " pixels not dim red, the first at (" + std::to_string(faults.first.x())
           + ", " + std::to_string(faults.first.y()) + ") = " + faults.colour.name().toStdString();
}

// The brightest red among an image's pixels, and how many pixels reach `red`.
int BrightestRed(const QImage& image)
{
    int brightest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            brightest = std::max(brightest, image.pixelColor(x, y).red());
    return brightest;
}

// How many pixels of `area` in `image` the eye picks out on black: red of at least
// half the dim red (glyph edges and anti-aliased rings count, shadows do not).
int LitPixels(const QImage& image, const QRect& logicalArea)
{
    const QRect area = DevicePixels(image, logicalArea);
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y).red() >= kNightRed / 2;
    return count;
}

int PixelsReaching(const QImage& image, int red)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).red() >= red;
    return count;
}

// Runs `whileOpen` on the error box once it is on screen, then closes it: the report
// is modal and returns only when closed.
void WithErrorBox(TForm1* form, const std::function<void(QMessageBox*)>& whileOpen)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitUntil([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(WaitUntil([box] { return box->isVisible(); }));
        seen = true;
        whileOpen(box);
        box->accept();
    });
    ShowErrorReport(form, QStringLiteral("'abc' n'est pas une valeur entière correcte"));
    EXPECT_TRUE(seen) << "no error box";
}

// Qt's own tooltip once it is on screen; none after five seconds without it.
QWidget* ShownQtTip()
{
    QWidget* tip = nullptr;
    WaitUntil([&tip] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                tip = w;
        return tip != nullptr;
    });
    return tip;
}

// The tooltip Qt shows for `widget`'s text, once shown.
QWidget* ShownTextTip(QWidget* widget, const QString& text)
{
    QToolTip::showText(widget->mapToGlobal(QPoint(4, 4)), text, widget);
    return ShownQtTip();
}

// The sky tip of `label` (the sidereal time or the hour angle), as hovering it shows
// it: the sidereal times, or the pole star with its reticle, drawn from the palette.
QWidget* ShownSkyTip(QLabel* label, const char* name)
{
    QHelpEvent hover(QEvent::ToolTip, label->rect().center(), label->mapToGlobal(label->rect().center()));
    QCoreApplication::sendEvent(label, &hover);
    auto* tip = label->window()->findChild<QWidget*>(QString::fromLatin1(name));
    if (tip)
        WaitUntil([tip] { return tip->isVisible(); });
    return tip;
}

class NightTest : public WindowFixture {
protected:
    static void SetUpTestSuite()
    {
        WindowFixture::SetUpTestSuite();
        // As the program runs: a steady caret, painted while an edit has the focus.
        QApplication::setCursorFlashTime(0);
    }

    // The window on screen and active, its six texts filled from a fixed reading, the
    // observer's longitude typed in, the focus in the degrees edit with its first
    // digit selected and the caret after it.
    std::unique_ptr<TForm1> ShownForm()
    {
        auto form = MakeForm();
        form->SetClock([] { return TClockReading{2021, 2, 15, 21, 30, 15}; });
        // Zone "+1" with summer time on a computer two hours east of Greenwich: the
        // zone guard stays off.
        form->ComboBox1->SetItemIndex(13);
        form->ComboBox2->SetItemIndex(1);
        form->SetZoneOffsetsSource([] { return TZoneOffsets{2 * 3600, 0}; });
        form->Timer1->stop(); // the tick below is the only one: grabs stay comparable
        form->LabeledEdit1->setText(QStringLiteral("12"));
        form->LabeledEdit2->setText(QStringLiteral("20"));
        form->Timer1Timer();
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->LabeledEdit1->setFocus();
        form->LabeledEdit1->setSelection(0, 1);
        EXPECT_TRUE(WaitUntil([&form] { return form->LabeledEdit1->hasFocus(); }));
        return form;
    }
};

// ---------------------------------------------------------------- the window

TEST_F(NightTest, WindowIsRedOnBlack)
{
    const auto form = ShownForm();
    form->SetNightVision(true);
    const QImage window = Grab(form.get());
    const NightFaults faults = FaultsOf(window);
    EXPECT_EQ(faults.count, 0) << Describe(faults);

    // The shades, from the letters' fully covered pixels: the universal time, the
    // sidereal time and the hour angle bright, the rest dim.
    struct Row {
        QWidget* widget;
        const char* name;
        int red;
    };
    const Row rows[] = {
        {form->Label1, "Label1 local time", kNightRed},
        {form->Label3, "Label3 universal time", kNightBrightRed},
        {form->Label2, "Label2 date", kNightRed},
        {form->Label7, "Label7 Julian day", kNightRed},
        {form->Label6, "Label6 sidereal time", kNightBrightRed},
        {form->Label8, "Label8 hour angle", kNightBrightRed},
        {form->Label4, "Label4 caption", kNightRed},
        {form->Label5, "Label5 caption", kNightRed},
        {form->LabeledEdit2, "minutes edit", kNightRed},
        {form->ComboBox2, "summer selector", kNightRed},
        {form->RadioGroup1, "east/west group", kNightRed},
    };
    // Letters at 11 pixels may have no pixel wholly covered: a few levels of slack.
    for (const Row& r : rows) {
        const int brightest = BrightestRed(PixelsOf(window, form.get(), r.widget));
        EXPECT_LE(brightest, r.red) << r.name;
        EXPECT_GE(brightest, r.red - 6) << r.name;
    }
    // A frame: the right edge of "Paramètres", a pixel in from the box's edge.
    const QImage box = PixelsOf(window, form.get(), form->GroupBox2);
    const QRect edge(form->GroupBox2->width() - 1, form->GroupBox2->height() / 2, 1, 1);
    EXPECT_EQ(BrightestRed(box.copy(DevicePixels(box, edge))), kNightRed);
    // The background.
    EXPECT_EQ(window.pixelColor(window.width() - 2, window.height() - 2), QColor(0, 0, 0));
}

TEST_F(NightTest, EveryControlStaysVisible)
{
    // Red on black must not hide what the day look shows: Fusion draws the radio
    // buttons' rings, the selectors' arrows and the lists' frames from shades of the
    // window colour, black on black by night.
    const auto form = ShownForm();
    form->SetNightVision(true);
    const QImage window = Grab(form.get());
    auto inWindow = [&form](const QWidget* widget, const QRect& area) {
        return area.translated(widget->mapTo(form.get(), QPoint(0, 0)));
    };
    auto indicator = [&](const char* name) {
        auto* button = form->RadioGroup1->findChild<QRadioButton*>(QString::fromLatin1(name));
        QStyleOptionButton option;
        option.initFrom(button);
        return inWindow(button, button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button));
    };
    auto arrow = [&](TComboBox* combo) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = true;
        const QRect area =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
        return inWindow(combo, area.adjusted(2, 2, -2, -2)); // clear of the frame lines
    };
    const int westRing = LitPixels(window, indicator("RadioGroup1Item1"));
    const int eastRingAndDot = LitPixels(window, indicator("RadioGroup1Item0"));
    EXPECT_GE(westRing, 12) << "the unchecked button's ring";
    EXPECT_GE(eastRingAndDot, westRing + 4) << "the checked button's dot";
    EXPECT_GE(LitPixels(window, arrow(form->ComboBox1)), 6) << "the zone selector's arrow";
    EXPECT_GE(LitPixels(window, arrow(form->ComboBox2)), 6) << "the summer selector's arrow";

    // The open list: its frame, and the handle of the scroll bar of 25 items.
    form->ComboBox1->showPopup();
    QWidget* list = form->ComboBox1->view()->window();
    ASSERT_TRUE(WaitUntil([list] { return list->isVisible(); }));
    const QImage pixels = Grab(list);
    EXPECT_GE(LitPixels(pixels, QRect(0, 0, 1, list->height())), pixels.height() * 9 / 10) << "the list's left edge";
    EXPECT_GE(LitPixels(pixels, QRect(0, list->height() - 1, list->width(), 1)), pixels.width() * 9 / 10)
        << "the list's bottom edge";
    QScrollBar* bar = form->ComboBox1->view()->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QRect barArea(bar->mapTo(list, QPoint(0, 0)), bar->size());
    EXPECT_GE(LitPixels(pixels, barArea.adjusted(2, 0, -2, 0)), 12 * 4) << "the scroll bar's handle";
    form->ComboBox1->hidePopup();
}

TEST_F(NightTest, CaretIsRedAfterTheText)
{
    // The minutes edit "20" grabbed without and with the focus: what the focus adds
    // is the caret, a red column just after the last digit, as high as the text.
    const auto form = ShownForm();
    form->SetNightVision(true);
    TLabeledEdit* edit = form->LabeledEdit2;
    const QImage unfocused = Grab(edit);
    edit->setFocus();
    ASSERT_TRUE(WaitUntil([edit] { return edit->hasFocus(); }));
    const QImage focused = Grab(edit);
    ASSERT_EQ(unfocused.size(), focused.size());

    int lastTextColumn = -1;
    for (int x = 0; x < unfocused.width(); ++x)
        for (int y = 2; y < unfocused.height() - 2; ++y)
            if (x > 2 && x < unfocused.width() - 3 && unfocused.pixelColor(x, y).red() > 60)
                lastTextColumn = x;
    std::vector<QPoint> caret;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            if (focused.pixel(x, y) != unfocused.pixel(x, y))
                caret.push_back(QPoint(x, y));
    // One pixel wide: one device column, or two on a desktop scaled by a fraction.
    const qreal ratio = focused.devicePixelRatio();
    const int columns = static_cast<int>(std::ceil(ratio));
    ASSERT_GE(caret.size(), 8u) << "no caret";
    const int left = caret.front().x();
    for (const QPoint& p : caret) {
        const QColor c = focused.pixelColor(p);
        EXPECT_TRUE(c.green() == 0 && c.blue() == 0 && c.red() >= kNightRed / 2 && c.red() <= kNightRed)
            << "caret pixel at " << p.x() << ", " << p.y() << " = " << c.name().toStdString();
        EXPECT_GE(p.x(), left) << "the caret is " << columns << " columns wide";
        EXPECT_LT(p.x(), left + columns) << "the caret is " << columns << " columns wide";
    }
    EXPECT_GT(left, lastTextColumn);
    EXPECT_LE(left, lastTextColumn + 3 * ratio);
}

TEST_F(NightTest, QtCaretHasNoWidthByNight)
{
    // Qt paints its own caret by inverting the pixels under it: white on black. With
    // Fusion the night caret covers it exactly, but a desktop style with a wider
    // caret would leave a white edge beside it; by night the window's style gives
    // Qt's caret no width at all, in every edit the window holds.
    const auto form = ShownForm();
    QLineEdit* const edits[] = {form->LabeledEdit1, form->LabeledEdit2, form->ComboBox1->lineEdit(),
                                form->ComboBox2->lineEdit()};
    auto caretWidth = [](QLineEdit* edit) {
        return edit->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, edit);
    };
    for (QLineEdit* edit : edits)
        EXPECT_GE(caretWidth(edit), 1) << "by day";
    form->SetNightVision(true);
    for (QLineEdit* edit : edits)
        EXPECT_EQ(caretWidth(edit), 0) << "by night";
}

TEST_F(NightTest, NoCaretAnywhereTurnsWhite)
{
    // Where a caret falls between device pixels (a text ending on half a pixel at
    // 200 %, anywhere at 150 %), Qt's own caret still inverts one column even at no
    // width: white on black. The window opens with the focus in the zone selector, so
    // every item's text is tried there, with the caret after it, and the other edits
    // with texts of every width.
    const auto form = ShownForm();
    form->SetNightVision(true);
    struct Row {
        QLineEdit* edit;
        const char* name;
        QStringList texts;
    };
    QStringList zones;
    for (int i = 0; i < form->ComboBox1->count(); ++i)
        zones << form->ComboBox1->itemText(i);
    const Row rows[] = {
        {form->ComboBox1->lineEdit(), "zone selector", zones},
        {form->ComboBox2->lineEdit(), "summer selector", {"+0", "+1"}},
        {form->LabeledEdit1, "degrees edit", {"", "1", "12", "7", "179", "-4"}},
        {form->LabeledEdit2, "minutes edit", {"", "1", "20", "59", "8"}},
    };
    for (const Row& r : rows) {
        r.edit->setFocus();
        ASSERT_TRUE(WaitUntil([&r] { return r.edit->hasFocus(); })) << r.name;
        for (const QString& text : r.texts) {
            r.edit->setText(text);
            r.edit->end(false);
            const NightFaults faults = FaultsOf(Grab(form.get()));
            EXPECT_EQ(faults.count, 0) << r.name << " \"" << text.toStdString() << "\": " << Describe(faults);
        }
    }
}

TEST_F(NightTest, SelectorListIsRedOnBlack)
{
    const auto form = ShownForm();
    form->SetNightVision(true);
    form->ComboBox1->SetItemIndex(13);
    form->ComboBox1->showPopup();
    QWidget* list = form->ComboBox1->view()->window();
    ASSERT_TRUE(WaitUntil([list] { return list->isVisible(); }));
    ASSERT_NE(list, form.get());
    const QImage pixels = Grab(list);
    const NightFaults faults = FaultsOf(pixels);
    EXPECT_EQ(faults.count, 0) << Describe(faults);
    // Not blank: the items, the selected one on red, and the scroll bar of a list
    // longer than it shows.
    EXPECT_GE(PixelsReaching(pixels, kNightRed), pixels.width() * 8);
    form->ComboBox1->hidePopup();
}

TEST_F(NightTest, TooltipIsRedOnBlack)
{
    // The zone guard explains itself in a tooltip on the zone captions.
    const auto form = ShownForm();
    form->SetNightVision(true);
    QToolTip::showText(form->Label4->mapToGlobal(QPoint(4, 4)), QStringLiteral("fuseau horaire douteux"), form->Label4);
    QWidget* const tip = ShownQtTip();
    ASSERT_NE(tip, nullptr);
    const QImage pixels = Grab(tip);
    const NightFaults faults = FaultsOf(pixels);
    EXPECT_EQ(faults.count, 0) << Describe(faults);
    EXPECT_EQ(BrightestRed(pixels), kNightRed);
    QToolTip::hideText();
}

// The device pixels on the outer edge of an image, clockwise from the top-left.
std::vector<QColor> EdgeOf(const QImage& image)
{
    std::vector<QColor> edge;
    const int right = image.width() - 1, bottom = image.height() - 1;
    for (int x = 0; x <= right; ++x)
        edge.push_back(image.pixelColor(x, 0));
    for (int y = 1; y <= bottom; ++y)
        edge.push_back(image.pixelColor(right, y));
    for (int x = right - 1; x >= 0; --x)
        edge.push_back(image.pixelColor(x, bottom));
    for (int y = bottom - 1; y > 0; --y)
        edge.push_back(image.pixelColor(0, y));
    return edge;
}

TEST_F(NightTest, TipsHaveARedEdgeAndHideNeitherDisplay)
{
    // Black on the black window a tip shows no edge: by night each has a frame of
    // one pixel in its ink. None opens over the sidereal time or the hour angle, nor
    // past the screen's edge.
    const auto form = ShownForm();
    form->SetZoneOffsetsSource([] { return TZoneOffsets{1 * 3600, 0}; }); // the zone guard's tip on its captions
    ASSERT_TRUE(form->ZoneGuardShown());
    form->SetNightVision(true);
    auto zoneGuardTip = [](QLabel* caption) -> QWidget* {
        const QPoint at = caption->rect().center();
        QHelpEvent hover(QEvent::ToolTip, at, caption->mapToGlobal(at));
        QCoreApplication::sendEvent(caption, &hover);
        return ShownQtTip();
    };
    struct Row {
        const char* name;
        std::function<QWidget*()> show;
    };
    const Row rows[] = {
        {"sidereal-time tip", [&form] { return ShownSkyTip(form->Label6, "SiderealTimeTip"); }},
        {"pole-star tip", [&form] { return ShownSkyTip(form->Label8, "PoleStarTip"); }},
        {"zone caption's tip", [&] { return zoneGuardTip(form->Label4); }},
        {"summer caption's tip", [&] { return zoneGuardTip(form->Label5); }},
    };
    for (const Row& r : rows) {
        QWidget* tip = r.show();
        ASSERT_NE(tip, nullptr) << r.name;
        const QImage pixels = Grab(tip);
        EXPECT_EQ(FaultsOf(pixels).count, 0) << r.name << ": " << Describe(FaultsOf(pixels));
        // Where a tip's edge falls within a device pixel (at 150 %), that pixel is
        // partly covered: lit as the eye counts it.
        int unlit = 0;
        for (const QColor& c : EdgeOf(pixels))
            unlit += c.red() < kNightRed / 2;
        EXPECT_EQ(unlit, 0) << r.name << ": pixels of its edge unlit";
        const QRect at = tip->geometry();
        // Wholly on the screen: at 200 % the clock's note, one long sentence, ran past
        // its right edge.
        const QRect outer = tip->frameGeometry();
        EXPECT_TRUE(tip->screen()->availableGeometry().contains(outer))
            << r.name << ": " << outer.x() << ", " << outer.y() << ", " << outer.width() << " x " << outer.height();
        // ... and its text whole inside it, wrapped rather than cut at the edge.
        auto* text = qobject_cast<QLabel*>(tip);
        if (text == nullptr)
            text = tip->findChild<QLabel*>(QStringLiteral("Text"));
        ASSERT_NE(text, nullptr) << r.name;
        const QRect needed = text->fontMetrics().boundingRect(QRect(0, 0, text->contentsRect().width(), 100000),
                                                              Qt::TextWordWrap, text->text());
        EXPECT_LE(needed.width(), text->contentsRect().width()) << r.name;
        EXPECT_LE(needed.height(), text->contentsRect().height()) << r.name << ": the text is cut";
        for (QLabel* display : {form->Label6, form->Label8}) {
            const QRect shown(display->mapToGlobal(QPoint(0, 0)), display->size());
            EXPECT_FALSE(at.intersects(shown)) << r.name << " over " << display->objectName().toStdString();
        }
        tip->hide();
        QToolTip::hideText();
    }
}

// The longest horizontal run of lit pixels in an image: an underline runs across a
// whole text, letters and spaces break every other row.
int LongestRun(const QImage& image)
{
    int longest = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = image.pixelColor(x, y).red() > 100 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

TEST_F(NightTest, ZoneGuardCaptionsStandOut)
{
    // While the zone guard is on, its captions are red by day; by night bright red
    // and underlined.
    const auto form = ShownForm();
    form->SetZoneOffsetsSource([] { return TZoneOffsets{1 * 3600, 0}; }); // the computer is one hour east
    ASSERT_TRUE(form->ZoneGuardShown());
    QLabel* const captions[] = {form->Label4, form->Label5};
    for (QLabel* caption : captions) {
        const QImage day = Grab(caption);
        int red = 0, dark = 0;
        for (int y = 0; y < day.height(); ++y)
            for (int x = 0; x < day.width(); ++x) {
                const QColor c = day.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 60 && c.blue() < 60;
                dark += c.red() < 100 && c.green() < 100 && c.blue() < 100; // the usual text colour
            }
        EXPECT_GE(red, 20) << caption->objectName().toStdString() << ": no red letters by day";
        EXPECT_EQ(dark, 0) << caption->objectName().toStdString() << ": dark letters by day";
    }

    form->SetNightVision(true);
    for (QLabel* caption : captions) {
        const QImage night = Grab(caption);
        const int textWidth = caption->fontMetrics().horizontalAdvance(caption->text());
        EXPECT_EQ(FaultsOf(night).count, 0) << caption->objectName().toStdString() << Describe(FaultsOf(night));
        EXPECT_EQ(BrightestRed(night), kNightBrightRed) << caption->objectName().toStdString();
        EXPECT_GE(LongestRun(night), textWidth * 9 / 10) << caption->objectName().toStdString() << ": not underlined";
    }

    // Off again, the captions are ordinary ones.
    form->SetZoneOffsetsSource([] { return TZoneOffsets{2 * 3600, 0}; });
    ASSERT_FALSE(form->ZoneGuardShown());
    for (QLabel* caption : captions) {
        const QImage cleared = Grab(caption);
        const int textWidth = caption->fontMetrics().horizontalAdvance(caption->text());
        EXPECT_LE(BrightestRed(cleared), kNightRed) << caption->objectName().toStdString();
        EXPECT_LT(LongestRun(cleared), textWidth / 2) << caption->objectName().toStdString();
    }
}

// ---------------------------------------------------------------- the error box

TEST_F(NightTest, ErrorBoxIsRedOnBlackWithItsStopSign)
{
    const auto form = ShownForm();
    form->SetNightVision(true);
    WithErrorBox(form.get(), [](QMessageBox* box) {
        const QImage pixels = Grab(box);
        const NightFaults faults = FaultsOf(pixels);
        EXPECT_EQ(faults.count, 0) << Describe(faults);
        // The sign: a bright red octagon of the style's icon size, less its cross.
        const int size = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
        EXPECT_GE(PixelsReaching(pixels, kNightBrightRed), size * size / 2) << "no stop sign";
        // Still a critical report, for its sound and for accessibility.
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
    });
}

TEST_F(NightTest, ErrorBoxFollowsTheWindowWhileOpen)
{
    // A later start with --nuit can switch the window while a report is open; the
    // box follows, and comes back to its day look exactly.
    const auto form = ShownForm();
    WithErrorBox(form.get(), [&form](QMessageBox* box) {
        const QImage day = Grab(box);
        EXPECT_GT(FaultsOf(day).count, 0) << "the day box is not red on black";
        form->SetNightVision(true);
        const QImage night = Grab(box);
        EXPECT_EQ(FaultsOf(night).count, 0) << Describe(FaultsOf(night));
        form->SetNightVision(false);
        EXPECT_TRUE(Grab(box) == day) << "the day box changed";
    });
}

// ---------------------------------------------------------------- switching

TEST_F(NightTest, DayNightDayGivesTheDayBack)
{
    const auto form = ShownForm();
    QWidget* list = form->ComboBox1->view()->window();
    auto grabList = [&form, list] {
        form->ComboBox1->showPopup();
        EXPECT_TRUE(WaitUntil([list] { return list->isVisible(); }));
        const QImage pixels = Grab(list);
        form->ComboBox1->hidePopup();
        return pixels;
    };
    // The list takes the focus while open: the edit's selection is made afresh.
    auto grabWindow = [&form] {
        form->LabeledEdit1->setFocus();
        form->LabeledEdit1->setSelection(0, 1);
        return Grab(form.get());
    };
    const QImage dayList = grabList();
    const QImage day = grabWindow();

    form->SetNightVision(true);
    EXPECT_EQ(FaultsOf(grabList()).count, 0);
    EXPECT_EQ(FaultsOf(grabWindow()).count, 0);
    form->SetNightVision(false);

    EXPECT_TRUE(grabList() == dayList) << "the list's day look changed";
    EXPECT_TRUE(grabWindow() == day) << "the window's day look changed";
}

TEST_F(NightTest, CtrlNSwitchesAnywhereInTheWindow)
{
    const auto form = ShownForm();
    const QImage day = Grab(form.get());
    struct Row {
        QWidget* focus;
        const char* name;
    };
    const Row rows[] = {
        {form->LabeledEdit1, "degrees edit"},
        {form->ComboBox1, "zone selector"},
        {form->RadioGroup1->findChild<QWidget*>(QStringLiteral("RadioGroup1Item0")), "east button"},
    };
    for (const Row& r : rows) {
        r.focus->setFocus();
        ASSERT_TRUE(WaitUntil([&r] { return r.focus->hasFocus(); })) << r.name;
        QTest::keyClick(r.focus, Qt::Key_N, Qt::ControlModifier);
        EXPECT_TRUE(form->NightVision()) << r.name;
        EXPECT_EQ(FaultsOf(Grab(form.get())).count, 0) << r.name;
        QTest::keyClick(r.focus, Qt::Key_N, Qt::ControlModifier);
        EXPECT_FALSE(form->NightVision()) << r.name;
    }
    // Nothing was typed into the choices.
    EXPECT_EQ(form->LabeledEdit1->text(), QStringLiteral("12"));
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("+1"));
    form->LabeledEdit1->setFocus();
    form->LabeledEdit1->setSelection(0, 1);
    EXPECT_TRUE(Grab(form.get()) == day);
}

TEST_F(NightTest, CommandLineTurnsNightOn)
{
    struct Row {
        bool nightBefore;
        QStringList arguments;
        bool nightAfter;
    };
    const Row rows[] = {
        {false, {"quorvel"}, false},
        {false, {"quorvel", "--nuit"}, true},
        {false, {"/usr/lib/quorvel/quorvel", "-platform", "xcb", "--nuit"}, true},
        {false, {"quorvel", "--nuits"}, false},
        {false, {"quorvel", "nuit"}, false},
        {false, {"--nuit"}, false}, // the program's own name
        {true, {"quorvel"}, true},  // a later start without the option leaves the night
        {true, {"quorvel", "--nuit"}, true},
    };
    for (const Row& r : rows) {
        TForm1 form(dir_.filePath(QStringLiteral("config_quorvel.txt")));
        form.SetNightVision(r.nightBefore);
        std::vector<std::string> handedOver; // what follows the program's name
        for (const QString& argument : r.arguments.mid(1))
            handedOver.push_back(argument.toStdString());
        ActOnHandedOverCommandLine(form, handedOver);
        EXPECT_EQ(form.NightVision(), r.nightAfter) << r.arguments.join(u' ').toStdString();
    }
}

// ---------------------------------------------------------------- the pointer

// The pointer's picture as the observer sees it over the black window.
QImage PointerOnBlack(const QCursor& cursor)
{
    const QPixmap picture = cursor.pixmap();
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.setDevicePixelRatio(picture.devicePixelRatio());
    shown.fill(Qt::black);
    QPainter(&shown).drawPixmap(0, 0, picture);
    return shown;
}

TEST_F(NightTest, ThePointerIsRedByNight)
{
    // Over every window of ours, the edits included: the application's pointer.
    {
        const auto form = ShownForm();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "by day";
        form->SetNightVision(true);
        const QCursor* pointer = QGuiApplication::overrideCursor();
        ASSERT_NE(pointer, nullptr) << "by night";
        EXPECT_EQ(pointer->hotSpot(), QPoint(0, 0));
        const QImage picture = PointerOnBlack(*pointer);
        EXPECT_EQ(FaultsOf(picture).count, 0) << Describe(FaultsOf(picture));
        EXPECT_EQ(BrightestRed(picture), kNightBrightRed);
        // An arrow of about the usual size, its point at the hot spot, drawn for the
        // screen's pixels.
        const qreal ratio = qApp->devicePixelRatio();
        EXPECT_GE(PixelsReaching(picture, kNightBrightRed), 50 * ratio * ratio);
        EXPECT_GE(picture.pixelColor(QPoint(1, 2) * ratio).red(), kNightRed / 2) << "the arrow's point";

        QTest::keyClick(form->LabeledEdit1, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(form->LabeledEdit1, Qt::Key_Minus, Qt::ControlModifier);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(BrightestRed(PointerOnBlack(*QGuiApplication::overrideCursor())), kNightBrightRed / 2) << "at 50 %";
        SetNightBrightness(100);

        form->SetNightVision(false);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "by day again";
        form->SetNightVision(true);
    }
    // A window closed by night takes its pointer with it.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "after the window";
}

// ---------------------------------------------------------------- dimming

class NightDimmingTest : public NightTest {
protected:
    void TearDown() override { SetNightBrightness(100); }
};

TEST_F(NightDimmingTest, CtrlMinusAndCtrlPlusStepEveryRed)
{
    // Each step takes every red to its share of the full shade: the brightest red of
    // the window (the sidereal time's 200) and of the tips (their text's 140) with it.
    const auto form = ShownForm();
    form->SetNightVision(true);
    struct Step {
        Qt::Key key;
        int percent;
    };
    const Step steps[] = {
        {Qt::Key_Minus, 70}, {Qt::Key_Minus, 50}, {Qt::Key_Minus, 35},
        {Qt::Key_Minus, 25}, {Qt::Key_Minus, 25}, // the dimmest stays
        {Qt::Key_Plus, 35},  {Qt::Key_Equal, 50}, {Qt::Key_Plus, 70},
        {Qt::Key_Plus, 100}, {Qt::Key_Plus, 100}, // the brightest stays
    };
    for (const Step& step : steps) {
        QTest::keyClick(form->LabeledEdit1, step.key, Qt::ControlModifier);
        const std::string name = QKeySequence(step.key | Qt::ControlModifier).toString().toStdString() + " to "
                                 + std::to_string(step.percent) + " %";
        EXPECT_EQ(NightBrightness(), step.percent) << name;
        const int bright = (kNightBrightRed * step.percent + 50) / 100;
        const int dim = (kNightRed * step.percent + 50) / 100;

        const QImage window = Grab(form.get());
        EXPECT_EQ(FaultsOf(window).count, 0) << name << ": " << Describe(FaultsOf(window));
        EXPECT_EQ(BrightestRed(window), bright) << name;
        // An ordinary text, and a frame line.
        const int text = BrightestRed(PixelsOf(window, form.get(), form->Label1));
        EXPECT_LE(text, dim) << name;
        EXPECT_GE(text, dim - 6) << name;
        const QImage box = PixelsOf(window, form.get(), form->GroupBox2);
        const QRect edge(form->GroupBox2->width() - 1, form->GroupBox2->height() / 2, 1, 1);
        EXPECT_EQ(BrightestRed(box.copy(DevicePixels(box, edge))), dim) << name;

        QWidget* tips[] = {ShownTextTip(form->Label4, QStringLiteral("fuseau horaire douteux")),
                           ShownSkyTip(form->Label6, "SiderealTimeTip"), ShownSkyTip(form->Label8, "PoleStarTip")};
        for (QWidget* tip : tips) {
            ASSERT_NE(tip, nullptr) << name;
            const QImage pixels = Grab(tip);
            const std::string tipName =
                name + " " + tip->metaObject()->className() + " " + tip->objectName().toStdString();
            EXPECT_EQ(FaultsOf(pixels).count, 0) << tipName << ": " << Describe(FaultsOf(pixels));
            EXPECT_EQ(BrightestRed(pixels), dim) << tipName;
            tip->hide();
        }
        QToolTip::hideText();
    }
}

TEST_F(NightDimmingTest, TheErrorBoxDimsWithTheWindow)
{
    const auto form = ShownForm();
    form->SetNightVision(true);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(form->LabeledEdit1, Qt::Key_Minus, Qt::ControlModifier);
    ASSERT_EQ(NightBrightness(), 25);
    WithErrorBox(form.get(), [](QMessageBox* box) {
        const QImage pixels = Grab(box);
        EXPECT_EQ(FaultsOf(pixels).count, 0) << Describe(FaultsOf(pixels));
        EXPECT_EQ(BrightestRed(pixels), kNightBrightRed / 4) << "the stop sign at 25 %";
    });
}

TEST_F(NightDimmingTest, ByDayTheKeysChangeNothing)
{
    const auto form = ShownForm();
    const QImage day = Grab(form.get());
    QTest::keyClick(form->LabeledEdit1, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(NightBrightness(), 100);
    form->LabeledEdit1->setFocus();
    form->LabeledEdit1->setSelection(0, 1);
    EXPECT_TRUE(Grab(form.get()) == day);
    // A step set while the day look shows reaches the night look when it comes.
    ASSERT_TRUE(SetNightBrightness(50));
    form->SetNightVision(true);
    EXPECT_EQ(BrightestRed(Grab(form.get())), kNightBrightRed / 2);
}

TEST(NightBrightness, OnlyTheStepsAreTaken)
{
    struct Row {
        int percent;
        bool taken;
    };
    const Row rows[] = {{100, true}, {70, true},  {50, true},   {35, true},   {25, true},
                        {0, false},  {60, false}, {101, false}, {-25, false}, {20, false}};
    for (const Row& r : rows) {
        ASSERT_TRUE(SetNightBrightness(70));
        EXPECT_EQ(SetNightBrightness(r.percent), r.taken) << r.percent;
        EXPECT_EQ(NightBrightness(), r.taken ? r.percent : 70) << r.percent;
    }
    SetNightBrightness(100);
}

TEST(NightBrightness, AChangeIsAnnouncedOnce)
{
    std::vector<int> announced;
    const QMetaObject::Connection connection =
        QObject::connect(NightLook(), &TNightLook::BrightnessChanged, [&announced](int p) { announced.push_back(p); });
    SetNightBrightness(100);
    DimNight();
    DimNight();
    SetNightBrightness(50); // no change
    BrightenNight();
    QObject::disconnect(connection);
    SetNightBrightness(100);
    EXPECT_EQ(announced, (std::vector<int>{70, 50, 70}));
}

// A window of our own that paints itself from its palette alone, as a tooltip-like
// widget does.
class PalettePainted : public QWidget {
public:
    explicit PalettePainted(QWidget* parent = nullptr, Qt::WindowFlags flags = {})
        : QWidget(parent, flags)
    {
        resize(60, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.setPen(QPen(palette().windowText(), 1));
        painter.drawEllipse(rect().adjusted(4, 4, -4, -4));
        painter.setPen(QPen(palette().toolTipText(), 1));
        painter.drawLine(0, 15, 60, 15);
        painter.fillRect(QRect(2, 2, 6, 6), palette().highlight());
        painter.fillRect(QRect(52, 2, 6, 6), palette().light());
        painter.fillRect(QRect(52, 22, 6, 6), palette().mid());
    }
};

TEST_F(NightTest, PalettePaintedWidgetsFollowTheWindowThroughFollowLook)
{
    // A widget of ours that paints from its palette (as the reticle's tooltip does),
    // wherever it stands: the window's sheet gives a child only the roles it names,
    // so the widget follows the window's look through FollowLook, its one call.
    const auto form = ShownForm();
    struct Row {
        const char* name;
        QWidget* parent;
        Qt::WindowFlags flags;
    };
    const Row rows[] = {
        {"child widget", form.get(), {}},
        {"tool window", form.get(), Qt::Tool},
        {"tooltip window", form.get(), Qt::ToolTip},
        {"window of its own", nullptr, Qt::ToolTip},
    };
    for (const Row& r : rows) {
        auto widget = std::make_unique<PalettePainted>(r.parent, r.flags);
        FollowLook(widget.get(), form.get());
        widget->show();
        const QImage day = Grab(widget.get());
        EXPECT_GT(FaultsOf(day).count, 0) << r.name << " by day";
        form->SetNightVision(true);
        const QImage night = Grab(widget.get());
        EXPECT_EQ(FaultsOf(night).count, 0) << r.name << ": " << Describe(FaultsOf(night));
        // One made while the window is already in night vision takes it at once.
        auto late = std::make_unique<PalettePainted>(r.parent, r.flags);
        FollowLook(late.get(), form.get());
        late->show();
        EXPECT_EQ(FaultsOf(Grab(late.get())).count, 0) << r.name << ", made by night";
        form->SetNightVision(false);
        EXPECT_TRUE(Grab(widget.get()) == day) << r.name << ": the day look changed";
        EXPECT_TRUE(Grab(late.get()) == day) << r.name << ", made by night: the day look changed";
    }
}

TEST_F(NightDimmingTest, PalettePaintedWindowsDimWithTheWindow)
{
    // A window of ours outside the clock's (no sheet reaches it) that follows the
    // window's look through FollowLook takes each step too.
    const auto form = ShownForm();
    PalettePainted widget(nullptr, Qt::ToolTip);
    FollowLook(&widget, form.get());
    widget.show();
    form->SetNightVision(true);
    EXPECT_EQ(BrightestRed(Grab(&widget)), kNightRed);
    QTest::keyClick(form->LabeledEdit1, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(form->LabeledEdit1, Qt::Key_Minus, Qt::ControlModifier);
    const QImage dimmed = Grab(&widget);
    EXPECT_EQ(FaultsOf(dimmed).count, 0) << Describe(FaultsOf(dimmed));
    EXPECT_EQ(BrightestRed(dimmed), kNightRed / 2);
}

TEST_F(NightTest, NightStopIconHasNoGreenOrBlue)
{
    for (const int size : {16, 32, 48}) {
        for (const qreal ratio : {1.0, 2.0}) {
            const QImage icon = NightStopIcon(size, ratio).toImage();
            EXPECT_EQ(icon.size(), QSize(size, size) * ratio);
            // On black, as the night box shows it.
            QImage shown(icon.size(), QImage::Format_RGB32);
            shown.fill(Qt::black);
            QPainter(&shown).drawImage(0, 0, icon);
            EXPECT_EQ(FaultsOf(shown).count, 0) << size << " at " << ratio;
            EXPECT_EQ(BrightestRed(shown), kNightBrightRed) << size << " at " << ratio;
            // The cross: the centre is black.
            EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::black));
        }
    }
}

} // namespace
