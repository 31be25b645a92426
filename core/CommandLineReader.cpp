#include "CommandLineReader.h"

#include "VisibleText.h"

#include <algorithm>
#include <iostream>

namespace {

constexpr int kOutputFailed = 1;

bool StartsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

bool IsPassThrough(const TOptionRow& row)
{
    return row.kind == TOptionKind::PassThrough || row.kind == TOptionKind::PassThroughOrEquals
           || row.kind == TOptionKind::PassThroughEqualsOnly;
}

bool IsSwitch(const TOptionRow& row)
{
    return row.valueName.empty();
}

std::string Dashed(const TOptionRow& row)
{
    return "--" + std::string(row.name);
}

// Length of the UTF-8 character that starts `text`, 0 when it does not start with
// one (a stray continuation byte, a cut or over-long sequence, a surrogate).
std::size_t Utf8CharacterLength(std::string_view text)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80; // the bounds of the second byte: no over-long form, no surrogate
    unsigned char high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

std::string Hex2(unsigned value)
{
    constexpr char kDigits[] = "0123456789abcdef";
    return {kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
}

// The row an argument names exactly: "--name" of an own option or a question, or "-x"
// of a short name.
const TOptionRow* ExactRow(std::span<const TOptionRow> rows, std::string_view argument)
{
    for (const TOptionRow& row : rows) {
        if (IsPassThrough(row))
            continue;
        if (argument == Dashed(row))
            return &row;
        if (row.shortName != '\0' && argument.size() == 2 && argument[0] == '-' && argument[1] == row.shortName)
            return &row;
    }
    return nullptr;
}

// The own option or question "--name=..." names.
const TOptionRow* RowOfName(std::span<const TOptionRow> rows, std::string_view name)
{
    for (const TOptionRow& row : rows)
        if (!IsPassThrough(row) && row.name == name)
            return &row;
    return nullptr;
}

// A pass-through option as the library reads it: "-name", "--name", "-name=VALUE".
struct TPassThroughMatch {
    const TOptionRow* row = nullptr;
    bool formTaken = false;     // the form is one the library reads
    bool valueAttached = false; // the value came after "="
};

TPassThroughMatch MatchPassThrough(std::span<const TOptionRow> rows, std::string_view argument)
{
    std::string_view word = argument.substr(StartsWith(argument, "--") ? 2 : 1);
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    for (const TOptionRow& row : rows) {
        if (!IsPassThrough(row) || row.name != name)
            continue;
        if (equals == std::string_view::npos)
            return {&row, row.kind != TOptionKind::PassThroughEqualsOnly, false};
        return {&row, row.kind != TOptionKind::PassThrough, true};
    }
    return {};
}

// The problem with the arguments, empty when there is none; fills `read` as it goes.
std::string Read(std::span<const TOptionRow> rows, const std::vector<std::string>& arguments, TCommandLineRead& read)
{
    std::vector<const TOptionRow*> given;
    const auto givenTwice = [&given](const TOptionRow& row) {
        if (std::find(given.begin(), given.end(), &row) != given.end())
            return true;
        given.push_back(&row);
        return false;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded)
            return "argument inattendu " + Quoted(argument);
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument.size() < 2 || argument[0] != '-')
            return "argument inattendu " + Quoted(argument);
        if (const TOptionRow* row = ExactRow(rows, argument)) {
            if (givenTwice(*row))
                return "option donnée deux fois : " + Quoted(Dashed(*row));
            if (row->kind == TOptionKind::Question) {
                if (!read.question)
                    read.question = row->question;
                continue;
            }
            std::string value;
            if (!IsSwitch(*row)) {
                if (i + 1 == arguments.size())
                    return "l'option " + Quoted(argument) + " attend une valeur (" + std::string(row->valueName) + ")";
                value = arguments[++i];
            }
            std::string problem = row->take ? row->take(value) : std::string();
            if (!problem.empty())
                return problem;
            continue;
        }
        if (const TPassThroughMatch pass = MatchPassThrough(rows, argument); pass.row != nullptr) {
            // A form the library does not read is no option of its.
            if (!pass.formTaken)
                return "option inconnue " + Quoted(argument);
            std::string value;
            if (pass.valueAttached) {
                value = argument.substr(argument.find('=') + 1);
            } else if (!IsSwitch(*pass.row)) {
                if (i + 1 == arguments.size())
                    return "l'option " + Quoted(argument) + " attend une valeur (" + std::string(pass.row->valueName)
                           + ")";
                value = arguments[++i];
            }
            std::string problem = pass.row->take ? pass.row->take(value) : std::string();
            if (!problem.empty())
                return problem;
            continue;
        }
        const std::size_t equals = argument.find('=');
        if (!StartsWith(argument, "--"))
            return "option inconnue " + Quoted(argument);
        const TOptionRow* row =
            equals == std::string::npos ? nullptr : RowOfName(rows, std::string_view(argument).substr(2, equals - 2));
        if (row == nullptr)
            return "option inconnue " + Quoted(std::string_view(argument).substr(0, equals));
        // "--name=value": a switch or a question takes none.
        if (IsSwitch(*row))
            return "l'option " + Quoted(Dashed(*row)) + " ne prend pas de valeur";
        if (givenTwice(*row))
            return "option donnée deux fois : " + Quoted(Dashed(*row));
        std::string problem = row->take ? row->take(argument.substr(equals + 1)) : std::string();
        if (!problem.empty())
            return problem;
    }
    return {};
}

