#include "IntegerText.h"

namespace {

constexpr std::uint32_t kDecimalLimit = 214748364u;      // above this, one more digit overflows
constexpr std::uint32_t kHexadecimalLimit = 0x0FFFFFFFu; // seven hexadecimal F's

int DecimalDigit(char c)
{
    return (c >= '0' && c <= '9') ? c - '0' : -1;
}

int HexadecimalDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

TParseResult Failure(std::uint32_t accumulated, std::size_t index)
{
    return {static_cast<std::int32_t>(accumulated), static_cast<std::int32_t>(index + 1)};
}

} // namespace

TParseResult ParseIntLoose(std::string_view text)
{
    const std::size_t n = text.size();
    if (n == 0)
        return {0, 1};

    std::size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;

    bool negative = false;
    bool hexadecimal = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    } else if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hexadecimal = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hexadecimal = true;
        i += 2;
    }

    // A sign or prefix (or nothing but spaces) must be followed by a digit: stopping at
    // the end of the text reports a position beyond it.
    if (i >= n)
        return Failure(0, n);

    std::uint32_t value = 0;
    const int base = hexadecimal ? 16 : 10;
    const std::uint32_t limit = hexadecimal ? kHexadecimalLimit : kDecimalLimit;
    const std::size_t firstDigit = i;
    for (; i < n; ++i) {
        const int digit = hexadecimal ? HexadecimalDigit(text[i]) : DecimalDigit(text[i]);
        if (digit < 0 || value > limit)
            return Failure(value, i);
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    if (i == firstDigit)
        return Failure(0, n);

    if (hexadecimal)
        return {static_cast<std::int32_t>(value), 0}; // eight F's read as signed give -1

    // Final range check: the failed value keeps the wrapped pattern, negated when a
    // minus sign was read (2147483648 gives -2147483648; -2147483649 gives 2147483647).
    if (negative) {
        const std::int32_t negated = static_cast<std::int32_t>(0u - value);
        return {negated, value > 2147483648u ? static_cast<std::int32_t>(n + 1) : 0};
    }
    return {static_cast<std::int32_t>(value), value > 2147483647u ? static_cast<std::int32_t>(n + 1) : 0};
}

std::int32_t ParseIntStrict(std::string_view text)
{
    const TParseResult result = ParseIntLoose(text);
    if (!result.ok())
        throw EConvertError(ConversionErrorMessage(text));
    return result.value;
}

std::string ConversionErrorMessage(std::string_view shownText)
{
    return "'" + std::string(shownText) + "' n'est pas une valeur enti\xC3\xA8re correcte";
}

std::string DecimalText(std::int32_t value)
{
    // Work on the magnitude as unsigned: -2147483648 has no positive counterpart.
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    char digits[12];
    char* end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = '-';
    return std::string(p, end);
}
