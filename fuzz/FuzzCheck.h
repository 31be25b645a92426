#pragma once

// Property checks of the fuzz targets. A violated property aborts at once, so that
// the fuzzer stops and keeps the input that broke it; the message names the property
// and shows the input with its unprintable bytes escaped.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// The bytes as a C string literal would write them: "12\r\n\x1a".
inline std::string Printable(std::string_view bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        }
    }
    return out;
}

// An error message as what() can carry it: a C string, so a NUL byte of the text ends
// it there (as it ends the text of the report box).
inline std::string_view AsCString(std::string_view message)
{
    return message.substr(0, message.find('\0'));
}

[[noreturn]] inline void PropertyViolated(std::string_view property, std::string_view input)
{
    // Long inputs are cut: the fuzzer keeps the whole input in its artefact file.
    constexpr std::size_t kShown = 300;
    const std::string shown = Printable(input.substr(0, kShown)) + (input.size() > kShown ? "..." : "");
    std::fprintf(stderr, "\nPROPERTY VIOLATED: %.*s\n  input (%zu bytes): \"%s\"\n", static_cast<int>(property.size()),
                 property.data(), input.size(), shown.c_str());
    std::abort();
}

inline void Require(bool holds, std::string_view property, std::string_view input)
{
    if (!holds)
        PropertyViolated(property, input);
}
