// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/AlbumBrowser.h"

#include "album/AlbumExtension.h"
#include "platform/raster/Canvas.h"
#include "platform/raster/DeviceContext.h"
#include "platform/raster/JpegImage.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/FileDescriptor.h"
#include "platform/core/PrivateDir.h"
#include "platform/core/Random.h"
#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lf {

namespace {

// The effect cursor, one for the whole program and shared by every browser.
// Only the pacing thread moves it once the show runs; atomic all the same,
// so that a browser on another thread is never a data race.
std::atomic<int32_t> ProgramEffectCursor{-1};

// Moves Source's pixels into Target under Target's canvas lock; Source gets
// Target's old pixels, to be reused by the next load.
void SwapInto(TBitmap& source, TBitmap& target)
{
    TCanvasLock lock(target.Canvas());
    TBitmap old;
    old.TakeOver(target);
    target.TakeOver(source);
    source.TakeOver(old);
}

} // namespace

int32_t TAlbumBrowser::EffectCursor() { return ProgramEffectCursor.load(std::memory_order_relaxed); }
void TAlbumBrowser::ResetEffectCursor() { ProgramEffectCursor.store(-1, std::memory_order_relaxed); }

TAlbumBrowser::TAlbumBrowser(const std::string& fileName, int32_t width, int32_t height, TDrawCaption drawCaption)
    : FDrawCaption(std::move(drawCaption))
{
    Randomize();
    SetViewSize(width, height);
    FStream = std::make_unique<TFileStream>(fileName, TFileMode::OpenRead);
    TAlbumContainer album;
    try {
        album = ReadAlbumContainer(*FStream);
    } catch (const EReadError& e) {
        throw EReadError(e.Error(), fileName + ": " + e.Where());
    }
    FValid = album.Valid;
    if (!FValid) {
        // Not an error (the bare player is a valid program), but worth a word.
        std::fprintf(stderr, "lumenfold: %s carries no album\n", fileName.c_str());
        FStream.reset();
        return;
    }
    // The generator's name and maker are not kept: nothing reads them.
    FHeader = album.Header;
    FPresentation = ReadAlbumExtension(*FStream, album);
    FPhotos = std::move(album.Photos);
    if (!FPhotos.empty())
        LoadReporting(0);
}

TAlbumBrowser::~TAlbumBrowser() = default;

// In the programs here the notice reaches no listener (the show sets the
// status before it listens); it is part of the browser's contract all the
// same.
void TAlbumBrowser::SetStatus(TBrowserStatus value)
{
    if (value == FStatus)
        return;
    FStatus = value;
    if (OnChange)
        OnChange(*this);
}

// A block must lie inside the file: one that runs past its end would decode
// as garbage (or claim gigabytes), so it is a read error before anything is
// allocated for it. Read at its own offset, never through the stream's
// position: the pacing thread loads photos while the main thread extracts
// the music.
void TAlbumBrowser::ReadBlock(uint32_t offset, uint32_t size, std::vector<uint8_t>& block, const char* what) const
{
    auto where = [&](const std::string& how) {
        return FStream->FileName() + ": " + what + " (at offset " + std::to_string(offset) + ", " +
               std::to_string(size) + " bytes) " + how;
    };
    if (!FStream)
        throw EReadError();
    if (size > uint32_t(INT32_MAX) || int64_t(offset) + int64_t(size) > FStream->Size())
        throw EReadError(0, where("lies past the end of the file"));
    block.resize(size);
    try {
        FStream->ReadBufferAt(offset, block.data(), int32_t(size));
    } catch (const EReadError& e) {
        throw EReadError(e.Error(), where(e.Error() ? "cannot be read" : "is cut short by the end of the file"));
    }
}

void TAlbumBrowser::LetGo(TBitmap& bitmap)
{
    if (FPhotoHold != TPhotoHold::NotWhileLoading)
        return;
    TCanvasLock lock(bitmap.Canvas());
    bitmap.SetSize(0, 0);
}

