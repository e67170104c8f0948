#include "platform/core/IniFile.h"

#include "platform/core/SysUtils.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lf {

std::string GetWindowsDir()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string dir;
    if (xdg && *xdg) {
        dir = xdg;
    } else {
        const char* home = std::getenv("HOME");
        dir = std::string(home ? home : "") + "/.config";
    }
    return dir + '/';
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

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
        t.remove_prefix(1);
        return Trim(t.substr(0, t.find(']')));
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
            // The file's last line without a line feed (a lone "\r" is no
            // terminator either): break it first, or the key would join it.
            if (l.Next == FText.size() && (l.Next == 0 || FText[l.Next - 1] != '\n'))
                insert = nl + insert;
            out.insert(l.Next, insert);
        } else {
            if (!out.empty() && out.back() != '\n')
                out += nl;
            out += '[' + section + ']' + nl + key + '=' + value + nl;
        }
        return out;
    }

private:
    std::string_view Line(size_t i) const
    {
        return std::string_view(FText).substr(FLines[i].Begin, FLines[i].End - FLines[i].Begin);
    }
    bool UsesCrLf() const { return !FLines.empty() && FLines[0].Next >= FLines[0].End + 2; }

    std::string FText;
    std::vector<TLine> FLines;
};

class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    bool Close()
    {
        int fd = FFd;
        FFd = -1;
        return fd < 0 || close(fd) == 0;
    }

private:
    int FFd;
};

enum class TReadResult { Ok, Missing, Failed };

TReadResult ReadWhole(const std::string& fileName, std::string& text, struct stat& st)
{
    TFd fd(open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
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

// Creates the missing directories of Dir, private to the user as the XDG
// base directory rules ask. Failures show up when the file is created.
void MakeDirs(const std::string& dir)
{
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos == dir.size() || dir[pos] == '/')
            mkdir(dir.substr(0, pos).c_str(), 0700);
    }
}

std::string TempSuffix()
{
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    return std::to_string(getpid()) + '-' + std::to_string(counter++) + '-' + std::to_string(rd());
}

// Writes Text to a new file beside Target and renames it over Target. Mode
// is the old file's mode, or 0666 less the umask for a new file.
bool ReplaceFile(const std::string& target, const std::string& text, std::optional<mode_t> mode)
{
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (!mode)
        MakeDirs(dir);

    std::string temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = dir + "/." + base + '.' + TempSuffix();
        raw = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST)
            return false;
    }
    if (raw < 0)
        return false;
    TFd fd(raw);

    bool ok = !mode || fchmod(fd.Get(), *mode) == 0;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = write(fd.Get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            ok = false;
        } else {
            done += size_t(n);
        }
    }
    ok = ok && fsync(fd.Get()) == 0;
    int error = errno;
    ok = fd.Close() && ok;
    if (ok)
        ok = rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        error = errno ? errno : error;
        unlink(temp.c_str());
        errno = error; // the failure's reason, not the clean-up's
    }
    return ok;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

} // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& fileName)
{
    std::string text;
    struct stat st;
    if (ReadWhole(fileName, text, st) != TReadResult::Ok)
        return defaultValue;
    TIniText ini(std::move(text));
    auto place = ini.Find(section, key);
    if (!place.Key)
        return defaultValue;
    return std::string(ini.Value(*place.Key));
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& fileName)
{
    // A line break would split the entry into lines of its own.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || Trim(key).empty()) {
        errno = EINVAL;
        return false;
    }

    // Through a link, the file it points to is replaced and the link stays.
    std::string target = fileName;
    struct stat st;
    if (lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(fileName.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }

    std::string text;
    std::optional<mode_t> mode;
    switch (ReadWhole(target, text, st)) {
    case TReadResult::Failed:
        return false; // never replace what could not be read
    case TReadResult::Ok:
        mode = st.st_mode & 07777;
        break;
    case TReadResult::Missing:
        break;
    }
    return ReplaceFile(target, TIniText(std::move(text)).With(section, key, value), mode);
}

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
    errno = 0;
    if (!WritePrivateProfileString(section, ident, value, FFileName)) {
        // The box keeps its text; the reason goes beside it.
        int error = errno;
        std::fprintf(stderr, "lumenfold: unable to write to %s: %s\n", FFileName.c_str(),
                     error ? std::strerror(error) : "refused");
        throw Exception("Unable to write to " + FFileName);
    }
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value)
{
    WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value)
{
    WriteString(section, ident, value ? "1" : "0");
}

} // namespace lf
