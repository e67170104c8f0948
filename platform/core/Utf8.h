// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8 as text from outside arrives: file names, option values, caption
// files, album bytes. Nothing here trusts the bytes to be well formed.
#include <cstddef>
#include <string_view>

namespace lf {

// The length of the well-formed UTF-8 sequence of two or more bytes at
// Text[I] (2 to 4 bytes: no overlong forms, no surrogates, nothing past
// U+10FFFF), else 0. ASCII bytes give 0 too: callers treat them apart.
size_t Utf8Length(std::string_view text, size_t i);

// Whether all of Text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

} // namespace lf
