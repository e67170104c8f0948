// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/Printable.h"

#include "platform/core/Utf8.h"

#include <cstdint>
#include <cstdio>

namespace lf::pack {

namespace {

// Rewrites text so that what should not reach the output raw appears as a backslash escape.
// Printable takes one unit per turn: a printable ASCII byte, a whole sequence measured by
// Utf8Length, or one or two bytes to escape. Each branch moves the index forward, so the loop ends
// on malformed input too.
void AppendHex(std::string& out, uint8_t b)
{
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02x", b);
    out += escape;
}

} // namespace

std::string Printable(std::string_view text)
{
    std::string out;
    // Only a first guess: a byte written in hex takes four characters.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint8_t b = uint8_t(text[i]);
        if (b >= 0x20 && b < 0x7F) {
            // Doubled so that a backslash followed by n in the input stays distinct from an
            // escaped newline.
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
        // A two-byte control is escaped whole: C2 9B becomes \xc2\x9b. Otherwise just one byte is
        // consumed, so a valid character right after a stray byte is still recognised.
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
