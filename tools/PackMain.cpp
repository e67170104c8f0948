// lumenfold-pack: appends an album (photos, music, the show's choices) to a
// copy of the player, or shows what a program file carries.
//
// Packing never holds more than one copy buffer in memory: it checks every
// input and computes the whole layout from the file sizes first, then streams
// the blocks into a temporary file beside the target and renames it into
// place, so a refused or failed run leaves no output and no temporary file.
#include "album/AlbumContainer.h"
#include "album/AlbumWriter.h"
#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace lf;

namespace {

// A refusal: the message is printed and the tool ends with exit code 2.
class EPackError : public Exception {
    using Exception::Exception;
};

// Kept apart from ExitNoAlbum so that a script can tell a failure from the plain answer that a
// file has no album.
constexpr int ExitRefused = 2;
constexpr int ExitNoAlbum = 1;
constexpr size_t ProgressFrom = 100; // photos; fewer pack too fast to need it

// The defaults named in this text are set in TPackOptions and the limits are checked in the
// parsers and in Pack, so a change there must be made here as well.
const char Usage[] = R"(Usage:
  lumenfold-pack [OPTIONS] -o OUTPUT PLAYER PHOTO.jpg...
  lumenfold-pack --inspect FILE [--json]
  lumenfold-pack --help

Appends an album to a copy of PLAYER and writes it to OUTPUT (mode 0755).
The photos are shown in the order given.

Options:
  -o, --output FILE        the album file to write (replaced atomically)
  --music FILE             music played in a loop, e.g. a Standard MIDI File
  --music-ext EXT          its extension, at most 10 characters with the dot
                           (default: from the music file's name, e.g. ".mid")
  --photo-order ORDER      random, forward or backward, or a code 0-255
                           (default: forward)
  --effect-order ORDER     the same for the effect list (default: forward)
  --effects LIST           effect numbers 0-255, at most 255 of them, as a
                           comma list with ranges, e.g. "1-11,20,35"; an empty
                           list means no transitions (default: 1-35)
  --header-value N         a value 0-65535 stored in the header (default: 0)
  --generator-name TEXT    the authoring product's name (default: lumenfold-pack)
  --generator-maker TEXT   its maker's name (default: Lumenfold)

--inspect prints the trailer, every header field, both texts and the
directory of FILE, as text or with --json as one JSON object.

Exit codes: 0 done; 1 (--inspect) the file carries no album;
2 refused or failed (bad arguments, an input missing, unreadable or not a
JPEG, too many photos or effects, a container past 2 GiB), no output left.
)";

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Both 0 and max are allowed. The range check is what lets callers narrow the result: with a max
// of 255 it fits a uint8_t, with 65535 a uint16_t.
int64_t ParseNumber(const std::string& text, int64_t max, const std::string& what)
{
    auto value = TryStrToInt(text);
    if (!value || *value < 0 || *value > max)
        throw EPackError(what + " must be a number from 0 to " + std::to_string(max) + ", not " + Quote(text));
    return *value;
}

// The three words stand for the codes 0, 1 and 2, so "backward" and "2" mean the same. Any other
// code up to 255 is stored as given.
uint8_t ParseOrder(const std::string& text, const std::string& what)
{
    if (text == "random")
        return 0;
    if (text == "forward")
        return 1;
    if (text == "backward")
        return 2;
    return uint8_t(ParseNumber(text, 255, what));
}

// "1-11,20,35" -> 1..11, 20, 35.
std::vector<uint8_t> ParseEffects(const std::string& text)
{
    std::vector<uint8_t> effects;
    size_t start = 0;
    // Empty text never enters the loop and gives an empty list, which means no transitions. A
    // comma at the very end adds nothing: for "1," start becomes 2, the size of the text.
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        // The search begins at the second character so that a leading minus stays with its number:
        // "-5" is refused as out of range, not split into an empty start and a 5. "1-11" splits at
        // index 1 into 1 and 11.
        size_t dash = item.find('-', 1);
        int64_t first = ParseNumber(item.substr(0, dash), 255, "an effect number");
        int64_t last = dash == std::string::npos ? first : ParseNumber(item.substr(dash + 1), 255, "an effect number");
        if (last < first)
            throw EPackError("the effect range " + Quote(item) + " runs backwards");
        // The counter is wider than a byte on purpose: a uint8_t would wrap from 255 to 0 and a
        // range ending in 255 would never finish.
        for (int64_t e = first; e <= last; ++e) {
            // Checked before each number is added, so "0-255", which is 256 numbers, is refused at
            // its last one. Repeated numbers are kept and count too.
            if (effects.size() == size_t(MaxEffectCount))
                throw EPackError("more than 255 effects in " + Quote(text));
            effects.push_back(uint8_t(e));
        }
        start = end + 1;
    }
    return effects;
}

