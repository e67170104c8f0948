#pragma once
// Private-profile (INI) files, read and written one key at a time.
//
// A file is lines: "[Section]" starts a section, "Key=Value" is a key in the
// section above it, anything else (comments, blank lines) is kept untouched.
// Section and key names are trimmed of blanks and compared without regard to
// ASCII case; the first match wins. A write replaces only the line of its key
// (or adds one line, or a section and its line) and leaves every other byte
// of the file as it was. It builds the whole new file next to the old one and
// renames it over, so a program that dies mid-write leaves the old file.
#include <cstdint>
#include <string>

namespace lf {

// Windows directory stand-in: $XDG_CONFIG_HOME, or $HOME/.config when that
// is unset or empty, always with one '/' appended (even after a trailing one).
std::string GetWindowsDir();

// The value of Key in Section, trimmed of blanks and of one pair of matching
// quotes; Default when the file, the section or the key is missing or the
// file cannot be read.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& fileName);

// Sets Key in Section to Value, creating the directory, the file and the
// section as needed. False when the file could not be written; the old file
// is then unchanged.
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& fileName);

// An INI file object over the two functions above. Opening touches nothing
// on disk; every write goes to the file at once.
class TIniFile {
public:
    explicit TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) const;
    // "0x"/"0X" and more than two characters: the rest in hexadecimal;
    // otherwise the platform's integer syntax (TryStrToInt). Anything that
    // does not convert as a whole gives Default.
    int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t defaultValue) const;
    // An integer with default 1 for true, 0 for false; true when not 0.
    bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;

    // Each raises Exception("Unable to write to <file name>") when refused.
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
    void WriteBool(const std::string& section, const std::string& ident, bool value);

private:
    std::string FFileName;
};

} // namespace lf
