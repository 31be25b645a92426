#include "LocaleForms.h"
#include "Tick.h"

#include <gtest/gtest.h>

namespace {

TEST(LocaleForms, FrenchGivesTheReferenceForms)
{
    const TLocaleForms forms = LocaleFormsFrom(QLocale(QStringLiteral("fr_FR")));
    const TLocaleForms french = FrenchLocaleForms();
    EXPECT_EQ(forms.timeSeparator, french.timeSeparator);
    EXPECT_EQ(forms.leadingZeroHours, french.leadingZeroHours);
    EXPECT_EQ(forms.twentyFourHour, french.twentyFourHour);
    EXPECT_EQ(forms.shortDatePattern, french.shortDatePattern);
    EXPECT_EQ(forms.dateSeparator, french.dateSeparator);
    EXPECT_EQ(forms.decimalSeparator, french.decimalSeparator);
}

TEST(LocaleForms, RenderAsEachLocaleWritesTimeAndDate)
{
    struct Case {
        const char* locale;
        std::string timeText, dateText, julianDayLine;
    };
    const Case cases[] = {
        {"fr_FR", "21:05:03", "19/06/2024", "JJ : 2460481,378507"},
        {"en_US", "9:05:03 PM", "6/19/24", "JJ : 1730380.878507"}, // month first, as the locale says
        {"de_DE", "21:05:03", "19.06.24", "JJ : 1727968,378507"},  // points: pieces not found
    };
    const TClockReading at{2024, 6, 19, 21, 5, 3};
    for (const Case& c : cases) {
        const TLocaleForms forms = LocaleFormsFrom(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(RenderTimeText(at, forms), c.timeText) << c.locale;
        EXPECT_EQ(RenderDateText(at, forms), c.dateText) << c.locale;
        EXPECT_EQ(ComputeTick(at, forms, TObserverInputs{12, 0, 0, 0, 0}).julianDayLine, c.julianDayLine) << c.locale;
    }
}

TEST(LocaleForms, DatePatternWithQuotedTextIsUnreadableAndTakesTheFallBack)
{
    // Qt writes the Bulgarian short date as d.MM.yy 'г'.
    const TLocaleForms forms = LocaleFormsFrom(QLocale(QStringLiteral("bg_BG")));
    EXPECT_EQ(forms.shortDatePattern, "m/d/yy");
    EXPECT_EQ(RenderDateText(TClockReading{2024, 6, 9, 0, 0, 0}, forms), "6/9/24");
}

TEST(LocaleForms, FirstDateSeparatorStandsForAllOfThem)
{
    // Korean: yy. M. d. -- the point is the separator, the spaces print as they are.
    const TLocaleForms forms = LocaleFormsFrom(QLocale(QStringLiteral("ko_KR")));
    EXPECT_EQ(forms.dateSeparator, ".");
    EXPECT_EQ(RenderDateText(TClockReading{2024, 6, 9, 0, 0, 0}, forms), "24. 6. 9.");
}

TEST(LocaleForms, MarkerPlaceAndHourDigitsFollowTheTimePattern)
{
    const TLocaleForms korean = LocaleFormsFrom(QLocale(QStringLiteral("ko_KR"))); // AP h...
    EXPECT_FALSE(korean.twentyFourHour);
    EXPECT_TRUE(korean.markerBeforeTime);
    const TLocaleForms finnish = LocaleFormsFrom(QLocale(QStringLiteral("fi_FI"))); // H.mm.ss
    EXPECT_TRUE(finnish.twentyFourHour);
    EXPECT_FALSE(finnish.leadingZeroHours);
    EXPECT_EQ(RenderTimeText(TClockReading{2024, 6, 9, 8, 5, 3}, finnish), "8.05.03");
}

} // namespace
