#include "ErrorReportText.h"

#include <algorithm>

std::string ErrorReportText(std::string_view message)
{
    const std::size_t lineEnd = std::min(message.find('\n'), message.size());
    std::string text(message.substr(0, lineEnd));
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    text += message.substr(lineEnd);
    return text;
}
