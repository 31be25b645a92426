#pragma once

// The texts both programs print about their command lines, so that the clock and the
// companion tool speak alike: a usage error is one line naming the problem, then
// "essayez --help"; help lists options in one column.

#include <cstddef>
#include <string>
#include <string_view>

// "« text »", the French quotation marks around an argument as given.
std::string Quoted(std::string_view text);

// "<program> : <problem> ; essayez --help", with its line end.
std::string UsageErrorLine(std::string_view program, std::string_view problem);

// "<program> : écriture impossible de la sortie", with its line end: what was asked
// for could not be written (a full disk, a closed pipe).
std::string OutputFailedLine(std::string_view program);

// `text` followed by spaces up to `width` columns (two spaces at least, when it is
// that long already), counting each UTF-8 character as one column.
std::string PadToColumn(std::string text, std::size_t width);