void TAlbumBrowser::LoadPhoto(TBitmap& bitmap, TPhotoEntry entry, bool asIs)
{
    if (entry.Size == 0)
        return;
    ReadBlock(entry.Offset, entry.Size, FBlock, "a photo's block");
    TJpegImage photo(FBlock.data(), FBlock.size());
    if (asIs) {
        TBitmap decoded;
        photo.DecodeTo(decoded);
        SwapInto(decoded, bitmap);
        return;
    }
    LetGo(bitmap);
    const TPanPoint slide = SlideSize();
    FBackBitmap.SetSize(slide.X, slide.Y);
    FBackBitmap.SetPixelFormat(TPixelFormat::pf24bit);
    FFitter.Fit(photo, FBackBitmap);
    const TRect photoRect = FitRect(photo.Width(), photo.Height(), slide.X, slide.Y);
    Present(FBackBitmap, photoRect);
    const TInterest interest = FLoadingIndex >= 0 && size_t(FLoadingIndex) < FPresentation.Interest.size()
                                   ? FPresentation.Interest[size_t(FLoadingIndex)]
                                   : TInterest{};
    Install(bitmap, photoRect, interest);
}

// Into the back bitmap, which nothing else sees yet: the current photo stays
// on show meanwhile, and a transition never waits for this.
void TAlbumBrowser::Present(TBitmap& bitmap, const TRect& photoRect)
{
    if (bitmap.Empty())
        return;
    if (FPresentation.Backdrop == TBackdrop::Blur)
        FBackdrop.Paint(bitmap, photoRect);
    DrawCaptionOf(FLoadingIndex, bitmap, photoRect);
}

void TAlbumBrowser::DrawCaptionOf(int32_t photo, TBitmap& bitmap, const TRect& photoRect)
{
    const TCaptionKind kind = FPresentation.Caption;
    if (kind == TCaptionKind::None || !FDrawCaption || photo < 0)
        return;
    const std::string none;
    auto of = [&](const std::vector<std::string>& texts) -> const std::string& {
        return size_t(photo) < texts.size() ? texts[size_t(photo)] : none;
    };
    const bool placed = kind == TCaptionKind::Place || kind == TCaptionKind::DatePlace;
    const std::string& caption = kind == TCaptionKind::Place ? none : of(FPresentation.Captions);
    const std::string& place = placed ? of(FPresentation.Places) : none;
    if (!caption.empty() || !place.empty())
        FDrawCaption(bitmap, photoRect, kind, caption, place);
}

void TAlbumBrowser::SetPresentation(const TPresentation& value)
{
    FPresentation = value;
    FSlideStartsFor = -1;
    FRoundSlides = -1;
}

int32_t TAlbumBrowser::GetPhotoIndex() { return FPhotoIndex; }
int32_t TAlbumBrowser::GetPhotoCount() { return FHeader.PhotoCount; }
int32_t TAlbumBrowser::GetHeaderValue() { return int32_t(FHeader.HeaderValue); }

// The error reaches the caller as it is (its text is what the box shows);
// which photo failed, where it lies and the decoder's own words go to stderr.
void TAlbumBrowser::LoadReporting(int32_t index)
{
    const TPhotoEntry entry = FPhotos.at(size_t(index));
    auto report = [&](int32_t photo, const std::string& why) {
        const TPhotoEntry at = FPhotos.at(size_t(photo));
        std::fprintf(stderr, "lumenfold: photo %d of %zu (offset %u, %u bytes) cannot be shown: %s\n", photo,
                     FPhotos.size(), at.Offset, at.Size, why.c_str());
    };
    FLoadingIndex = index;
    struct TLoading {
        int32_t& Index;
        ~TLoading() { Index = -1; }
    } loading{FLoadingIndex};
    const TSlide slide = SlideAt(index);
    int32_t failed = index;
    try {
        if (slide.Paired())
            LoadPair(FBitmap, slide, failed);
        else
            LoadPhoto(FBitmap, entry, false);
    } catch (const EJpegError& e) {
        report(failed, e.Detail().empty() ? std::string(e.what()) : e.Detail());
        throw;
    } catch (const EReadError& e) {
        report(failed, e.TextWithReason());
        throw;
    }
}

void TAlbumBrowser::ShowPhoto()
{
    LoadReporting(FPhotoIndex);
    if (OnChange)
        OnChange(*this);
}

void TAlbumBrowser::First()
{
    if (GetPhotoIndex() != 0) {
        FPhotoIndex = 0;
        ShowPhoto();
    }
}

