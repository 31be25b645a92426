#pragma once

// Conversions between 32-bit integers and text shared by the clock texts, the
// longitude edits and the settings file.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Raised by ParseIntStrict; the message is shown to the observer as it stands.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TParseResult {
    std::int32_t value = 0;         // what was read, also after a failure (partial value)
    std::int32_t errorPosition = 0; // 0 on success, else the 1-based position where it stopped
    bool ok() const { return errorPosition == 0; }
};

// Lenient parse: optional leading spaces (code 32 only), then a sign and decimal
// digits, or a hexadecimal prefix ("$", "x", "X", "0x", "0X") and hexadecimal digits,
// up to the end of the text. Never throws; on failure the value is what had been
// accumulated when the parse stopped (without the sign), or the wrapped 32-bit
// pattern when only the final range check failed.
TParseResult ParseIntLoose(std::string_view text);

// The same syntax; throws EConvertError "'<text>' n'est pas une valeur entière correcte".
std::int32_t ParseIntStrict(std::string_view text);

// That message, with `shownText` between the quotes: the text itself, or what a
// caller can show of it (see VisibleText.h).
std::string ConversionErrorMessage(std::string_view shownText);

// Plain decimal digits, "-" before negative values, never padded or grouped.
std::string DecimalText(std::int32_t value);
