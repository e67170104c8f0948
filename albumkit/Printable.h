// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text from outside (file names, option values, libraries' messages) made
// safe to print on a terminal: a file named with ESC [ 2 J must not clear
// the screen, nor a newline forge a line of the packer's own.
#include <string>
#include <string_view>

namespace lf::pack {

// Text with control characters (C0, DEL and C1) and bytes that are not
// UTF-8 written as C escapes (\n, \t, \x1b, \xff), and backslashes doubled
// so that an escape cannot be faked; well-formed UTF-8 stays as it is.
std::string Printable(std::string_view text);

} // namespace lf::pack
