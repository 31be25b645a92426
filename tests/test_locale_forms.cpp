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

// 2024-06-19 21:30:15, zone "+1", summer "+1", 2 deg 20' east. Under every locale the
// numbers are those of the French forms; only the local time and date lines, and the
// separators, are the locale's own.
struct LocaleCase {
    const char* locale;
    std::string localTimeLine, universalTimeLine, dateLine, julianDayLine;
};
const LocaleCase kLocaleCases[] = {
    {"fr_FR", "heure locale : 21:30:15", "heure TU : 19:30:15", "date : 19/06/2024", "JJ : 2460481,312674"},
    // Read back out of its texts, each of these gave other numbers: fr_BE JJ 1729995
    // and 15:58:19, fr_CA 2460278 and 02:43:46, fr_CH 1727967, en_US 1730380, C 1730381.31.
    {"fr_BE", "heure locale : 21 30 15", "heure TU : 19 30 15", "date : 19/06/24", "JJ : 2460481,312674"},
    {"fr_CA", "heure locale : 21 30 15", "heure TU : 19 30 15", "date : 2024-06-19", "JJ : 2460481,312674"},
    {"fr_CH", "heure locale : 21.30.15", "heure TU : 19.30.15", "date : 19.06.24", "JJ : 2460481,312674"},
    {"en_US", "heure locale : 9:30:15 PM", "heure TU : 19:30:15", "date : 6/19/24", "JJ : 2460481.312674"},
    {"en_GB", "heure locale : 21:30:15", "heure TU : 19:30:15", "date : 19/06/2024", "JJ : 2460481.312674"},
    {"de_DE", "heure locale : 21:30:15", "heure TU : 19:30:15", "date : 19.06.24", "JJ : 2460481,312674"},
    {"ja_JP", "heure locale : 21時30時15", "heure TU : 19時30時15", "date : 2024/06/19", "JJ : 2460481.312674"},
    {"C", "heure locale : 21:30:15", "heure TU : 19:30:15", "date : 6/19/24", "JJ : 2460481.312674"},
};

TEST(LocaleForms, EveryLocaleGivesTheFrenchNumbers)
{
    const TClockReading at{2024, 6, 19, 21, 30, 15};
    const TObserverInputs inputs{13, 1, 2, 20, 0};
    for (const LocaleCase& c : kLocaleCases) {
        const TTickTexts texts = ComputeTick(at, LocaleFormsFrom(QLocale(QString::fromLatin1(c.locale))), inputs);
        EXPECT_EQ(texts.localTimeLine, c.localTimeLine) << c.locale;
        EXPECT_EQ(texts.universalTimeLine, c.universalTimeLine) << c.locale;
        EXPECT_EQ(texts.dateLine, c.dateLine) << c.locale;
        EXPECT_EQ(texts.julianDayLine, c.julianDayLine) << c.locale;
        EXPECT_EQ(texts.siderealTime, "13:33:36") << c.locale;
        EXPECT_EQ(texts.hourAngle, "11:01:48") << c.locale;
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
