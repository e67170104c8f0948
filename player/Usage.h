// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What --help and --version print.
#include <string>

namespace lf {

// The modes and options, one a line, for standard output.
std::string UsageText();
// "lumenfold VERSION", the project's version.
std::string VersionText();

} // namespace lf
