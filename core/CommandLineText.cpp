#include "CommandLineText.h"

#include <algorithm>

std::string Quoted(std::string_view text)
{
    return "« " + std::string(text) + " »";
}

std::string UsageErrorLine(std::string_view program, std::string_view problem)
{
    return std::string(program) + " : " + std::string(problem) + " ; essayez --help\n";
}

std::string OutputFailedLine(std::string_view program)
{
    return std::string(program) + " : écriture impossible de la sortie\n";
}

std::string PadToColumn(std::string text, std::size_t width)
{
    // A UTF-8 character is one leading byte and continuation bytes 10xxxxxx.
    const auto columns = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    text.append(columns < width ? width - columns : 2, ' ');
    return text;
}
