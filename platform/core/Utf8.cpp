// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/Utf8.h"

#include <cstdint>

namespace lf {

// Checks UTF-8 one sequence at a time: the first byte fixes the length and the scan advances by
// it, or stops at 0. Positions past the end read as 0, which is no continuation byte, so E2 82 AC
// gives 3 but a cut E2 82 gives 0.
size_t Utf8Length(std::string_view text, size_t i)
{
    auto byte = [&](size_t k) { return k < text.size() ? uint8_t(text[k]) : uint8_t(0); };
    auto tail = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
    uint8_t b = byte(i), next = byte(i + 1);
    if (b >= 0xC2 && b <= 0xDF)
        return tail(i + 1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        // After E0 a second byte below A0 would be overlong; after ED one above 9F would make a
        // surrogate.
        bool second = b == 0xE0 ? next >= 0xA0 && next <= 0xBF : b == 0xED ? next >= 0x80 && next <= 0x9F : tail(i + 1);
        return second && tail(i + 2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        bool second = b == 0xF0 ? next >= 0x90 && next <= 0xBF : b == 0xF4 ? next >= 0x80 && next <= 0x8F : tail(i + 1);
        return second && tail(i + 2) && tail(i + 3) ? 4 : 0;
    }
    return 0;
}

bool IsValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        if (uint8_t(text[i]) < 0x80) {
            ++i;
            continue;
        }
        size_t length = Utf8Length(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

} // namespace lf