// The columns a UTF-8 text takes: a character is one leading byte and continuation
// bytes 10xxxxxx.
std::size_t Columns(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// `text` followed by spaces up to `width` columns (two spaces at least, when it is
// that long already), counting each UTF-8 character as one column.
std::string PadToColumn(std::string text, std::size_t width)
{
    const std::size_t columns = Columns(text);
    text.append(columns < width ? width - columns : 2, ' ');
    return text;
}

// A terminal's 80 columns, the last one left free: a line that fills the 80th column
// leaves some terminals' cursor on the next line.
constexpr std::size_t kHelpWidth = 79;

// The help's words, as they may be carried to the next line: French sets a space
// before ":", ";", "?", "!" and "»", and after "«", and the sign stays with its word.
std::vector<std::string> HelpWords(std::string_view help)
{
    std::vector<std::string> words;
    bool glueNext = false;
    while (!help.empty()) {
        const std::size_t end = help.find(' ');
        const std::string word(help.substr(0, end));
        help.remove_prefix(end == std::string_view::npos ? help.size() : end + 1);
        if (word.empty())
            continue;
        const bool gluedToPrevious = word == ":" || word == ";" || word == "?" || word == "!" || word == "»";
        if (!words.empty() && (glueNext || gluedToPrevious))
            words.back() += " " + word;
        else
            words.push_back(word);
        glueNext = word == "«";
    }
    return words;
}

// One option of the help: its names, then its help from `column` on, the words that
// do not fit carried to lines indented as far.
std::string HelpEntry(const std::string& names, std::string_view help, std::size_t column)
{
    std::string line = "  " + PadToColumn(names, column);
    const std::size_t indent = Columns(line);
    std::string text;
    bool lineHasWord = false;
    for (const std::string& word : HelpWords(help)) {
        if (lineHasWord && Columns(line) + 1 + Columns(word) > kHelpWidth) {
            text += line + "\n";
            line.assign(indent, ' ');
            lineHasWord = false;
        }
        if (lineHasWord)
            line += ' ';
        line += word;
        lineHasWord = true;
    }
    return text + line + "\n";
}

// The names of a row as the help shows them.
std::string HelpNames(const THelpPage& page, const TOptionRow& row)
{
    if (IsPassThrough(row)) {
        std::string names = "-" + std::string(row.name);
        if (!IsSwitch(row))
            names += (row.kind == TOptionKind::PassThroughEqualsOnly ? "=" : " ") + std::string(row.valueName);
        return names;
    }
    std::string names;
    if (row.shortName != '\0')
        names = std::string{'-', row.shortName} + ", ";
    else if (row.kind == TOptionKind::Question || page.alignLongNames)
        names = "    ";
    names += Dashed(row);
    if (!IsSwitch(row))
        names += "=" + std::string(row.valueName);
    return names;
}

} // namespace

