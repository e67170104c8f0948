// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/IniFile.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/FileDescriptor.h"
#include "platform/core/SysUtils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lf {

namespace {

// $HOME, else the user's entry in the password database (a service or a
// cron job may run without HOME); empty when neither knows.
std::string HomeDir()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    for (;;) {
        struct passwd entry, *found = nullptr;
        int error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return found && found->pw_dir ? found->pw_dir : "";
    }
}

} // namespace

std::string GetWindowsDir()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string dir = xdg && *xdg ? std::string(xdg) : HomeDir() + "/.config";
    return dir + '/';
}

namespace {

// A carriage return counts as a blank: lines end at line feeds, and a
// stray CR before one (or two, as an editor may leave) belongs to no name
// or value, as for the private-profile reader this file format comes from.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = char(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// One line of the file as byte offsets into its text: [Begin, End) is the
// line without its terminator ("\n" or "\r\n"), Next is where the following
// line starts.
struct TLine {
    size_t Begin, End, Next;
};

class TIniText {
public:
    explicit TIniText(std::string text) : FText(std::move(text))
    {
        for (size_t pos = 0; pos < FText.size();) {
            size_t nl = FText.find('\n', pos);
            size_t next = nl == std::string::npos ? FText.size() : nl + 1;
            size_t end = nl == std::string::npos ? FText.size() : nl;
            if (end > pos && FText[end - 1] == '\r')
                --end;
            FLines.push_back({pos, end, next});
            pos = next;
        }
    }

    const std::string& Text() const { return FText; }

    std::optional<std::string_view> SectionName(size_t i) const
    {
        std::string_view t = Trim(Line(i));
        if (t.empty() || t.front() != '[')
            return std::nullopt;
        // Without its closing bracket the line names no section, for the
        // private-profile reader as for this one: keys written under it
        // would be lost to that reader.
        size_t close = t.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        return Trim(t.substr(1, close - 1));
    }

    std::optional<std::string_view> KeyName(size_t i) const
    {
        if (SectionName(i))
            return std::nullopt;
        std::string_view t = Line(i);
        size_t eq = t.find('=');
        if (eq == std::string_view::npos)
            return std::nullopt;
        return Trim(t.substr(0, eq));
    }

    std::string_view Value(size_t i) const
    {
        std::string_view t = Line(i);
        std::string_view v = Trim(t.substr(t.find('=') + 1));
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }

    // Where Key sits: the section's header line (first match), the key's line
    // in it if any, and the last non-blank line of the section.
    struct TPlace {
        std::optional<size_t> Section, Key;
        size_t LastFilled = 0;
    };
    TPlace Find(std::string_view section, std::string_view key) const
    {
        TPlace place;
        for (size_t i = 0; i < FLines.size(); ++i) {
            auto name = SectionName(i);
            if (!place.Section) {
                if (name && SameName(*name, section))
                    place.Section = place.LastFilled = i;
                continue;
            }
            if (name)
                break;
            if (!Trim(Line(i)).empty())
                place.LastFilled = i;
            auto k = KeyName(i);
            if (!place.Key && k && SameName(*k, key))
                place.Key = i;
        }
        return place;
    }

    // The text with Key set to Value; everything else byte for byte.
    std::string With(const std::string& section, const std::string& key, const std::string& value) const
    {
        const std::string nl = UsesCrLf() ? "\r\n" : "\n";
        TPlace place = Find(section, key);
        std::string out = FText;
        if (place.Key) {
            const TLine& l = FLines[*place.Key];
            // The name keeps its spelling in the file; only blanks around '=' go.
            std::string line = std::string(*KeyName(*place.Key)) + '=' + value;
            out.replace(l.Begin, l.End - l.Begin, line);
        } else if (place.Section) {
            const TLine& l = FLines[place.LastFilled];
            std::string insert = key + '=' + value + nl;
            // The file's last line without a line feed: break it first, or
            // the key would join it. A lone "\r" there is no terminator
            // either, and is made one ("\r\n") rather than followed by
            // another CR.
            if (l.Next == FText.size() && (l.Next == 0 || FText[l.Next - 1] != '\n'))
                insert = LineBreakAfter(l.Next, nl) + insert;
            out.insert(l.Next, insert);
        } else {
            if (!out.empty() && out.back() != '\n')
                out += LineBreakAfter(out.size(), nl);
            out += '[' + section + ']' + nl + key + '=' + value + nl;
        }
        return out;
    }

private:
    // What ends a last line that stops at End without a line feed.
    std::string LineBreakAfter(size_t end, const std::string& nl) const
    {
        return end > 0 && FText[end - 1] == '\r' ? "\n" : nl;
    }
    std::string_view Line(size_t i) const
    {
        return std::string_view(FText).substr(FLines[i].Begin, FLines[i].End - FLines[i].Begin);
    }
    bool UsesCrLf() const { return !FLines.empty() && FLines[0].Next >= FLines[0].End + 2; }

