// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Private-profile (INI) files, read and written one key at a time.
//
// A file is lines, each ended by a line feed: "[Section]" (with its closing
// bracket) starts a section, "Key=Value" is a key in the section above it,
// anything else (comments, blank lines) is kept untouched. Section and key
// names and values are trimmed of blanks (spaces, tabs and carriage
// returns) and names compared without regard to ASCII case; the first match
// wins. A write replaces only the line of its key
// (or adds one line, or a section and its line) and leaves every other byte
// of the file as it was.
//
// Every write replaces the file whole (written aside, synced, renamed over:
// a settings file must survive a crash or a power cut whole), under an
// exclusive lock on "<file>.lock" beside it, held from reading the old text
// to the rename: two writers never lose each other's keys. A link at the
// path is followed (to a target yet to be made too, when its folder exists),
// and the link stays. A file that its owner made read-only is not replaced.
#include <cstdint>
#include <string>
#include <vector>

namespace lf {

// The configuration folder, standing in for the system folder where the
// settings file lived on the platform this program was first written for
// (hence the name): $XDG_CONFIG_HOME, else <home>/.config when that is unset
// or empty, where home is $HOME or, when that is unset or empty, the user's
// home in the password database. Always with one '/' appended (even after a
// trailing one).
std::string GetWindowsDir();

struct TIniEntry {
    std::string Section, Key, Value;
};

// The value of Key in Section, trimmed of blanks and of one pair of matching
// quotes; Default when the file, the section or the key is missing or the
// file cannot be read.
std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                                    const std::string& fileName);

// Sets Key in Section to Value, creating the directory, the file and the
// section as needed. False (errno says why; EACCES for a read-only file)
// when the file could not be written; the old file is then unchanged.
bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& fileName);

// Sets every entry, in order, in one replacement of the file: a reader sees
// all of them or none. Returns the empty text, or why nothing was written
// (the system's reason, or "read-only").
std::string WritePrivateProfileStrings(const std::vector<TIniEntry>& entries, const std::string& fileName);

// How integers and booleans are written: signed decimal; "1" or "0".
std::string IniInteger(int32_t value);
std::string IniBool(bool value);

// An INI file object over the two functions above. Opening touches nothing
// on disk; every write goes to the file at once.
class TIniFile {
public:
    explicit TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

    std::string ReadString(const std::string& section, const std::string& ident, const std::string& defaultValue) const;
    // "0x"/"0X" and more than two characters: the rest in hexadecimal;
    // otherwise the platform's integer syntax (TryStrToInt). Anything that
    // does not convert as a whole gives Default.
    int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t defaultValue) const;
    // An integer with default 1 for true, 0 for false; true when not 0.
    bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;

    // Each raises Exception("Unable to write to <file name>: <reason>")
    // when refused; the file is then unchanged.
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
    void WriteBool(const std::string& section, const std::string& ident, bool value);
    // All entries in one replacement of the file, or none of them.
    void WriteEntries(const std::vector<TIniEntry>& entries);

private:
    std::string FFileName;
};

} // namespace lf
