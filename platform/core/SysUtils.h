// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Errors and small system services the rest of the program relies on:
// the exception classes with their message texts, the program's own file,
// the temporary directory and the platform's integer syntax.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lf {

// Every error the platform raises; what() is the text an error box shows.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A stream error keeps the platform's text in what() and carries the
// system's error number behind it (errno) beside it: 0 when there is none,
// as for a file that ends early.
class EStreamError : public Exception {
public:
    explicit EStreamError(const std::string& text, int error = 0) : Exception(text), FError(error) {}
    int Error() const { return FError; }
    // The system's reason ("No space left on device"); empty without one.
    std::string Reason() const;
    // what(), then ": " and the reason when there is one.
    std::string TextWithReason() const;

private:
    int FError;
};
class EReadError : public EStreamError {
public:
    explicit EReadError(int error = 0);
    // "Stream read error: Where": which file, which block and what went
    // wrong, for the reader that knows them; Where() gives them back.
    EReadError(int error, const std::string& where);
    const std::string& Where() const { return FWhere; }

private:
    std::string FWhere;
};
class EWriteError : public EStreamError {
public:
    explicit EWriteError(int error = 0);
};
class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const std::string& path, int error = 0);
};
class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const std::string& path, int error = 0);
};
class EConvertError : public Exception {
public:
    explicit EConvertError(std::string_view text);
};

// The text to show for Error: a stream error's with the system's reason
// (TextWithReason), any other's what().
std::string ErrorText(const std::exception& error);

// Full path of the running executable (what the system reports for the
// program itself, not argv[0], so a packed album is found however started).
std::string ExeName();

// $TMPDIR or /tmp, always with one trailing '/'.
std::string GetTempDir();

// True when anything (file, directory, dangling link) exists at Path.
bool PathExists(const std::string& path);

// The platform's integer syntax: optional leading blanks, optional sign,
// decimal digits, or hexadecimal after "$" or "0x"/"0X". The whole text must
// convert. Decimal must fit in 32 signed bits; hexadecimal may use all 32 bits
// and wraps into the signed range ($FFFFFFFF is -1).
std::optional<int32_t> TryStrToInt(std::string_view text);
// As TryStrToInt, raising EConvertError("'%s' is not a valid integer value").
int32_t StrToInt(std::string_view text);

} // namespace lf