    std::string FText;
    std::vector<TLine> FLines;
};

enum class TReadResult { Ok, Missing, Failed };

// Reads the regular file Name in Dir; Flags may add O_NOFOLLOW.
TReadResult ReadWhole(int dir, const std::string& name, int flags, std::string& text, struct stat& st)
{
    TFileDescriptor fd(openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | flags));
    if (!fd.Valid())
        return errno == ENOENT ? TReadResult::Missing : TReadResult::Failed;
    if (fstat(fd.Get(), &st) != 0)
        return TReadResult::Failed;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL; // the reason for the caller's message
        return TReadResult::Failed;
    }
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd.Get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return TReadResult::Failed;
        if (n == 0)
            return TReadResult::Ok;
        text.append(buf, size_t(n));
    }
}

// Why a write did not happen: the error of the call that failed, or a file
// that is not ours to change.
struct TWriteFault {
    int Error = 0;
    bool ReadOnly = false;

    static TWriteFault Of(int error) { return {error, false}; }
    explicit operator bool() const { return Error != 0 || ReadOnly; }
    std::string Reason() const { return ReadOnly ? "read-only" : std::strerror(Error); }
};

// Creates the missing directories of Dir, private to the user as the XDG
// base directory rules ask. Returns the error of the first mkdir that
// failed (0 when none did): the reason for a folder that is still missing.
int MakeDirs(const std::string& dir)
{
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if ((pos == dir.size() || dir[pos] == '/') && mkdir(dir.substr(0, pos).c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

TWriteFault WriteEntries(const std::vector<TIniEntry>& entries, const std::string& fileName)
{
    // A line break would split an entry into lines of its own.
    for (const TIniEntry& e : entries) {
        if (HasLineBreak(e.Section) || HasLineBreak(e.Key) || HasLineBreak(e.Value) || Trim(e.Key).empty())
            return TWriteFault::Of(EINVAL);
    }

    // Through a link, the file it points to is replaced and the link stays.
    std::string target;
    bool linked;
    if (int error = ResolveLinks(fileName, target, linked))
        return TWriteFault::Of(error);
    size_t slash = target.rfind('/');
    std::string dirName = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // A link's target is made in its folder, but the folder is not: the link
    // may point somewhere that is simply not there (an unmounted disk).
    int mkdirError = linked ? 0 : MakeDirs(dirName);
    TFileDescriptor dir(open(dirName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid())
        return TWriteFault::Of(mkdirError ? mkdirError : errno);

    // Held from reading the old text to the rename, so that two writers
    // never build on the same old text. It is never removed: a writer could
    // otherwise lock a file that is gone while the next locks a new one.
    TFileDescriptor lock(openat(dir.Get(), (base + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.Valid())
        return TWriteFault::Of(errno);
    while (flock(lock.Get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return TWriteFault::Of(errno);
    }

    std::string text;
    struct stat st;
    TReplaceOptions options{.Sync = TSync::Durable, .TempName = TTempName::Fixed};
    // Resolved above: a link put there since is refused, not followed.
    switch (ReadWhole(dir.Get(), base, O_NOFOLLOW, text, st)) {
    case TReadResult::Failed:
        return TWriteFault::Of(errno); // never replace what could not be read
    case TReadResult::Ok:
        // The owner's "read-only" stands, for root too, who may write anything.
        if ((st.st_mode & 0222) == 0 || (faccessat(dir.Get(), base.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES))
            return {0, true};
        options.Mode = st.st_mode & 07777;
        options.ExactMode = true;
        break;
    case TReadResult::Missing:
        break;
    }
    for (const TIniEntry& e : entries)
        text = TIniText(std::move(text)).With(e.Section, e.Key, e.Value);
    return TWriteFault::Of(ReplaceFileAt(dir.Get(), base, text, options));
}

} // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                                    const std::string& fileName)
{
    std::string text;
    struct stat st;
    if (ReadWhole(AT_FDCWD, fileName, 0, text, st) != TReadResult::Ok)
        return defaultValue;
    TIniText ini(std::move(text));
    auto place = ini.Find(section, key);
    if (!place.Key)
        return defaultValue;
    return std::string(ini.Value(*place.Key));
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& fileName)
{
    TWriteFault fault = WriteEntries({{section, key, value}}, fileName);
    if (fault)
        errno = fault.ReadOnly ? EACCES : fault.Error;
    return !fault;
}

std::string WritePrivateProfileStrings(const std::vector<TIniEntry>& entries, const std::string& fileName)
{
    TWriteFault fault = WriteEntries(entries, fileName);
    return fault ? fault.Reason() : std::string();
}

std::string IniInteger(int32_t value) { return std::to_string(value); }

std::string IniBool(bool value) { return value ? "1" : "0"; }

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const
{
    return GetPrivateProfileString(section, ident, defaultValue, FFileName);
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& ident, int32_t defaultValue) const
{
    std::string text = ReadString(section, ident, "");
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = '$' + text.substr(2);
    return TryStrToInt(text).value_or(defaultValue);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    WriteEntries({{section, ident, value}});
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value)
{
    WriteString(section, ident, IniInteger(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value)
{
    WriteString(section, ident, IniBool(value));
}

void TIniFile::WriteEntries(const std::vector<TIniEntry>& entries)
{
    std::string reason = WritePrivateProfileStrings(entries, FFileName);
    if (!reason.empty())
        throw Exception("Unable to write to " + FFileName + ": " + reason);
}

} // namespace lf
