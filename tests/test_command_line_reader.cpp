// The one command-line reader, on a small table of every kind of row: what it takes
// from the arguments, what it refuses and how it says so, and the help's columns.

#include "CommandLineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the rows' actions received, in order: "name=value".
struct TTaken {
    std::vector<std::string> values;
};

std::vector<TOptionRow> Rows(TTaken& taken)
{
    const auto record = [&taken](const char* name) {
        return [&taken, name](const std::string& value) {
            if (value == "bad")
                return InvalidValueProblem(name, value, "good");
            taken.values.push_back(std::string(name) + "=" + value);
            return std::string();
        };
    };
    return {
        {"own", "V", "an own option with a value", record("own")},
        {"flag", {}, "an own switch", record("flag")},
        QuestionRow(TQuestion::Help),
        QuestionRow(TQuestion::HelpAll, "adds the rest"),
        QuestionRow(TQuestion::Version),
        {"next", "N", "passed on, value next", record("next"), TOptionKind::PassThrough},
        {"either", "E", "passed on, value next or after =", record("either"), TOptionKind::PassThroughOrEquals},
        {"attached", "A", "passed on, value after = only", record("attached"), TOptionKind::PassThroughEqualsOnly},
        {"bare", {}, "passed on, no value", record("bare"), TOptionKind::PassThrough},
    };
}

TEST(CommandLineReader, ReadsEachKindOfRowAndNamesTheFirstProblem)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string taken;   // the actions' values, joined by " "
        std::string problem; // "" when the line is good
    };
    const Case cases[] = {
        {{}, "", ""},
        {{"--own=1", "--flag"}, "own=1 flag=", ""},
        {{"--own", "-x"}, "own=-x", ""}, // the next argument, whatever it looks like
        {{"--own="}, "own=", ""},
        {{"--own=a=b"}, "own=a=b", ""},
        {{"-next", "n", "--next", "m"}, "next=n next=m", ""},
        {{"-either=1", "--either", "2"}, "either=1 either=2", ""},
        {{"-attached=1", "--attached=2"}, "attached=1 attached=2", ""},
        {{"-bare", "--bare"}, "bare= bare=", ""},
        {{"--own=bad"}, "", "own invalide « bad » (attendu good)"},
        {{"--own"}, "", "l'option « --own » attend une valeur (V)"},
        {{"-next"}, "", "l'option « -next » attend une valeur (N)"},
        {{"--either"}, "", "l'option « --either » attend une valeur (E)"},
        {{"-next=1"}, "", "option inconnue « -next=1 »"},   // the library reads no "=" there
        {{"--next=1"}, "", "option inconnue « --next=1 »"}, // ... with two dashes neither
        {{"-attached"}, "", "option inconnue « -attached »"},
        {{"-bare=1"}, "", "option inconnue « -bare=1 »"},
        {{"--flag=1"}, "", "l'option « --flag » ne prend pas de valeur"},
        {{"--help=1"}, "", "l'option « --help » ne prend pas de valeur"},
        {{"--flag", "--flag=1"}, "flag=", "l'option « --flag » ne prend pas de valeur"},
        {{"--own=1", "--own"}, "own=1", "option donnée deux fois : « --own »"},
        {{"--own", "1", "--own=2"}, "own=1", "option donnée deux fois : « --own »"},
        {{"-h", "--help"}, "", "option donnée deux fois : « --help »"},
        {{"--unknown"}, "", "option inconnue « --unknown »"},
        {{"--unknown=3"}, "", "option inconnue « --unknown »"},
        {{"--=3"}, "", "option inconnue « -- »"},
        {{"-own"}, "", "option inconnue « -own »"},
        {{"-h=1"}, "", "option inconnue « -h=1 »"},
        {{"-x"}, "", "option inconnue « -x »"},
        {{"stray"}, "", "argument inattendu « stray »"},
        {{"-"}, "", "argument inattendu « - »"},
        {{""}, "", "argument inattendu «  »"},
        {{"--", "--flag"}, "", "argument inattendu « --flag »"},
        {{"--", "--"}, "", "argument inattendu « -- »"},
        {{"--help", "--unknown"}, "", "option inconnue « --unknown »"},                         // also after a question
        {{"--flag", "--own=bad", "--unknown"}, "flag=", "own invalide « bad » (attendu good)"}, // the first
    };
    for (const Case& c : cases) {
        std::string row;
        for (const std::string& argument : c.arguments)
            row += "[" + argument + "]";
        TTaken taken;
        const TCommandLineRead read = ReadCommandLine(Rows(taken), c.arguments);
        std::string joined;
        for (const std::string& value : taken.values)
            joined += (joined.empty() ? "" : " ") + value;
        EXPECT_EQ(joined, c.taken) << row;
        EXPECT_EQ(read.problem, c.problem) << row;
        EXPECT_FALSE(read.question) << row;
    }
}

TEST(CommandLineReader, AnswersTheFirstQuestionAsked)
{
    struct Case {
        std::vector<std::string> arguments;
        std::optional<TQuestion> question;
    };
    const Case cases[] = {
        {{"--flag"}, std::nullopt},
        {{"-h"}, TQuestion::Help},
        {{"--help-all", "--own=1"}, TQuestion::HelpAll},
        {{"--own=1", "--version", "--help"}, TQuestion::Version},
        {{"--version", "--own=bad"}, std::nullopt}, // bad usage wins over the question
    };
    for (const Case& c : cases) {
        TTaken taken;
        const TCommandLineRead read = ReadCommandLine(Rows(taken), c.arguments);
        EXPECT_EQ(read.question, c.question) << c.arguments.front();
    }
}