TOptionRow QuestionRow(TQuestion question, std::string_view helpAllAdds)
{
    switch (question) {
    case TQuestion::Help:
        return {"help", {}, "affiche cette aide et s'arrête", {}, TOptionKind::Question, 'h', question};
    case TQuestion::HelpAll:
        return {"help-all", {}, helpAllAdds, {}, TOptionKind::Question, '\0', question};
    case TQuestion::Version:
        break;
    }
    return {"version", {}, "affiche la version et s'arrête", {}, TOptionKind::Question, '\0', TQuestion::Version};
}

TCommandLineRead ReadCommandLine(std::span<const TOptionRow> rows, const std::vector<std::string>& arguments)
{
    TCommandLineRead read;
    read.problem = Read(rows, arguments, read);
    if (!read.problem.empty())
        read.question.reset();
    return read;
}

std::string InvalidValueProblem(std::string_view label, std::string_view value, std::string_view expected)
{
    return std::string(label) + " invalide " + Quoted(value) + " (attendu " + std::string(expected) + ")";
}

std::string Quoted(std::string_view text)
{
    std::string shown = "« ";
    for (std::size_t characters = 0; !text.empty(); ++characters) {
        if (characters == kQuotedCharacters) {
            shown += "…";
            break;
        }
        const auto byte = static_cast<unsigned char>(text.front());
        const std::size_t length = Utf8CharacterLength(text);
        std::size_t taken = length == 0 ? 1 : length;
        if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (byte == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7F || length == 0) {
            shown += "\\x" + Hex2(byte);
        } else if (byte == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) {
            // U+0080 .. U+009F, the C1 controls, which some terminals obey (U+009B opens
            // a command as ESC [ does).
            shown += "\\u00" + Hex2(static_cast<unsigned char>(text[1]));
        } else {
            shown.append(text.substr(0, length));
        }
        text.remove_prefix(taken);
    }
    return shown + " »";
}

std::string UsageErrorLine(std::string_view program, std::string_view problem)
{
    return std::string(program) + " : " + std::string(problem) + " ; essayez --help\n";
}

std::string OutputFailedLine(std::string_view program)
{
    return std::string(program) + " : impossible d'écrire sur la sortie standard\n";
}

std::string HelpText(const THelpPage& page, std::span<const TOptionRow> rows, bool all)
{
    std::string text = "Utilisation : " + std::string(page.program) + " [OPTION]...\n" + std::string(page.summary)
                       + "\n" + std::string(page.optionsHeading) + "\n";
    for (const TOptionRow& row : rows)
        if (!IsPassThrough(row))
            text += HelpEntry(HelpNames(page, row), row.help, page.column);
    if (all) {
        if (std::any_of(rows.begin(), rows.end(), IsPassThrough)) {
            text += "\n" + std::string(page.passThroughHeading) + "\n";
            for (const TOptionRow& row : rows)
                if (IsPassThrough(row))
                    text += HelpEntry(HelpNames(page, row), row.help, page.passThroughColumn);
        }
        text += page.moreForAll;
    }
    return text + std::string(page.closing);
}

std::string VersionLine(std::string_view program, std::string_view version)
{
    return std::string(program) + " " + std::string(version) + "\n";
}

std::string AnswerText(TQuestion question, const THelpPage& page, std::span<const TOptionRow> rows,
                       std::string_view version)
{
    switch (question) {
    case TQuestion::Help:
        return HelpText(page, rows, false);
    case TQuestion::HelpAll:
        return HelpText(page, rows, true);
    case TQuestion::Version:
        break;
    }
    return VersionLine(page.program, version);
}

int WriteAnswer(std::string_view program, const std::string& text)
{
    std::cout << text << std::flush;
    if (!std::cout) {
        std::cerr << OutputFailedLine(program);
        return kOutputFailed;
    }
    return 0;
}
