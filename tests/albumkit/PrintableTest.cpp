// SPDX-License-Identifier: GPL-3.0-or-later
// Text from outside made safe for a terminal: controls and broken UTF-8
// escaped, well-formed UTF-8 kept.
#include "albumkit/Printable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using lf::pack::Printable;

namespace {

// Feeds byte strings to Printable and compares the result with the exact text expected. Each case
// passes through the one parameterized test, with its name both in the failure message and,
// reworked, in the test's own name. Bytes that are not well-formed UTF-8 are expected one by one
// as \x and two hex digits.
struct TCase {
    const char* Name;
    std::string Text, Shown;
};

class PrintableText : public ::testing::TestWithParam<TCase> {};

TEST_P(PrintableText, EscapesWhatATerminalWouldObey)
{
    EXPECT_EQ(Printable(GetParam().Text), GetParam().Shown) << GetParam().Name;
}

// Some literals are split because a hex escape takes every hex digit after it: "\x9b2J" would read
// as \x9b2. The NUL case gives its length, since a plain literal would end at the NUL. A backslash
// is doubled, so typed \x1b stays distinct from an escaped ESC byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintableText,
    ::testing::Values(TCase{"plain", "IMG_0001 (copy).jpg", "IMG_0001 (copy).jpg"},
                      TCase{"clear screen", "\x1b[2J.jpg", "\\x1b[2J.jpg"},
                      TCase{"C escapes", "a\nb\tc\rd\ae\bf\fg\vh", "a\\nb\\tc\\rd\\ae\\bf\\fg\\vh"},
                      TCase{"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
                      TCase{"a backslash cannot fake an escape", "a\\x1b", "a\\\\x1b"},
                      TCase{"UTF-8 of every length", "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x93\xb7",
                            "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x93\xb7"},
                      TCase{"C1 control CSI",
                            "a\xc2\x9b"
                            "2J",
                            "a\\xc2\\x9b2J"},
                      TCase{"no-break space is text",
                            "a\xc2\xa0"
                            "b",
                            "a\xc2\xa0"
                            "b"},
                      TCase{"Latin-1 byte", "caf\xe9.jpg", "caf\\xe9.jpg"},
                      TCase{"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
                      TCase{"overlong three bytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
                      TCase{"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                      TCase{"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
                      TCase{"cut short at the end", "a\xe6\x97", "a\\xe6\\x97"},
                      TCase{"cut short before text", "\xe6\x97z", "\\xe6\\x97z"}),
    [](const ::testing::TestParamInfo<TCase>& param) {
        std::string name = param.param.Name;
        // Test names may hold only letters, digits and underscores, and must be unique, so two
        // cases must differ in more than punctuation. The cast keeps a negative char out of
        // isalnum, where it is undefined.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
