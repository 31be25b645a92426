#pragma once

// The text of an error report, as both the window's error box and the companion
// tool show it.

#include <string>
#include <string_view>

// The message, with a full stop added when its last character sorts after "."
// (compared as unsigned bytes: a final UTF-8 letter sorts after it too).
std::string ErrorReportText(std::string_view message);