void TAlbumBrowser::Last()
{
    int32_t count = GetPhotoCount();
    if (count > 0 && GetPhotoIndex() != count - 1) {
        FPhotoIndex = count - 1;
        ShowPhoto();
    }
}

void TAlbumBrowser::Next()
{
    if (GetPhotoIndex() < GetPhotoCount() - 1) {
        FPhotoIndex = GetPhotoIndex() + 1;
        ShowPhoto();
    }
}

void TAlbumBrowser::Prior()
{
    if (GetPhotoIndex() > 0) {
        FPhotoIndex = GetPhotoIndex() - 1;
        ShowPhoto();
    }
}

void TAlbumBrowser::GoTo(int32_t index)
{
    if (index >= 0 && index < GetPhotoCount()) {
        FPhotoIndex = index;
        ShowPhoto();
    }
}

void TAlbumBrowser::Advance()
{
    const TOrder order = TOrder(FHeader.PhotoOrder);
    if (order == TOrder::Random && FPresentation.Shuffle)
        return ShuffleStep();
    if (PairsShown())
        return SlideStep(order);
    // Photo by photo, as every album without pairs or a shuffle steps.
    switch (order) {
    case TOrder::Random:
        FPhotoIndex = Random(GetPhotoCount());
        GoTo(GetPhotoIndex()); // reloads and notifies even for the same photo
        break;
    case TOrder::Forward:
        if (GetPhotoIndex() == GetPhotoCount() - 1)
            First();
        else
            Next();
        break;
    case TOrder::Backward:
        if (GetPhotoIndex() != 0)
            Prior();
        else
            Last();
        break;
    default:
        break;
    }
}

uint8_t TAlbumBrowser::NextEffect()
{
    int32_t n = FHeader.EffectCount;
    if (n == 0)
        return 0;
    int32_t cursor = ProgramEffectCursor.load(std::memory_order_relaxed);
    switch (TOrder(FHeader.EffectOrder)) {
    case TOrder::Random:
        cursor = Random(n);
        break;
    case TOrder::Forward:
        cursor = cursor < n - 1 ? cursor + 1 : 0;
        break;
    case TOrder::Backward:
        // A cursor left beyond this list by a browser with a longer one
        // counts as just past its end.
        cursor = cursor <= 0 || cursor > n ? n - 1 : cursor - 1;
        break;
    default:
        // The cursor stays; where it names no entry of this list (-1 at the
        // start, or beyond it) there is no transition.
        if (cursor < 0 || cursor >= n)
            return 0;
        break;
    }
    ProgramEffectCursor.store(cursor, std::memory_order_relaxed);
    return FHeader.EffectList[size_t(cursor)];
}

uint8_t TAlbumBrowser::SetPhotoOrder(uint8_t value)
{
    uint8_t old = GetPhotoOrder();
    if (value != old)
        FHeader.PhotoOrder = value;
    return old;
}

uint8_t TAlbumBrowser::SetEffectOrder(uint8_t value)
{
    uint8_t old = GetEffectOrder();
    if (value != old)
        FHeader.EffectOrder = value;
    return old;
}

void TAlbumBrowser::SetViewSize(int32_t width, int32_t height)
{
    FViewWidth = width;
    FViewHeight = height;
}

void TAlbumBrowser::Refit(int32_t width, int32_t height)
{
    SetViewSize(width, height);
    TNotify listener = std::exchange(OnChange, nullptr);
    struct TRestore {
        TAlbumBrowser& Browser;
        TNotify& Listener;
        ~TRestore() { Browser.OnChange = std::move(Listener); }
    } restore{*this, listener};
    GoTo(GetPhotoIndex());
}

void TAlbumBrowser::ExchangePhoto(TBitmap& bitmap) { SwapInto(bitmap, FBitmap); }

void TAlbumBrowser::AssignPhotoTo(TBitmap* bitmap)
{
    if (!FValid || !bitmap)
        return;
    TCanvasLock lock(FBitmap.Canvas());
    if (FMoving && !FBitmap.Empty())
        CopyShownPart(*bitmap);
    else
        bitmap->Assign(FBitmap);
}