// An input file opened for reading; it must be a regular file.
std::unique_ptr<TFileStream> OpenInput(const std::string& path)
{
    auto stream = std::make_unique<TFileStream>(path, TFileMode::OpenRead);
    struct stat st;
    // A folder can be opened for reading, so opening alone does not rule it out. Asking the open
    // handle makes sure that the check is about the very file that will be read.
    if (::fstat(stream->Handle(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EPackError(path + " is not a regular file");
    return stream;
}

// The stream is closed again at the end of the statement; only the size is kept.
int64_t InputSize(const std::string& path) { return OpenInput(path)->Size(); }

int64_t PhotoSize(const std::string& path)
{
    auto stream = OpenInput(path);
    uint8_t soi[2] = {};
    // A file of fewer than two bytes fails on the count. Nothing after the first two bytes is
    // looked at, so a damaged JPEG that begins properly is taken.
    if (stream->Read(soi, 2) != 2 || soi[0] != 0xFF || soi[1] != 0xD8)
        throw EPackError(path + " is not a JPEG file (it does not begin with FF D8)");
    return stream->Size();
}

// Only the part after the last slash counts, so the dot in "/a.b/tune" is no extension.
// "tune.old.mid" gives ".mid", and a name whose only dot comes first, such as ".mid", is refused.
std::string MusicExtOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        throw EPackError("the music file " + path + " has no extension; give one with --music-ext");
    return name.substr(dot);
}

// Copies exactly Count bytes; a source that has shrunk since it was
// measured raises the stream read error.
void CopyBlock(TStream& from, TStream& to, int64_t count)
{
    // At most 1 MiB, and less for a small block. 2,500,000 bytes go as two pieces of 1,048,576 and
    // one of 402,848; a count of 0 copies nothing.
    std::vector<uint8_t> buffer(size_t(std::min<int64_t>(count, 1 << 20)));
    while (count > 0) {
        // Never asks for more than is left, so a source that has grown since it was measured adds
        // no bytes and the blocks behind it keep their offsets.
        int32_t n = int32_t(std::min<int64_t>(count, int64_t(buffer.size())));
        from.ReadBuffer(buffer.data(), n);
        to.WriteBuffer(buffer.data(), n);
        count -= n;
    }
}

// A file beside the target that is removed unless it has been renamed
// into place.
class TTempFile {
public:
    // The file must be in the target's own folder, since rename works only within one file system.
    // For "/x/album.scr" the name is like "/x/.album.scr.1a2b3c4d.tmp"; a target without a slash
    // uses the working folder.
    explicit TTempFile(const std::string& target)
    {
        size_t slash = target.rfind('/');
        std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
        std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        std::random_device random;
        for (int attempt = 0;; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%08x.tmp", unsigned(random()));
            FPath = dir + "." + base + suffix;
            try {
                // Exclusive creation fails if the name is taken, so a file of another run is never
                // overwritten.
                FStream = std::make_unique<TFileStream>(FPath, TFileMode::CreateExclusive, 0600);
                break;
            } catch (const EFCreateError&) {
                // Only a name already taken is worth another try, up to 101 in all. Other
                // failures, such as a missing folder, end at once, and the error names the target
                // the user knows, not the temporary file.
                if (!PathExists(FPath) || attempt == 100)
                    throw EFCreateError(target);
            }
        }
        // The player must stay executable whatever the umask says.
        if (::fchmod(FStream->Handle(), 0755) != 0)
            throw EFCreateError(target);
    }
    ~TTempFile()
    {
        // Also runs while an exception from CopyBlock or Commit passes through Pack, which is how
        // a failed run cleans up. An empty FPath means that the file has been renamed and must
        // stay.
        FStream.reset();
        if (!FPath.empty())
            ::unlink(FPath.c_str());
    }
    // A copy would have two owners removing the same path.
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    TStream& Stream() { return *FStream; }

    // Must be the last call on the object: it closes the stream, and Stream() has nothing to refer
    // to afterwards.
    void Commit(const std::string& target)
    {
        // The data is forced to disk before the rename, so that a system crash does not leave the
        // target's name on a half-written album.
        if (::fsync(FStream->Handle()) != 0)
            throw EWriteError();
        FStream.reset();
        // rename replaces an existing target in one step, so the old album stays whole until then.
        // If it fails, FPath is still set and the destructor removes the file.
        if (::rename(FPath.c_str(), target.c_str()) != 0)
            throw EFCreateError(target);
        FPath.clear();
    }

private:
    std::string FPath;
    std::unique_ptr<TFileStream> FStream;
};

// Filled by Run and read by Pack. The initial values are the defaults for options that are not
// given.
struct TPackOptions {
    std::string Output, Player, Music, MusicExt;
    // Tells an empty --music-ext from none at all: the empty one is refused in Pack, while none
    // means that the extension comes from the file's name.
    bool MusicExtGiven = false;
    std::vector<std::string> Photos;
    uint8_t PhotoOrder = 1, EffectOrder = 1;
    std::vector<uint8_t> Effects = ParseEffects("1-35");
    uint16_t HeaderValue = 0;
    std::string GeneratorName = "lumenfold-pack", GeneratorMaker = "Lumenfold";
};

// Works in three stages: check the options, measure the inputs and lay out the album, then write.
// TTempFile is created only in the last one, so a refusal in the first two has touched no file.
void Pack(const TPackOptions& o)
{
    if (o.Output.empty())
        throw EPackError("no output file; give one with -o");
    if (o.Player.empty())
        throw EPackError("no player executable given");
    if (o.Photos.size() > size_t(MaxPhotoCount))
        throw EPackError("too many photos: " + std::to_string(o.Photos.size()) + ", at most 65535");
    if (o.MusicExtGiven && o.Music.empty())
        throw EPackError("--music-ext needs --music");
    std::string musicExt;
    if (!o.Music.empty()) {
        // The dot may be left out, so "xm" becomes ".xm". It is added before the length check and
        // therefore counts towards the limit.
        musicExt = o.MusicExtGiven ? o.MusicExt : MusicExtOf(o.Music);
        if (!musicExt.empty() && musicExt[0] != '.')
            musicExt.insert(0, ".");
        if (musicExt.size() > size_t(MusicExtSize))
            throw EPackError("the music extension " + Quote(musicExt) + " is longer than 10 characters");
        // Refuses an empty extension and a lone dot, which is what a file named "tune." would
        // give.
        if (musicExt.size() < 2 || musicExt.find('/') != std::string::npos)
            throw EPackError("the music extension " + Quote(musicExt) + " is not a file extension");
    }

    // The sizes measured from here on fix the layout, and the copying below uses the same numbers
    // rather than measuring again.
    int64_t imageSize = InputSize(o.Player);
    std::vector<int64_t> photoSizes;
    photoSizes.reserve(o.Photos.size());
    // Each photo is opened, checked and closed in turn, so thousands of them do not run into the
    // limit on open files.
    for (const auto& photo : o.Photos)
        photoSizes.push_back(PhotoSize(photo));
    // A size of 0 stands for no music from here on, which is why an empty music file has to be
    // refused.
    int64_t musicSize = o.Music.empty() ? 0 : InputSize(o.Music);
    if (!o.Music.empty() && musicSize == 0)
        throw EPackError("the music file " + o.Music + " is empty");

    auto layout = LayoutAlbum(imageSize, photoSizes, musicSize, o.GeneratorName, o.GeneratorMaker);
    if (!layout)
        throw EPackError("the album would be too large: its offsets must stay below 2^31 (2 GiB)");
    TAlbumHeader header =
        MakeAlbumHeader(*layout, musicSize, musicExt, o.PhotoOrder, o.EffectOrder, o.Effects, o.HeaderValue);

    TTempFile out(o.Output);
    // Player, photos, music and tail must be written in just this order, since LayoutAlbum has
    // already set the offsets by it.
    CopyBlock(*OpenInput(o.Player), out.Stream(), imageSize);
    bool progress = o.Photos.size() >= ProgressFrom;
    size_t nextReport = 0;
    for (size_t i = 0; i < o.Photos.size(); ++i) {
        CopyBlock(*OpenInput(o.Photos[i]), out.Stream(), photoSizes[i]);
        // The first photo is reported at once, then about every tenth part of the total. The
        // second condition makes sure of a line for the last photo, which the steps may miss.
        if (progress && (i + 1 >= nextReport || i + 1 == o.Photos.size())) {
            std::fprintf(stderr, "lumenfold-pack: %zu of %zu photos\n", i + 1, o.Photos.size());
            nextReport = i + 1 + o.Photos.size() / 10;
        }
    }
    if (musicSize > 0)
        CopyBlock(*OpenInput(o.Music), out.Stream(), musicSize);
    // Built from the same layout that placed the blocks, so the directory and the header offset
    // agree with what was copied.
    auto tail = EncodeAlbumTail(header, o.GeneratorName, o.GeneratorMaker, layout->Photos, layout->HeaderOffset);
    out.Stream().WriteBuffer(tail.data(), int32_t(tail.size()));
    // Compares the bytes really written with the size worked out beforehand. On a mismatch the
    // throw comes before Commit, so the target is left alone.
    if (out.Stream().Size() != layout->FileSize)
        throw EWriteError();
    out.Commit(o.Output);
}

// Texts are 8-bit bytes: control characters, quotes, backslashes and bytes
// above 0x7E are escaped, the high ones as their Latin-1 code points.
std::string JsonString(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c > 0x7E) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// The reverse of the words in ParseOrder; the two must be changed together. Codes from 3 to 255
// can be stored as well and print as "unknown".
const char* OrderName(uint8_t order)
{
    switch (order) {
    case 0: return "random";
    case 1: return "forward";
    case 2: return "backward";
    default: return "unknown";
    }
}

void PrintJson(const TAlbumContainer& a)
{
    const TAlbumHeader& h = a.Header;
    std::string effects, photos;
    // Runs to EffectCount, not to the end of the array, so the unused places are left out. The
    // comma goes before each number but the first: "7,9".
    for (int i = 0; i < h.EffectCount; ++i)
        effects += (i ? "," : "") + std::to_string(h.EffectList[size_t(i)]);
    for (size_t i = 0; i < a.Photos.size(); ++i)
        photos += std::string(i ? ",\n    " : "\n    ") + "{\"Offset\": " + std::to_string(a.Photos[i].Offset) +
                  ", \"Size\": " + std::to_string(a.Photos[i].Size) + "}";
    // The arguments must follow the order of the format string exactly. The strings made by
    // JsonString are temporaries that live until printf returns, so their c_str() pointers hold
    // for the call.
    std::printf("{\n"
                "  \"Valid\": %s,\n"
                "  \"HeaderOffset\": %u,\n  \"Signature\": %u,\n"
                "  \"Reserved\": %u,\n  \"PhotoOrder\": %u,\n  \"HeaderValue\": %u,\n"
                "  \"MusicOffset\": %u,\n  \"MusicSize\": %u,\n  \"MusicExt\": %s,\n"
                "  \"EffectCount\": %u,\n  \"EffectList\": [%s],\n  \"EffectOrder\": %u,\n"
                "  \"PhotoCount\": %u,\n  \"Padding\": %u,\n"
                "  \"GeneratorName\": %s,\n  \"GeneratorMaker\": %s,\n"
                "  \"Photos\": [%s%s]\n}\n",
                a.Valid ? "true" : "false", a.Trailer.HeaderOffset, a.Trailer.Signature, h.Reserved, h.PhotoOrder,
                h.HeaderValue, h.MusicOffset, h.MusicSize, JsonString(MusicExtText(h)).c_str(), h.EffectCount,
                effects.c_str(), h.EffectOrder, h.PhotoCount, h.Padding, JsonString(a.GeneratorName).c_str(),
                JsonString(a.GeneratorMaker).c_str(), photos.c_str(), photos.empty() ? "" : "\n  ");
}

// Inspect calls this for a valid album only. The texts go through JsonString here as well, so
// control bytes appear as escapes and do not act on the terminal.
void PrintText(const std::string& path, int64_t fileSize, const TAlbumContainer& a)
{
    const TAlbumHeader& h = a.Header;
    std::printf("%s: %lld bytes\n", path.c_str(), (long long)fileSize);
    std::printf("Trailer\n  HeaderOffset   %u\n  Signature      0x%08X\n", a.Trailer.HeaderOffset, a.Trailer.Signature);
    std::printf("Header\n  Reserved       %u\n  PhotoOrder     %u (%s)\n  HeaderValue    %u\n", h.Reserved,
                h.PhotoOrder, OrderName(h.PhotoOrder), h.HeaderValue);
    std::printf("  MusicOffset    %u\n  MusicSize      %u\n  MusicExt       %s\n", h.MusicOffset, h.MusicSize,
                JsonString(MusicExtText(h)).c_str());
    std::printf("  EffectCount    %u\n  EffectList    ", h.EffectCount);
    // Each number brings its own space before it, which is why the label above is padded one
    // column less than the others.
    for (int i = 0; i < h.EffectCount; ++i)
        std::printf(" %u", h.EffectList[size_t(i)]);
    std::printf("\n  EffectOrder    %u (%s)\n  PhotoCount     %u\n  Padding        %u\n", h.EffectOrder,
                OrderName(h.EffectOrder), h.PhotoCount, h.Padding);
    std::printf("GeneratorName    %s\nGeneratorMaker   %s\n", JsonString(a.GeneratorName).c_str(),
                JsonString(a.GeneratorMaker).c_str());
    std::printf("Photos\n");
    for (size_t i = 0; i < a.Photos.size(); ++i)
        std::printf("  %5zu  Offset %10u  Size %10u\n", i, a.Photos[i].Offset, a.Photos[i].Size);
}

// With json set an object is printed even when there is no album, so a script can read "Valid"
// each time. The exit code says the same in both forms.
int Inspect(const std::string& path, bool json)
{
    auto stream = OpenInput(path);
    TAlbumContainer album = ReadAlbumContainer(*stream);
    if (json)
        PrintJson(album);
    else if (album.Valid)
        PrintText(path, stream->Size(), album);
    else
        std::printf("%s carries no album\n", path.c_str());
    return album.Valid ? 0 : ExitNoAlbum;
}

int Run(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    TPackOptions o;
    std::string inspect;
    bool inspectGiven = false, json = false;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        // Refers to the element itself, so it still names the option after value() has moved i on,
        // as the "needs a value" message requires.
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, even one that begins with a dash, and
        // moves i so that the loop does not read it again.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw EPackError(a + " needs a value");
            return args[++i];
        };
        // Ends the run at once, so arguments after it are not looked at, while a bad one before it
        // has already been refused.
        if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (a == "--inspect") {
            inspect = value();
            inspectGiven = true;
        } else if (a == "--json") {
            json = true;
        } else if (a == "-o" || a == "--output") {
            o.Output = value();
        } else if (a == "--music") {
            o.Music = value();
        } else if (a == "--music-ext") {
            o.MusicExt = value();
            o.MusicExtGiven = true;
        } else if (a == "--photo-order") {
            o.PhotoOrder = ParseOrder(value(), "the photo order");
        } else if (a == "--effect-order") {
            o.EffectOrder = ParseOrder(value(), "the effect order");
        } else if (a == "--effects") {
            o.Effects = ParseEffects(value());
        } else if (a == "--header-value") {
            o.HeaderValue = uint16_t(ParseNumber(value(), 65535, "the header value"));
        } else if (a == "--generator-name") {
            o.GeneratorName = value();
        } else if (a == "--generator-maker") {
            o.GeneratorMaker = value();
        } else if (a == "--") {
            // Everything after "--" is a file name, which is how a file whose name begins with a
            // dash can be given.
            positional.insert(positional.end(), args.begin() + long(i) + 1, args.end());
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            throw EPackError("unknown option " + a + " (see --help)");
        } else {
            // A lone "-" comes here too, as a plain file name.
            positional.push_back(a);
        }
    }
    if (inspectGiven) {
        if (!positional.empty())
            throw EPackError("--inspect takes one file");
        return Inspect(inspect, json);
    }
    if (positional.empty())
        throw EPackError("no player executable given (see --help)");
    // The first file is the player and the rest are photos. Their order is kept through to the
    // album's directory.
    o.Player = positional[0];
    o.Photos.assign(positional.begin() + 1, positional.end());
    Pack(o);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Besides setting the exit code, the handler makes sure that the stack is unwound: an
    // exception nobody catches may end the program without running destructors, and the temporary
    // file would stay behind.
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumenfold-pack: %s\n", e.what());
        return ExitRefused;
    }
}
