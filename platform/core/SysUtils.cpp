// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/SysUtils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lf {

// Builds the exception texts, answers small questions about paths and the environment, and parses
// integers. The stream exceptions hand their text and an errno value to EStreamError, and
// ErrorText later joins the two for display; other exceptions show what() alone. StrToInt wraps
// TryStrToInt and turns an empty result into EConvertError.
std::string EStreamError::Reason() const { return FError ? std::string(std::strerror(FError)) : std::string(); }

std::string EStreamError::TextWithReason() const
{
    std::string reason = Reason();
    return reason.empty() ? std::string(what()) : what() + (": " + reason);
}

EReadError::EReadError(int error) : EStreamError("Stream read error", error) {}
EReadError::EReadError(int error, const std::string& where)
    : EStreamError(where.empty() ? "Stream read error" : "Stream read error: " + where, error), FWhere(where)
{}
EWriteError::EWriteError(int error) : EStreamError("Stream write error", error) {}
EFOpenError::EFOpenError(const std::string& path, int error) : EStreamError("Cannot open file " + path, error) {}
EFCreateError::EFCreateError(const std::string& path, int error) : EStreamError("Cannot create file " + path, error) {}
EConvertError::EConvertError(std::string_view text)
    : Exception("'" + std::string(text) + "' is not a valid integer value")
{}

std::string ErrorText(const std::exception& error)
{
    if (auto* stream = dynamic_cast<const EStreamError*>(&error))
        return stream->TextWithReason();
    return error.what();
}

std::string ExeName()
{
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        // readlink adds no terminator and cuts a long path silently, so a completely filled buffer
        // may hold a cut path; it is doubled and read again.
        if (static_cast<size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

std::string GetTempDir()
{
    const char* env = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, which also keeps dir.back() below valid.
    std::string dir = (env && *env) ? env : "/tmp";
    if (dir.back() != '/')
        dir += '/';
    return dir;
}

bool PathExists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::optional<int32_t> TryStrToInt(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';

    bool hex = false;
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A lone sign, "$" or "0x" has no digits and is refused, as is empty text.
    if (i == s.size())
        return std::nullopt;

    uint64_t value = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
        // Checking after each digit keeps value far from 64-bit overflow however long the text is.
        // Decimal lets 2147483648 through here for the sake of -2147483648; without the minus sign
        // it is refused after the loop.
        if (value > (hex ? 0xFFFFFFFFull : 0x80000000ull))
            return std::nullopt;
    }
    if (!hex && !negative && value > 0x7FFFFFFFull)
        return std::nullopt;
    uint32_t bits = static_cast<uint32_t>(value);
    // Unsigned negation wraps without overflow: -2147483648 keeps the bits 0x80000000, and
    // -$FFFFFFFF gives 1.
    if (negative)
        bits = 0u - bits;
    return static_cast<int32_t>(bits);
}

int32_t StrToInt(std::string_view text)
{
    if (auto v = TryStrToInt(text))
        return *v;
    throw EConvertError(text);
}

} // namespace lf
