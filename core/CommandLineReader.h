#pragma once

// The one reader of both programs' command lines, so that the clock and the companion
// tool read and speak alike. A program describes its options in a table of rows and
// keeps only what each row does with its value; the reader owns the grammar (an
// option's value after "=" or as the next argument, "--" ending the options, an
// option given once), every usage message (one French line naming the problem, then
// "essayez --help"), the help's columns and the version line.
//
// Adding an option to a program is adding a row to its table (and the field the row's
// action fills).

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The options that answer a question and end the run: the first one asked is answered,
// once every argument has been checked.
enum class TQuestion { Help, HelpAll, Version };

// What a row stands for.
enum class TOptionKind {
    // One of the program's own options: "--name" alone for a switch (no value name),
    // else "--name=VALUE" or "--name VALUE".
    Own,
    // --help, --help-all, --version (see QuestionRow): a switch whose answer ends the run.
    Question,
    // An option of the library beneath the program (Qt's -platform, -display, ...),
    // with one dash or two: the reader checks it and leaves it in the arguments for
    // the library. Its value, when it has a value name, is the next argument...
    PassThrough,
    // ... or comes after "=" in the same argument or as the next one ...
    PassThroughOrEquals,
    // ... or only after "=".
    PassThroughEqualsOnly,
};

// What a row does with what it read: for an own option, its value ("" for a switch);
// the problem with the value in French (see InvalidValueProblem), empty when none.
using TOptionAction = std::function<std::string(const std::string& value)>;

struct TOptionRow {
    std::string_view name;      // without its dashes: "zone"
    std::string_view valueName; // what the help and the usage errors call the value; empty for a switch
    std::string_view help;      // its help, wrapped under 80 columns
    TOptionAction take = {};    // may be empty (a question, a pass-through option nothing depends on)
    TOptionKind kind = TOptionKind::Own;
    char shortName = '\0';                // 'h' for "-h"; '\0' for none
    TQuestion question = TQuestion::Help; // what a Question row asks
};

// The rows of --help, --help-all and --version; --help-all's line says what it adds.
TOptionRow QuestionRow(TQuestion question, std::string_view helpAllAdds = {});

// What a command line asks for once read.
struct TCommandLineRead {
    std::optional<TQuestion> question; // the first question asked
    std::string problem;               // the first usage error, empty when none
};

// Reads the arguments after the program's name against `rows`, calling each row's
// action in the order given. Every usage error counts wherever it stands, also after
// a question; the reading stops at the first one.
TCommandLineRead ReadCommandLine(std::span<const TOptionRow> rows, const std::vector<std::string>& arguments);

// "<label> invalide « value » (attendu <expected>)": a value that an option does not take.
std::string InvalidValueProblem(std::string_view label, std::string_view value, std::string_view expected);

// "« text »", the French quotation marks around an argument as given. A control
// character is shown escaped (\n, \r, \t, \x1b, \u009b), and so is a byte that is not
// part of a UTF-8 character (\xe9): the message stays one line, and nothing an
// argument holds reaches the terminal as a command. At most kQuotedCharacters
// characters of it (VisibleText.h), then "…".
std::string Quoted(std::string_view text);

// "<program> : <problem> ; essayez --help", with its line end.
std::string UsageErrorLine(std::string_view program, std::string_view problem);

// "<program> : impossible d'écrire sur la sortie standard", with its line end: what was asked
// for could not be written (a full disk, a closed pipe).
std::string OutputFailedLine(std::string_view program);

// The help's page around the table's rows.
struct THelpPage {
    std::string_view program = {};            // "quorvel-tick"
    std::string_view summary = {};            // what the program does, lines with their ends
    std::string_view optionsHeading = {};     // "Options :"
    std::size_t column = 0;                   // where an option's help starts, counted from the names
    bool alignLongNames = false;              // an own option's long name lines up with "--help" after "-h, "
    std::string_view passThroughHeading = {}; // --help-all: above the pass-through options
    std::size_t passThroughColumn = 0;
    std::string_view moreForAll = {}; // --help-all: after the options, lines with their ends
    std::string_view closing = {};    // last, in both helps
};

// The help (all: --help-all's), UTF-8, ending with a line end.
std::string HelpText(const THelpPage& page, std::span<const TOptionRow> rows, bool all);

// "<program> <version>", with its line end.
std::string VersionLine(std::string_view program, std::string_view version);

// The answer to a question: the help, the help with all, or the version line.
std::string AnswerText(TQuestion question, const THelpPage& page, std::span<const TOptionRow> rows,
                       std::string_view version);

// Writes what was asked to the standard output: 0, or 1 with OutputFailedLine on the
// standard error when it could not be written (a failed write is never a success).
int WriteAnswer(std::string_view program, const std::string& text);
