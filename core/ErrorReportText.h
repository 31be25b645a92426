#pragma once

// The text of an error report, as both the window's error box and the companion
// tool show it.

#include <string>
#include <string_view>

// The message, with a full stop added when its last character sorts after "."
// (compared as unsigned bytes: a final UTF-8 letter sorts after it too). In a message
// of several lines the rule applies to the first, the message itself; the lines after
// it say where the error lies ("Fichier : ..., ligne 5") and stay as they are.
std::string ErrorReportText(std::string_view message);
