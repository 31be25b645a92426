#include "ClockFields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TClockReading At(int year, int month, int day, int hour, int minute, int second)
{
    return TClockReading{year, month, day, hour, minute, second};
}

// A US-style locale: 12-hour clock, no leading zero, month first, two-digit year.
TLocaleForms UsForms()
{
    TLocaleForms forms;
    forms.timeSeparator = ":";
    forms.leadingZeroHours = false;
    forms.twentyFourHour = false;
    forms.markerBeforeTime = false;
    forms.amText = "AM";
    forms.pmText = "PM";
    forms.shortDatePattern = "M/d/yy";
    forms.dateSeparator = "/";
    forms.decimalSeparator = ".";
    return forms;
}

// A locale writing points between the fields of both texts.
TLocaleForms PointForms()
{
    TLocaleForms forms = FrenchLocaleForms();
    forms.timeSeparator = ".";
    forms.dateSeparator = ".";
    return forms;
}

TEST(CutInThree, FollowsTheThreePieceRule)
{
    struct Case {
        std::string text, first, second, third;
    };
    const Case cases[] = {
        {"08:05:03", "08", "05", "03"},
        {"08.05.03", "", "", "08.05.03"}, // no separator: all third piece
        {"a:b", "a", "", "b"},
        {"a:b:c:d", "a", "b", "c:d"}, // a third separator stays inside
        {":", "", "", ""},
        {"a:", "a", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const TThreePieces p = CutInThree(c.text, ':');
        EXPECT_EQ(p.first, c.first) << c.text;
        EXPECT_EQ(p.second, c.second) << c.text;
        EXPECT_EQ(p.third, c.third) << c.text;
    }
}

TEST(LocaleTexts, AreRenderedFromTheSeparateSettings)
{
    struct Case {
        const char* name;
        TLocaleForms forms;
        TClockReading reading;
        std::string timeText, dateText;
    };
    TLocaleForms markerFirst = UsForms();
    markerFirst.markerBeforeTime = true;
    markerFirst.leadingZeroHours = true;
    TLocaleForms fallBack; // nothing could be read
    const Case cases[] = {
        {"French", FrenchLocaleForms(), At(2024, 6, 19, 8, 5, 3), "08:05:03", "19/06/2024"},
        {"French midnight", FrenchLocaleForms(), At(2024, 1, 2, 0, 0, 0), "00:00:00", "02/01/2024"},
        {"US evening", UsForms(), At(2024, 6, 19, 21, 5, 3), "9:05:03 PM", "6/19/24"},
        {"US midnight is 12 AM", UsForms(), At(2024, 6, 19, 0, 7, 9), "12:07:09 AM", "6/19/24"},
        {"US noon is 12 PM", UsForms(), At(2024, 6, 19, 12, 0, 0), "12:00:00 PM", "6/19/24"},
        {"marker before the time", markerFirst, At(2024, 6, 19, 9, 5, 3), "AM 09:05:03", "6/19/24"},
        {"points", PointForms(), At(2024, 6, 19, 8, 5, 3), "08.05.03", "19.06.2024"},
        // The fall-back pattern m/d/yy prints the month for its m.
        {"fall-back", fallBack, At(2024, 6, 9, 21, 5, 3), "9:05:03 pm", "6/9/24"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RenderTimeText(c.reading, c.forms), c.timeText) << c.name;
        EXPECT_EQ(RenderDateText(c.reading, c.forms), c.dateText) << c.name;
    }
}

TEST(LocaleTexts, DatePatternCharactersOutsideTheFieldsPrintUnchanged)
{
    TLocaleForms forms = FrenchLocaleForms();
    forms.shortDatePattern = "yyyy/MM/dd.";
    forms.dateSeparator = "-";
    EXPECT_EQ(RenderDateText(At(987, 3, 4, 0, 0, 0), forms), "0987-03-04.");
    forms.shortDatePattern = "d/M/yy";
    EXPECT_EQ(RenderDateText(At(2005, 3, 4, 0, 0, 0), forms), "4-3-05");
}

TEST(ReadClockFields, TakesTheNumbersFromTheReadingUnderEveryForm)
{
    // The texts differ from form to form; the fields never do. (Cut back out of the
    // texts, the US form gave hour 9, day 6, month 19, year 24 and the points gave
    // zeros: a wrong Julian day and sidereal time, silently.)
    struct Case {
        const char* name;
        TLocaleForms forms;
        std::string timeText, dateText, timeSeparator;
    };
    const TClockReading reading = At(2024, 6, 19, 21, 5, 3);
    const Case cases[] = {
        {"French", FrenchLocaleForms(), "21:05:03", "19/06/2024", ":"},
        {"US", UsForms(), "9:05:03 PM", "6/19/24", ":"},
        {"points", PointForms(), "21.05.03", "19.06.2024", "."},
    };
    for (const Case& c : cases) {
        const TClockFields f = ReadClockFields(reading, c.forms);
        EXPECT_EQ(f.timeText, c.timeText) << c.name;
        EXPECT_EQ(f.dateText, c.dateText) << c.name;
        EXPECT_EQ(f.timeSeparator, c.timeSeparator) << c.name;
        EXPECT_EQ(f.hour, 21) << c.name;
        EXPECT_EQ(f.minute, 5) << c.name;
        EXPECT_EQ(f.second, 3) << c.name;
        EXPECT_EQ(f.day, 19) << c.name;
        EXPECT_EQ(f.month, 6) << c.name;
        EXPECT_EQ(f.year, 2024) << c.name;
        EXPECT_EQ(f.minuteText, "05") << c.name;
        EXPECT_EQ(f.secondText, "03") << c.name;
    }
}

TEST(UniversalTime, IsTheUnreducedHourWithTheLocalMinutesAndSeconds)
{
    struct Case {
        TClockReading reading;
        std::int32_t zoneIndex, summerIndex, universalHour;
        std::string localLine, universalLine, dateLine;
    };
    const Case cases[] = {
        {At(2024, 6, 19, 8, 5, 3), 13, 0, 7, "heure locale : 08:05:03", "heure TU : 7:05:03", "date : 19/06/2024"},
        {At(2024, 4, 5, 23, 50, 0), 0, 0, 35, "heure locale : 23:50:00", "heure TU : 35:50:00", "date : 05/04/2024"},
        {At(2023, 7, 1, 0, 30, 0), 13, 1, -2, "heure locale : 00:30:00", "heure TU : -2:30:00", "date : 01/07/2023"},
        // Nothing selected reads -1 on both selectors: a zone of -13 h and a summer offset of -1 h.
        {At(2024, 1, 1, 10, 0, 0), -1, -1, 24, "heure locale : 10:00:00", "heure TU : 24:00:00", "date : 01/01/2024"},
        {At(2024, 1, 1, 10, 0, 0), 24, 1, -3, "heure locale : 10:00:00", "heure TU : -3:00:00", "date : 01/01/2024"},
    };
    for (const Case& c : cases) {
        const TClockFields f = ReadClockFields(c.reading, FrenchLocaleForms());
        const std::int32_t uh = ComputeUniversalHour(f.hour, c.zoneIndex, c.summerIndex);
        EXPECT_EQ(uh, c.universalHour) << c.localLine;
        EXPECT_EQ(LocalTimeLine(f), c.localLine);
        EXPECT_EQ(UniversalTimeLine(f, uh), c.universalLine);
        EXPECT_EQ(DateLine(f), c.dateLine);
    }
}

} // namespace