// A control character in an argument must neither split the usage line nor reach
// the terminal; a byte that is not UTF-8 is shown as its value.
TEST(CommandLineReader, QuotesArgumentsWithControlCharactersEscaped)
{
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"stray", "« stray »"},
        {"a\nb", "« a\\nb »"},
        {"a\r\n", "« a\\r\\n »"},
        {"\ta", "« \\ta »"},
        {"\x1b[2J", "« \\x1b[2J »"},
        {std::string("a\0b", 3), "« a\\x00b »"},
        {"\x7f", "« \\x7f »"},
        {"\xc2\x9b"
         "31m",
         "« \\u009b31m »"},           // U+009B, the one-character ESC [
        {"\xc2\xa0", "« \xc2\xa0 »"}, // U+00A0 is printable
        {"café σ ✓ 🔭", "« café σ ✓ 🔭 »"},
        {"caf\xe9", "« caf\\xe9 »"},             // Latin-1
        {"\xef\xbf\xbd", "« \xef\xbf\xbd »"},    // U+FFFD, as Qt decodes a stray byte
        {"\xc0\xaf", "« \\xc0\\xaf »"},          // an over-long "/"
        {"\xed\xa0\x80", "« \\xed\\xa0\\x80 »"}, // a surrogate
        {"\xe2\x9c", "« \\xe2\\x9c »"},          // cut short
        {std::string(60, 'a'), "« " + std::string(60, 'a') + " »"},
        {std::string(59, 'a') + "σ✓", "« " + std::string(59, 'a') + "σ… »"}, // characters, not bytes
        {std::string(70000, '\n'), "« " +
                                       [] {
                                           std::string shown;
                                           for (int i = 0; i < 60; ++i)
                                               shown += "\\n";
                                           return shown;
                                       }()
                                       + "… »"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Quoted(c.text), c.shown) << c.shown;
    EXPECT_EQ(UsageErrorLine("p", "argument inattendu " + Quoted("a\nb")),
              "p : argument inattendu « a\\nb » ; essayez --help\n");
}

TEST(CommandLineReader, HelpLinesUpTheColumns)
{
    TTaken taken;
    THelpPage page;
    page.program = "p";
    page.summary = "Fait tout.\n";
    page.optionsHeading = "Options :";
    page.column = 14;
    page.passThroughHeading = "Options de la bibliothèque :";
    page.passThroughColumn = 16;
    page.moreForAll = "\nEt encore.\n";
    page.closing = "\nFin.\n";
    const std::string own = "Utilisation : p [OPTION]...\n"
                            "Fait tout.\n"
                            "\n"
                            "Options :\n"
                            "  --own=V       an own option with a value\n"
                            "  --flag        an own switch\n"
                            "  -h, --help    affiche cette aide et s'arrête\n"
                            "      --help-all  adds the rest\n"
                            "      --version affiche la version et s'arrête\n";
    EXPECT_EQ(HelpText(page, Rows(taken), false), own + "\nFin.\n");
    EXPECT_EQ(HelpText(page, Rows(taken), true), own
                                                     + "\n"
                                                       "Options de la bibliothèque :\n"
                                                       "  -next N         passed on, value next\n"
                                                       "  -either E       passed on, value next or after =\n"
                                                       "  -attached=A     passed on, value after = only\n"
                                                       "  -bare           passed on, no value\n"
                                                       "\nEt encore.\n\nFin.\n");
    page.alignLongNames = true;
    EXPECT_NE(HelpText(page, Rows(taken), false).find("\n      --flag    an own switch\n"), std::string::npos);
    EXPECT_EQ(AnswerText(TQuestion::Version, page, Rows(taken), "1.2"), "p 1.2\n");
}

} // namespace

// A help too long for the terminal's line goes on under its own column, never past
// the 79th; a French sign after its space stays with its word, « with the next.
TEST(CommandLineReader, HelpWrapsUnder80ColumnsKeepingFrenchSignsWithTheirWords)
{
    struct Case {
        std::string_view help;
        std::string entry; // what follows "Options :\n"
    };
    const Case cases[] = {
        // 2 + 14 + 63 columns: the 79th is the last used.
        {"abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi",
         "  --own=V       abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi\n"
         "                abcdefghi\n"},
        // Columns, not bytes: each "é" is two bytes and one column.
        {"é12345678 é12345678 é12345678 é12345678 é12345678 é12345678 é12",
         "  --own=V       é12345678 é12345678 é12345678 é12345678 é12345678 é12345678 é12\n"},
        {"é12345678 é12345678 é12345678 é12345678 é12345678 é12345678 é123",
         "  --own=V       é12345678 é12345678 é12345678 é12345678 é12345678 é12345678\n"
         "                é123\n"},
        // "défaut" alone would still fit on the first line, " :" not.
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa (par défaut : ceux-ci)",
         "  --own=V       aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa (par\n"
         "                défaut : ceux-ci)\n"},
        // "«" alone would still fit on the first line.
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa u « mot » ; fin",
         "  --own=V       aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa u\n"
         "                « mot » ; fin\n"},
    };
    for (const Case& c : cases) {
        THelpPage page;
        page.program = "p";
        page.optionsHeading = "Options :";
        page.column = 14;
        const TOptionRow rows[] = {{"own", "V", c.help, [](const std::string&) { return std::string(); }}};
        const std::string text = HelpText(page, rows, false);
        const std::string heading = "Options :\n";
        EXPECT_EQ(text.substr(text.find(heading) + heading.size()), c.entry) << c.help;
    }
}
