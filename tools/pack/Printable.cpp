/*
 * Turns arbitrary bytes, such as file names and error texts, into text with no control bytes left
 * in it. Printable walks the input once: printable ASCII is copied, with the backslash doubled,
 * well-formed UTF-8 goes through whole, and the rest becomes C-style escapes. Utf8Length decides
 * what counts as well-formed, and AppendHex writes the bytes that have no short escape.
 */
#include "tools/pack/Printable.h"

#include <cstdint>
#include <cstdio>

namespace lf::pack {

namespace {

// The length of the well-formed UTF-8 sequence at Text[I] (2 to 4 bytes:
// no overlong forms, no surrogates, nothing past U+10FFFF), else 0.
size_t Utf8Length(std::string_view text, size_t i)
{
    // Past the end this gives 0, which is no continuation byte, so a sequence cut off by the end
    // fails without reading outside the text.
    auto byte = [&](size_t k) { return k < text.size() ? uint8_t(text[k]) : uint8_t(0); };
    auto tail = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
    uint8_t b = byte(i), next = byte(i + 1);
    if (b >= 0xC2 && b <= 0xDF)
        return tail(i + 1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        // ED A0 80 would be the surrogate U+D800 and gives 0.
        bool second = b == 0xE0 ? next >= 0xA0 && next <= 0xBF : b == 0xED ? next >= 0x80 && next <= 0x9F : tail(i + 1);
        return second && tail(i + 2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        bool second = b == 0xF0 ? next >= 0x90 && next <= 0xBF : b == 0xF4 ? next >= 0x80 && next <= 0x8F : tail(i + 1);
        return second && tail(i + 2) && tail(i + 3) ? 4 : 0;
    }
    return 0;
}

void AppendHex(std::string& out, uint8_t b)
{
    // Room for the backslash, the x, two digits and the terminator.
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02x", b);
    out += escape;
}

} // namespace

std::string Printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint8_t b = uint8_t(text[i]);
        if (b >= 0x20 && b < 0x7F) {
            // Doubled so that a typed backslash and n differ from an escaped newline.
            if (b == '\\')
                out += '\\';
            out += char(b);
            ++i;
            continue;
        }
        size_t length = Utf8Length(text, i);
        // U+0080 to U+009F (C2 80 to C2 9F) are controls too: some terminals
        // take U+009B as the start of a command.
        bool control = length == 2 && b == 0xC2 && uint8_t(text[i + 1]) <= 0x9F;
        if (length > 0 && !control) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        // A malformed byte is escaped alone, and the next gets a fresh try: C3 41 becomes \xc3A.
        size_t count = control ? 2 : 1;
        for (size_t k = i; k < i + count; ++k) {
            switch (text[k]) {
            case '\a':
                out += "\\a";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\v':
                out += "\\v";
                break;
            default:
                AppendHex(out, uint8_t(text[k]));
            }
        }
        i += count;
    }
    return out;
}

} // namespace lf::pack
