// Fuzz target: the integer texts, over arbitrary bytes. Every text the observer types,
// every settings line and every piece of a clock text goes through ParseIntLoose, so
// no byte sequence may crash it, and the strict parse and the decimal text must agree
// with it on every input.

#include "FuzzCheck.h"
#include "IntegerText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

std::string NotAnIntegerMessage(std::string_view text)
{
    return "'" + std::string(text) + "' n'est pas une valeur enti\xC3\xA8re correcte";
}

// Digits without leading zero ("0" alone for zero), a minus sign before negative
// values and nothing else.
bool IsPlainDecimal(std::string_view text, bool negative)
{
    if (negative) {
        if (text.empty() || text.front() != '-')
            return false;
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 10 || (text.front() == '0' && (text.size() > 1 || negative)))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void CheckDecimalText(std::int32_t value, std::string_view input)
{
    const std::string decimal = DecimalText(value);
    Require(IsPlainDecimal(decimal, value < 0), "DecimalText gives plain decimal digits", input);
    const TParseResult back = ParseIntLoose(decimal);
    Require(back.ok() && back.value == value, "DecimalText of a value parses back to the same value", input);
}

void CheckAccepted(std::string_view text, const TParseResult& loose)
{
    std::int32_t strict = 0;
    try {
        strict = ParseIntStrict(text);
    } catch (const EConvertError&) {
        PropertyViolated("ParseIntStrict raises only when ParseIntLoose fails", text);
    }
    Require(strict == loose.value, "ParseIntStrict returns the value ParseIntLoose reads", text);
    CheckDecimalText(loose.value, text);
}

void CheckRejected(std::string_view text, const TParseResult& loose)
{
    const auto position = static_cast<std::int64_t>(loose.errorPosition);
    const auto onePastTheEnd = static_cast<std::int64_t>(text.size()) + 1;
    Require(position >= 1 && position <= onePastTheEnd, "the error position lies between 1 and one past the end", text);
    try {
        ParseIntStrict(text);
    } catch (const EConvertError& e) {
        Require(e.what() == AsCString(NotAnIntegerMessage(text)), "ParseIntStrict's message holds the whole text",
                text);
        return;
    }
    PropertyViolated("ParseIntStrict raises when ParseIntLoose fails", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TParseResult loose = ParseIntLoose(text);
    if (loose.ok())
        CheckAccepted(text, loose);
    else
        CheckRejected(text, loose);

    // The first four bytes also stand for any 32-bit value, so that DecimalText is
    // tried over the whole range and not only on values a text happened to parse to.
    if (size >= sizeof(std::int32_t)) {
        std::int32_t value = 0;
        std::memcpy(&value, data, sizeof value);
        CheckDecimalText(value, text);
    }
    return 0;
}
