#pragma once

// Text that came from outside (a line of the settings file, a file name) shown to
// the observer inside a message: every character visible, and never more than a
// message can hold.

#include <cstddef>
#include <string>
#include <string_view>

// How many characters of a quoted text a message shows before "…".
inline constexpr std::size_t kQuotedCharacters = 60;

// The UTF-8 text with each control character replaced by its visible picture from
// the Control Pictures block: code 0..31 by U+2400 + code (character 26 shows as ␚,
// a line feed as ␊), DEL by U+2421 (␡); a C1 control (U+0080..U+009F) and a byte
// that is not UTF-8 show as U+FFFD (�). Nothing of the text can then reach a terminal
// as a command or split a one-line message. At most `maxCharacters` characters are
// kept; a longer text is cut there and ends with "…".
std::string VisibleText(std::string_view text, std::size_t maxCharacters = std::string_view::npos);
