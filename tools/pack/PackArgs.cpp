// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/pack/PackArgs.h"

#include "album/AlbumWriter.h"
#include "effects/EffectNumbers.h"
#include "albumkit/PackError.h"
#include "platform/core/Order.h"

#include <utility>

namespace lf::pack {

// A raw string that main hands to fputs, so it prints byte for byte: a percent sign needs no
// doubling, and the text may not contain a closing parenthesis directly followed by a double
// quote, which would end the literal. The ranges and defaults in it are typed by hand, so a change
// to a limit in the parsers below has to be repeated here.
const char Usage[] = R"(Usage:
  lumenfold-pack [OPTIONS] -o OUTPUT [PLAYER] PHOTO-FOLDER-OR-ALBUM...
  lumenfold-pack --inspect FILE [--json]
  lumenfold-pack --help

Appends an album to a copy of the player and writes it to OUTPUT: a new
file gets mode 0777 less the umask (0755 under the usual umask 022, 0700
under 077), a file written again keeps its mode. A link at OUTPUT is
followed and stays; a device, a pipe or a read-only file is never written.
The photos are shown in the order given; a folder gives the images inside
it in natural name order (IMG_2 before IMG_10), leaving out hidden files and
files that are not images.

An album given as an input (any file that is not an image and carries an
album: made by lumenfold-pack or lumenfold-maker, or appended to another
program) gives its photos as they are stored, without converting them
again (a stored photo that the show cannot decode is left out, with a note;
its metadata goes as a new photo's does, unless --keep-metadata),
and, unless these options are given, the first such album gives its
music, photo order, effect order and effects. Albums inside folders are
not looked for.

PLAYER is taken as the player when it is the first input and a program file
(it begins with the ELF magic bytes 7F 45 4C 46) that carries no album,
whatever its name; a program that carries an album is an album input, even
when first. Without a PLAYER the player is $LUMENFOLD_PLAYER when that is
set, else the lumenfold beside lumenfold-pack (both installed in the same
bin/ folder), else from lumenfold-pack's folder (a build tree)
../player/lumenfold.stripped, else ../player/lumenfold.

Every photo is stored as a JPEG that the show decodes as it is:
  - turned upright by its EXIF orientation, without re-encoding where its
    size allows (whole 8 or 16 pixel blocks), else decoded and re-encoded;
  - PNG, WebP, TIFF and HEIC/HEIF converted to JPEG, transparency on black;
  - without metadata (GPS position, camera serial numbers, thumbnails, maker
    notes, comments; the colour profile stays), removed without re-encoding;
  - copied byte for byte when none of this changes it;
  - decoded once with the show's own decoder: one it cannot decode is refused.
Photos are converted in parallel on every core.

Options:
  -o, --output FILE        the album file to write (replaced atomically)
  --recursive              folders include their subfolders' images
  --sort ORDER             none (the order of the command line, folders in
                           name order), name (every photo by its path in
                           natural order) or date (the EXIF original date,
                           else the file's modification time) (default: none)
  --max-size WxH           shrink photos larger than this to fit inside it
                           (e.g. 3840x2160), with an anti-aliasing filter
  --quality N              JPEG quality 1-100 of re-encoded photos (default: 90)
  --keep-metadata          keep the photos' metadata (their orientation is
                           still applied and then set to upright)
  --music FILE             music: MIDI (.mid), WAVE (.wav), Ogg (.ogg),
                           MP3 (.mp3) or FLAC (.flac), checked by its opening
                           bytes. Only MIDI music loops; the others play once.
  --music-ext EXT          its extension, at most 10 characters with the dot
                           (default: from the music file's name, e.g. ".mid")
  --photo-order ORDER      random, forward or backward, or a code 0-255;
                           or shuffle: random as a fair shuffle (every photo
                           once before any repeats, never the same twice in
                           a row; a player that does not know it plays
                           random) (default: an album input's, else forward)
  --effect-order ORDER     the same for the effect list (default: forward)
  --effects LIST           effect numbers 0-35 (0 = none, 1-35 = a transition),
                           at most 255 of them, as a comma list with ranges,
                           e.g. "1-11,20,35"; an empty list means no
                           transitions (default: an album input's, else 1-35)
  --allow-blank-effects    accept effect numbers 36-255 too; they draw nothing,
                           so the screen does not change at them
  --header-value N         a value 0-65535 stored in the header (default: 0)
  --generator-name TEXT    the authoring product's name (default: lumenfold-pack)
  --generator-maker TEXT   its maker's name (default: Lumenfold)
  --backdrop KIND          what fills the screen around a photo of other
                           proportions: black or blur (a blurred, darkened
                           copy of the photo) (default: black)
  --caption KIND           a small text in a corner of each photo: none, date
                           (the EXIF original date, read before the metadata
                           is removed; none when absent), name (the file name
                           without its extension), file (from --captions),
                           place (the city nearest the photo's GPS position,
                           e.g. "Lisbon, Portugal", from GeoNames' list of
                           cities on this machine: no network; only the name
                           is stored, never the position) or date+place
                           (both) (default: none)
  --captions FILE          one caption per line, UTF-8, in the album's photo
                           order (after --sort); as many lines as photos.
                           Implies --caption file. Control characters are
                           removed; a caption is cut at 200 bytes.
  --pairs                  two portraits side by side on a landscape screen:
                           neighbours in the photo order, both higher than
                           wide, taken within a day of each other when both
                           dates are known; a portrait without a partner is
                           shown alone
  --every-screen           every monitor plays its own photo (the next in
                           the order), instead of one monitor and black
  --motion                 a slow pan across each photo while it rests,
                           keeping its centre of interest (found now, with
                           libvips' attention measure) in view
The presentation options (--backdrop to --motion) go together: once one is
given, the others keep their defaults, not an album input's.

On a terminal a progress bar shows the count, the current file and the time
left; otherwise, from 10 photos on, a line is printed every tenth photo and
at the last. The last line on stdout says how much smaller the photos
became. Ctrl-C leaves nothing behind.

--inspect prints the trailer, every header field, both texts, the
directory and the presentation (backdrop, caption kind, captions, places,
pairs, shuffle, every screen, motion and centres of interest) of FILE, as
text or with --json as one JSON object.

Exit codes: 0 done; 1 (--inspect) the file carries no album;
2 refused or failed (bad arguments, an input missing or unreadable, a file
that is not an image or that the show cannot decode, music that is not what
its extension says, too many photos or effects, a container past 2 GiB, a
caption file whose lines are not UTF-8 or do not match the photos' count),
no output left.
)";

namespace {

// Adds quotation marks and escapes nothing; main passes the whole message through Printable before
// it reaches the terminal.
std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Both bounds are inclusive, and What begins the error message. The range is checked on the 64-bit
// value, so the narrowing casts in the callers lose nothing: 65536 for --header-value is refused
// here instead of wrapping to 0.
int64_t ParseNumber(const std::string& text, int64_t min, int64_t max, const std::string& what)
{
    auto value = TryStrToInt(text);
    // The test for a missing value has to come first, because the two comparisons dereference it.
    if (!value || *value < min || *value > max)
        throw EPackError(what + " must be a number from " + std::to_string(min) + " to " + std::to_string(max) +
                         ", not " + Quote(text));
    return *value;
}

// Read in both directions: ParseOrder goes from name to code, OrderName from code to name. A name
// added here is therefore accepted on the command line and returned by OrderName at once.
constexpr std::pair<TOrder, const char*> OrderNames[] = {
    {TOrder::Random, "random"}, {TOrder::Forward, "forward"}, {TOrder::Backward, "backward"}};

// Tries the names first, then takes the text as a raw code, so "200" gives 200 although no name
// belongs to it. A misspelt name also ends up in ParseNumber and is refused with its message about
// numbers from 0 to 255.
uint8_t ParseOrder(const std::string& text, const std::string& what)
{
    for (const auto& [order, name] : OrderNames)
        if (text == name)
            return OrderCode(order);
    return uint8_t(ParseNumber(text, 0, 255, what));
}

// The photo order also takes "shuffle": random, as a fair shuffle.
void ParsePhotoOrder(const std::string& text, TPackOptions& o)
{
    // Assigned on each call, not just set, so the last --photo-order wins: "shuffle" followed by
    // "forward" leaves Shuffle false. With shuffle on, PhotoOrder still holds the plain random
    // code, and the fairness is carried by the flag alone.
    o.Shuffle = text == "shuffle";
    o.PhotoOrder = o.Shuffle ? OrderCode(TOrder::Random) : ParseOrder(text, "the photo order");
}

// The match is exact and case-sensitive, and an unknown word raises an error instead of falling
// back to the default.
TPhotoSort ParseSort(const std::string& text)
{
    if (text == "none")
        return TPhotoSort::None;
    if (text == "name")
        return TPhotoSort::Name;
    if (text == "date")
        return TPhotoSort::Date;
    throw EPackError("--sort takes none, name or date, not " + Quote(text));
}

// Splits at the first x or X: in "3840x2160" it stands at index 4, so the width comes from "3840"
// and the height from what follows index 4, "2160". Both sides are required, and 0 is refused
// because the range starts at 1.
void ParseMaxSize(const std::string& text, TPhotoOptions& photo)
{
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        throw EPackError("--max-size takes WIDTHxHEIGHT, e.g. 3840x2160, not " + Quote(text));
    photo.MaxWidth = int(ParseNumber(text.substr(0, x), 1, 65535, "the largest width"));
    photo.MaxHeight = int(ParseNumber(text.substr(x + 1), 1, 65535, "the largest height"));
}

// Called only while the arguments of GivenPresentation's result are being set, so a refused word
// ends the whole parse and no half-set presentation is ever returned.
TBackdrop ParseBackdrop(const std::string& text)
{
    if (text == "black")
        return TBackdrop::Black;
    if (text == "blur")
        return TBackdrop::Blur;
    throw EPackError("--backdrop takes black or blur, not " + Quote(text));
}

// The word "file" becomes the kind Text, which needs a caption file to go with it. That pairing
// cannot be judged here, since --captions may still follow, so ParseCommandLine checks it after
// its loop.
TCaptionKind ParseCaption(const std::string& text)
{
    if (text == "none")
        return TCaptionKind::None;
    if (text == "date")
        return TCaptionKind::Date;
    if (text == "name")
        return TCaptionKind::Name;
    if (text == "file")
        return TCaptionKind::Text;
    if (text == "place")
        return TCaptionKind::Place;
    if (text == "date+place")
        return TCaptionKind::DatePlace;
    throw EPackError("--caption takes none, date, name, file, place or date+place, not " + Quote(text));
}

// The presentation the command line gives: once one of its options is
// given, the others keep their defaults, not the album input's.
TPresentation& GivenPresentation(TPackOptions& o)
{
    // An engaged optional is itself the sign that the command line chose a presentation. The first
    // call creates one with defaults and later calls return the same object, so "--motion
    // --backdrop blur" ends with both set. Calling this just to look would already count as a
    // choice.
    return o.Presentation ? *o.Presentation : o.Presentation.emplace();
}

// Sets the option named A from its value; false when A is not an option
// that takes one.
template <typename F>
bool ParseValueOption(const std::string& a, F value, TCommand& c)
{
    // Value is a callable that consumes the next argument, so it may run only inside the branch
    // that matched, and once. Calling it before the comparisons would swallow the argument after a
    // plain flag such as --json. An option given twice keeps its last value.
    TPackOptions& o = c.Options;
    // The comma operator runs left to right: the path is fetched first, and Kind changes only when
    // there was one.
    if (a == "--inspect")
        c.InspectPath = value(), c.Kind = TCommand::Inspect;
    else if (a == "-o" || a == "--output")
        o.Output = value();
    else if (a == "--music")
        o.Music = value();
    else if (a == "--music-ext")
        o.MusicExt = value();
    else if (a == "--photo-order")
        ParsePhotoOrder(value(), o);
    else if (a == "--effect-order")
        o.EffectOrder = ParseOrder(value(), "the effect order");
    else if (a == "--effects")
        o.Effects = ParseEffects(value());
    else if (a == "--header-value")
        o.HeaderValue = uint16_t(ParseNumber(value(), 0, 65535, "the header value"));
    else if (a == "--generator-name")
        o.GeneratorName = value();
    else if (a == "--generator-maker")
        o.GeneratorMaker = value();
    else if (a == "--sort")
        o.InputOptions.Sort = ParseSort(value());
    else if (a == "--max-size")
        ParseMaxSize(value(), o.Photo);
    else if (a == "--backdrop")
        GivenPresentation(o).Backdrop = ParseBackdrop(value());
    else if (a == "--caption")
        GivenPresentation(o).Caption = ParseCaption(value());
    else if (a == "--captions") {
        // An empty name is refused at once because ParseCommandLine reads an empty CaptionsFile as
        // "--captions was not given".
        o.CaptionsFile = value();
        if (o.CaptionsFile.empty())
            throw EPackError("--captions needs a file");
    } else if (a == "--quality")
        o.Photo.Quality = int(ParseNumber(value(), 1, 100, "the quality"));
    else
        return false;
    return true;
}

} // namespace

// Shuffle has no code of its own, so its code comes back as "random". The pointer refers to a
// string literal and stays valid for the whole run; a caller has to test it for null before
// printing.
const char* OrderName(uint8_t code)
{
    for (const auto& [order, name] : OrderNames)
        if (code == OrderCode(order))
            return name;
    return nullptr;
}

// Expands the list in the order given and keeps duplicates: "1-11,20,35" gives 13 entries. An
// empty text gives an empty list, and a single trailing comma adds nothing. Numbers above 35 pass
// here whatever the flags say, because --allow-blank-effects may come later on the command line
// and is merely recorded by the parser.
std::vector<uint8_t> ParseEffects(const std::string& text)
{
    std::vector<uint8_t> effects;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        // Without a further comma the item runs to the end of the text; start then becomes size +
        // 1, which ends the loop.
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        // The search starts at index 1, so a leading minus is not taken for a range: "-5" stays
        // one number and fails the range check, while "5-10" splits into 5 and 10.
        size_t dash = item.find('-', 1);
        // For a single number dash is npos, and substr then returns the whole item.
        int64_t first = ParseNumber(item.substr(0, dash), 0, 255, "an effect number");
        int64_t last =
            dash == std::string::npos ? first : ParseNumber(item.substr(dash + 1), 0, 255, "an effect number");
        // Equal ends are allowed, so "5-5" gives a single 5.
        if (last < first)
            throw EPackError("the effect range " + Quote(item) + " runs backwards");
        // The counter is wider than the stored type on purpose: a uint8_t could never exceed a
        // last value of 255, and the loop would not end.
        for (int64_t e = first; e <= last; ++e) {
            // Tested before each push, so a list of exactly MaxEffectCount entries passes and the
            // next one is refused, even in the middle of a range.
            if (effects.size() == size_t(MaxEffectCount))
                throw EPackError("more than 255 effects in " + Quote(text));
            effects.push_back(uint8_t(e));
        }
        start = end + 1;
    }
    return effects;
}

// Args holds the arguments without the program name. The loop records each option as it comes, and
// rules that tie two options together are checked after it, so the order of the options does not
// matter. Errors leave as EPackError; main prints them and exits with ExitRefused.
TCommand ParseCommandLine(const std::vector<std::string>& args)
{
    TCommand c;
    // MusicExt alone cannot tell an option given with an empty value from one not given, and an
    // explicit --caption must be told apart from the kind that --captions implies.
    bool musicExtGiven = false, captionGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // A reference to the option's own element: it still names the option after value() has
        // moved i on, which the comparisons after ParseValueOption rely on.
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, so "-o --json" names an output called
        // --json. Moving i here makes the loop skip the value afterwards.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw EPackError(a + " needs a value");
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            // Returns at once, so nothing after --help is read and the checks below are skipped;
            // an error in an earlier argument has already been raised.
            c.Kind = TCommand::Help;
            return c;
        }
        if (ParseValueOption(a, value, c)) {
            musicExtGiven |= a == "--music-ext";
            captionGiven |= a == "--caption";
        } else if (a == "--json") {
            c.Json = true;
        } else if (a == "--recursive") {
            c.Options.InputOptions.Recursive = true;
        } else if (a == "--keep-metadata") {
            c.Options.Photo.KeepMetadata = true;
        } else if (a == "--allow-blank-effects") {
            c.Options.AllowBlankEffects = true;
        } else if (a == "--pairs") {
            // Pairs lives outside the presentation, so this call is made for its side effect
            // alone: it marks the presentation as given, as the other options of that group do.
            GivenPresentation(c.Options);
            c.Options.Pairs = true;
        } else if (a == "--every-screen") {
            GivenPresentation(c.Options).EveryScreen = true;
        } else if (a == "--motion") {
            GivenPresentation(c.Options).Motion = true;
        } else if (a == "--") {
            // Everything after "--" is an input, which lets a name begin with a dash. The + 1
            // leaves out the "--" itself, and the range is empty when nothing follows.
            c.Options.Inputs.insert(c.Options.Inputs.end(), args.begin() + long(i) + 1, args.end());
            // Leaves the loop without returning, so the checks below still apply.
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short for this branch and is kept as an input.
            throw EPackError("unknown option " + a + " (see --help)");
        } else {
            c.Options.Inputs.push_back(a);
        }
    }
    if (musicExtGiven && c.Options.MusicExt.empty())
        throw EPackError("--music-ext needs an extension");
    if (musicExtGiven && c.Options.Music.empty())
        throw EPackError("--music-ext needs --music");
    TPackOptions& o = c.Options;
    // Done after the loop so that an explicit --caption counts on either side of --captions.
    if (!o.CaptionsFile.empty() && !captionGiven)
        GivenPresentation(o).Caption = TCaptionKind::Text;
    // Has to be read after the implied kind is set above; any earlier, and --captions FILE on its
    // own would be refused by the next check.
    const bool textCaptions = o.Presentation && o.Presentation->Caption == TCaptionKind::Text;
    if (!o.CaptionsFile.empty() && !textCaptions)
        throw EPackError("--captions gives the captions of --caption file, not of another kind");
    if (o.CaptionsFile.empty() && textCaptions)
        throw EPackError("--caption file needs --captions FILE");
    // The inspected file is the option's value, so in "--inspect a b" the b lands in Inputs and is
    // refused.
    if (c.Kind == TCommand::Inspect && !c.Options.Inputs.empty())
        throw EPackError("--inspect takes one file");
    return c;
}

} // namespace lf::pack