void TAlbumBrowser::DrawOn(TCanvas& canvas)
{
    if (!FValid)
        return;
    TCanvasLock target(canvas);
    TCanvasLock photo(FBitmap.Canvas());
    if (FMoving && !FBitmap.Empty())
        canvas.StretchBlt(0, 0, FPanView.X, FPanView.Y, FBitmap, FPanAt.X, FPanAt.Y, FPanView.X, FPanView.Y);
    else
        canvas.Draw(0, 0, FBitmap);
}

void TAlbumBrowser::CopyToDC(TDeviceContext* dc)
{
    if (!dc)
        return;
    TCanvasLock photo(FBitmap.Canvas());
    if (FMoving && !FBitmap.Empty()) {
        TBitmap shown;
        CopyShownPart(shown);
        dc->CopyBitmap(0, 0, shown);
        return;
    }
    dc->CopyBitmap(0, 0, FBitmap);
}

namespace {

// Text from the album as a message may quote it: bytes other than
// printable ASCII as \xNN, so that none reaches a terminal as a control.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// "Cannot create file %s" for the caller's box, with the reason on stderr
// beside it.
[[noreturn]] void MusicFileFailed(const std::string& path, const std::string& reason)
{
    std::fprintf(stderr, "lumenfold: cannot write the music file %s: %s\n", path.c_str(), reason.c_str());
    throw EFCreateError(path);
}

// Whether Name in Dir is a regular file of ours holding exactly Bytes.
bool HoldsExactly(int dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    TFileDescriptor file(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!file.Valid() || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        uint64_t(st.st_size) != bytes.size())
        return false;
    std::vector<uint8_t> held(bytes.size() + 1); // one more: a file that grew meanwhile
    size_t got = 0;
    while (got < held.size()) {
        ssize_t n = ::pread(file.Get(), held.data() + got, held.size() - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    return got == bytes.size() && std::equal(bytes.begin(), bytes.end(), held.begin());
}

} // namespace

std::string TAlbumBrowser::ExtractMusic(const std::string& exeName)
{
    if (FHeader.MusicSize == 0 || !FValid)
        return {};
    // The program's name without its 4-character extension, then the
    // album's extension: an album is a screen-saver file named NAME.scr, and
    // its tune is NAME.mid (or .wav...) beside the other albums' tunes, one
    // per album, whatever the album file is called. The name must stay one
    // plain entry of the music directory: a program name too short to lose
    // 4 characters, or an extension that is not a plain one (a separator
    // would put the file elsewhere, a control character would reach the
    // terminal in a message), gets nothing written.
    std::string name = exeName.substr(exeName.find_last_of('/') + 1);
    if (name.size() < 4)
        return {};
    std::string ext = MusicExtText(FHeader);
    if (!IsMusicExt(ext)) {
        std::fprintf(stderr,
                     "lumenfold: the album's music is left out: its extension \"%s\" is not a dot and 1 to 8 "
                     "letters or digits\n",
                     Escaped(ext).c_str());
        return {};
    }
    name = name.substr(0, name.size() - 4) + ext;
    // A private directory of ours, not the shared temporary one: there
    // another user could plant the bytes that the synthesizer or the
    // decoder parse. A file found there is reused only when it holds
    // exactly this album's music; anything else (another album's tune, a
    // write cut short) is replaced whole.
    std::string dirPath, reason;
    TFileDescriptor dir = OpenRuntimeDirectory("lumenfold", dirPath, reason);
    std::string path = dirPath + name;
    if (!dir.Valid())
        MusicFileFailed(path, reason);
    std::vector<uint8_t> music;
    ReadBlock(FHeader.MusicOffset, FHeader.MusicSize, music, "the album's music");
    if (HoldsExactly(dir.Get(), name, music))
        return path;
    // Not synced: a private copy, checked byte for byte before each use and
    // written again from the album when a power cut has spoilt it.
    const TReplaceOptions options{.Mode = 0600, .Sync = TSync::None, .TempName = TTempName::Unique};
    if (int error = ReplaceFileAt(dir.Get(), name,
                                  std::string_view(reinterpret_cast<const char*>(music.data()), music.size()), options))
        MusicFileFailed(path, std::strerror(error));
    return path;
}

} // namespace lf
