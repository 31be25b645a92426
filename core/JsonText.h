#pragma once

// A text as a JSON string, for the tool's --json and the page's events: quotation
// marks around it, `"` and `\` escaped, a control character as \u00XX, and every
// other byte as it is (the programs' texts are UTF-8, which JSON carries unchanged).

#include <string>
#include <string_view>

std::string JsonString(std::string_view text);
