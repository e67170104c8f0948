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

#include <exception>
#include <optional>
#include <thread>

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
    TAlbumContainer album = ReadAlbumContainer(*FStream);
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
void TAlbumBrowser::ReadBlock(uint32_t offset, uint32_t size, std::vector<uint8_t>& block) const
{
    if (!FStream || size > uint32_t(INT32_MAX) || int64_t(offset) + int64_t(size) > FStream->Size())
        throw EReadError();
    block.resize(size);
    FStream->ReadBufferAt(offset, block.data(), int32_t(size));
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
    ReadBlock(entry.Offset, entry.Size, FBlock);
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

namespace {

void FillBlack(TBitmap& bitmap, const TRect& area)
{
    for (int32_t y = area.Top; y < area.Bottom; ++y)
        std::fill_n(bitmap.ScanLine(y) + area.Left, area.Width(), 0xFF000000u);
}

} // namespace

void TAlbumBrowser::LoadPair(TBitmap& bitmap, const TSlide& pair, int32_t& failed)
{
    const TPhotoEntry left = FPhotos.at(size_t(pair.First)), right = FPhotos.at(size_t(pair.Second));
    failed = pair.First;
    std::optional<TJpegImage> first;
    if (left.Size != 0) {
        ReadBlock(left.Offset, left.Size, FBlock);
        first.emplace(FBlock.data(), FBlock.size());
    }
    LetGo(bitmap);
    const TPanPoint slide = SlideSize();
    FBackBitmap.SetSize(slide.X, slide.Y);
    FBackBitmap.SetPixelFormat(TPixelFormat::pf24bit);
    if (FBackBitmap.Empty())
        return Install(bitmap, {}, {});
    // The odd column, if any, goes to the right half.
    const TRect leftView{0, 0, slide.X / 2, slide.Y}, rightView{slide.X / 2, 0, slide.X, slide.Y};
    const bool blur = FPresentation.Backdrop == TBackdrop::Blur;
    TRect leftRect, rightRect;
    std::exception_ptr rightError;
    std::thread helper([&] {
        try {
            if (right.Size == 0)
                return FillBlack(FBackBitmap, rightView);
            ReadBlock(right.Offset, right.Size, FPairBlock);
            TJpegImage second(FPairBlock.data(), FPairBlock.size());
            rightRect = FPairFitter.FitInto(second, FBackBitmap, rightView);
            if (blur)
                FPairBackdrop.Paint(FBackBitmap, rightRect, rightView);
        } catch (...) {
            rightError = std::current_exception();
        }
    });
    try {
        if (first) {
            leftRect = FFitter.FitInto(*first, FBackBitmap, leftView);
            if (blur)
                FBackdrop.Paint(FBackBitmap, leftRect, leftView);
        } else {
            FillBlack(FBackBitmap, leftView);
        }
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    failed = pair.Second;
    if (rightError)
        std::rethrow_exception(rightError);
    if (first)
        DrawCaption(FBackBitmap, leftRect, pair.First);
    if (right.Size != 0)
        DrawCaption(FBackBitmap, rightRect, pair.Second);
    // A pair pans as one picture, towards its middle.
    Install(bitmap, {0, 0, slide.X, slide.Y}, {});
}

// Into the back bitmap, which nothing else sees yet: the current photo stays
// on show meanwhile, and a transition never waits for this.
void TAlbumBrowser::Present(TBitmap& bitmap, const TRect& photoRect)
{
    if (bitmap.Empty())
        return;
    if (FPresentation.Backdrop == TBackdrop::Blur)
        FBackdrop.Paint(bitmap, photoRect);
    DrawCaption(bitmap, photoRect, FLoadingIndex);
}

void TAlbumBrowser::DrawCaption(TBitmap& bitmap, const TRect& photoRect, int32_t photo)
{
    if (FPresentation.Caption == TCaptionKind::None || !FDrawCaption || photo < 0 ||
        size_t(photo) >= FPresentation.Captions.size())
        return;
    const std::string& caption = FPresentation.Captions[size_t(photo)];
    if (!caption.empty())
        FDrawCaption(bitmap, photoRect, FPresentation.Caption, caption);
}

const std::vector<int32_t>& TAlbumBrowser::Starts()
{
    const int32_t count = GetPhotoCount();
    if (FStartsFor != count) {
        FStarts = SlideStarts(FPresentation.PairedWithNext, count);
        FStartsFor = count;
    }
    return FStarts;
}

bool TAlbumBrowser::PairsShown()
{
    return FViewWidth > FViewHeight && Starts().size() < size_t(std::max(GetPhotoCount(), 0));
}

TSlide TAlbumBrowser::SlideAt(int32_t index)
{
    const int32_t count = GetPhotoCount();
    if (index < 0 || index >= count)
        return {};
    if (!PairsShown())
        return {index, -1};
    const std::vector<int32_t>& starts = Starts();
    auto at = std::lower_bound(starts.begin(), starts.end(), index);
    if (at == starts.end() || *at != index)
        return {index, -1}; // the second of a pair, gone to on its own
    const int32_t end = at + 1 == starts.end() ? count : *(at + 1);
    return end - index == 2 ? TSlide{index, index + 1} : TSlide{index, -1};
}

int32_t TAlbumBrowser::SlideCount() { return PairsShown() ? int32_t(Starts().size()) : GetPhotoCount(); }

TSlide TAlbumBrowser::CurrentSlide() { return SlideAt(GetPhotoIndex()); }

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
    } catch (const EReadError&) {
        report(failed, "its block runs past the end of the file");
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
    if (PairsShown())
        return SlideStep(FHeader.PhotoOrder);
    switch (TOrder(FHeader.PhotoOrder)) {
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

// As Advance steps over photos, over slides: the random draw is of a slide,
// forward and backward wrap around, and a single slide is reloaded by the
// random order alone.
void TAlbumBrowser::SlideStep(uint8_t order)
{
    const std::vector<int32_t> starts = Starts();
    const int32_t count = int32_t(starts.size());
    const int32_t slide = int32_t(std::upper_bound(starts.begin(), starts.end(), GetPhotoIndex()) - starts.begin()) - 1;
    switch (TOrder(order)) {
    case TOrder::Random:
        FPhotoIndex = starts[size_t(Random(count))];
        GoTo(GetPhotoIndex());
        break;
    case TOrder::Forward:
    case TOrder::Backward: {
        const int32_t step = TOrder(order) == TOrder::Forward ? 1 : count - 1;
        const int32_t next = starts[size_t((std::max(slide, 0) + step) % count)];
        if (next != GetPhotoIndex())
            GoTo(next);
        break;
    }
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

TPanPoint TAlbumBrowser::SlideSize() const
{
    return FPresentation.Motion ? MotionSlideSize(FViewWidth, FViewHeight) : TPanPoint{FViewWidth, FViewHeight};
}

void TAlbumBrowser::Install(TBitmap& bitmap, const TRect& photoRect, TInterest interest)
{
    TCanvasLock lock(bitmap.Canvas());
    TBitmap old;
    old.TakeOver(bitmap);
    bitmap.TakeOver(FBackBitmap);
    FBackBitmap.TakeOver(old);
    if (&bitmap != &FBitmap)
        return;
    // The slide's pan, from its start; none where the slide is the view's size.
    FPanView = {FViewWidth, FViewHeight};
    FMoving = FBitmap.Width() > FViewWidth || FBitmap.Height() > FViewHeight;
    FPan = FMoving ? PlanPan(FBitmap.Width(), FBitmap.Height(), FViewWidth, FViewHeight, photoRect, interest) : TPan{};
    FPanAt = FPan.From;
}

bool TAlbumBrowser::PanTo(int32_t restMs)
{
    TCanvasLock lock(FBitmap.Canvas());
    const TPanPoint at = PanOffset(FPan, restMs);
    if (!FMoving || at == FPanAt)
        return false;
    FPanAt = at;
    return true;
}

bool TAlbumBrowser::Moving()
{
    TCanvasLock lock(FBitmap.Canvas());
    return FMoving;
}

// The part of the slide the view shows now, into Bitmap (under the photo's lock).
void TAlbumBrowser::CopyShownPart(TBitmap& bitmap) const
{
    bitmap.SetSize(FPanView.X, FPanView.Y);
    bitmap.SetPixelFormat(FBitmap.PixelFormat());
    for (int32_t y = 0; y < FPanView.Y; ++y)
        std::memcpy(bitmap.ScanLine(y), FBitmap.ScanLine(FPanAt.Y + y) + FPanAt.X, size_t(FPanView.X) * 4);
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
    // per album, whatever the album file is called. The name must stay one plain entry of the music
    // directory: an extension with a separator, a name that is "." or "..",
    // or a program name too short to lose 4 characters would put the file
    // elsewhere, so nothing is written.
    std::string name = exeName.substr(exeName.find_last_of('/') + 1);
    if (name.size() < 4)
        return {};
    std::string ext = MusicExtText(FHeader);
    name = name.substr(0, name.size() - 4) + ext;
    if (ext.find('/') != std::string::npos || name.empty() || name == "." || name == "..")
        return {};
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
    ReadBlock(FHeader.MusicOffset, FHeader.MusicSize, music);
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
