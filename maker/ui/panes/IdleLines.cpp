// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/panes/IdleLines.h"

#include <string_view>

namespace lf {

namespace {

bool Plain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+,:@%=").find(c) != std::string_view::npos;
}

// The album's show, as a command for sh -c.
std::string ShowCommand(const std::string& album) { return "exec " + ShellQuote(album) + " /s"; }

} // namespace

std::string ShellQuote(const std::string& text)
{
    bool plain = !text.empty();
    for (char c : text)
        plain = plain && Plain(c);
    if (plain)
        return text;
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// xss-lock runs its command itself, with no shell between.
std::string XssLockLine(const std::string& album) { return "xss-lock -- " + ShellQuote(album) + " /s &"; }

// xautolock and swayidle hand their commands to sh -c; exec lets their stop
// signal reach the show rather than that shell.
std::string XautolockLine(const std::string& album)
{
    return "xautolock -time 5 -locker " + ShellQuote(ShowCommand(album)) + " &";
}

std::string SwayidleLine(const std::string& album)
{
    return "swayidle -w timeout 300 " + ShellQuote(ShowCommand(album)) + " &";
}

} // namespace lf
