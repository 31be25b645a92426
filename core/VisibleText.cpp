#include "VisibleText.h"

#include <cstdint>

namespace {

constexpr std::uint32_t kControlPictures = 0x2400; // U+2400 SYMBOL FOR NULL
constexpr std::uint32_t kDeletePicture = 0x2421;   // U+2421 SYMBOL FOR DELETE
constexpr std::uint32_t kReplacement = 0xFFFD;     // U+FFFD REPLACEMENT CHARACTER
constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026 …

void AppendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character that starts at text[i] and its length in bytes; U+FFFD and one byte
// for anything that is not well-formed UTF-8 (overlong forms, surrogates, a cut
// sequence), so that every byte is accounted for.
std::uint32_t DecodeAt(std::string_view text, std::size_t i, std::size_t& length)
{
    const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    length = 1;
    if (lead < 0x80)
        return lead;
    std::size_t count = 0;
    std::uint32_t c = 0;
    std::uint32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        count = 1, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 2, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 3, c = lead & 0x07, least = 0x10000;
    } else {
        return kReplacement;
    }
    if (i + count >= text.size())
        return kReplacement;
    for (std::size_t k = 1; k <= count; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return kReplacement;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return kReplacement;
    length = count + 1;
    return c;
}

std::uint32_t Visible(std::uint32_t c)
{
    if (c < 0x20)
        return kControlPictures + c;
    if (c == 0x7F)
        return kDeletePicture;
    if (c >= 0x80 && c <= 0x9F)
        return kReplacement;
    return c;
}

} // namespace

std::string VisibleText(std::string_view text, std::size_t maxCharacters)
{
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (characters == maxCharacters) {
            out += kEllipsis;
            break;
        }
        std::size_t length = 1;
        const std::uint32_t c = DecodeAt(text, i, length);
        AppendUtf8(out, Visible(c));
        i += length;
        ++characters;
    }
    return out;
}
