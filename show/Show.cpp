// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/Show.h"

#include "music/PlaySound.h"
#include "platform/core/IntMath.h"
#include "platform/core/Ticks.h"
#include "platform/qt/ErrorBox.h"
#include "platform/raster/Canvas.h"
#include "show/BrowserThread.h"
#include "show/Caption.h"
#include "show/ShowGroup.h"
#include "show/ShowSurface.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

namespace lf {

namespace {

// When the program's own code began to run (static initialisation), on the
// tick clock, for the start-up log.
const uint32_t ProgramStartTick = uint32_t(
    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());

// The show that writes the diagnostic logs: one at a time (several play
// at once on several monitors), the first made.
std::atomic<const TShow*> LogsOwner{nullptr};

bool TakeLogs(const TShow* show)
{
    const TShow* none = nullptr;
    return LogsOwner.compare_exchange_strong(none, show);
}

FILE* OpenLog(const char* variable, bool lineBuffered)
{
    const char* path = std::getenv(variable);
    FILE* log = path && *path ? std::fopen(path, "w") : nullptr;
    // Line by line: a termination cut short by its grace period must not
    // lose what was measured.
    if (log && lineBuffered)
        std::setvbuf(log, nullptr, _IOLBF, 0);
    return log;
}

void CloseLog(FILE*& log)
{
    if (log)
        std::fclose(log);
    log = nullptr;
}

std::unique_ptr<TEffect> MakeEffectPlayer(TCanvas& canvas, int32_t width, int32_t height, uint16_t delay)
{
    auto player = std::make_unique<TEffect>(canvas, width, height);
    player->FDelay = delay;
    // The pacing thread plays each transition itself, frame by frame.
    player->FThreaded = false;
    return player;
}

} // namespace

TShow::TShow(TShowSurface& surface, const std::string& albumFile, const TShowSettings& settings, TShowMusic music)
    : FSurface(surface), FSettings(settings), FAlbumFile(albumFile), FMusicAllowed(music == TShowMusic::AsSettingsSay)
{
    const int32_t width = surface.SurfaceWidth(), height = surface.SurfaceHeight();
    FSurfaceWidth = width;
    FSurfaceHeight = height;
    FFittedWidth = width;
    FFittedHeight = height;
    FFrame.SetPixelFormat(TPixelFormat::pf32bit);
    FFrame.SetPixelStore(surface.FrameStore());
    FFrame.SetSize(width, height);
    const bool logs = TakeLogs(this);
    if (logs) {
        FFrameLog = OpenLog("LUMENFOLD_FRAME_LOG", true);
        FPresentLog = OpenLog("LUMENFOLD_PRESENT_LOG", true);
    }
    FFrame.Canvas().OnChangedArea = [this](const TRegion& changed) {
        // A transition's frame is noted once it is whole (FrameDrawn).
        const bool inFrame = FEffect && FEffect->DrawingFrame();
        if (!inFrame && OnFrame)
            OnFrame(FFrame, FEffect && FEffect->Busy() ? FEffect->Progress() : -1);
        RequestPresent(changed, inFrame);
    };

    // The frame delay is a 16-bit field of the player: a delay in the
    // settings file beyond it keeps its low 16 bits, as the file is read
    // without range checks.
    FEffect =
        MakeEffectPlayer(FFrame.Canvas(), width, height, uint16_t(WrapMul(FSettings.EffectDelay, EffectDelayUnitMs)));
    WatchFrames(*FEffect);

    uint32_t loadStart = GetTickCount();
    FBrowser = std::make_unique<TScreenBrowser>(albumFile, width, height, CaptionDrawer());
    if (logs)
        FStartLog = OpenLog("LUMENFOLD_START_LOG", false);
    if (FStartLog)
        std::fprintf(FStartLog, "main %u\ncreate %u\nload %u\n", ProgramStartTick, loadStart,
                     GetTickCount() - loadStart);
    // The frame shows the photo while the next one loads: the browser
    // need not hold it meanwhile (a frame's worth of memory less).
    FBrowser->SetPhotoHold(TPhotoHold::NotWhileLoading);
    FBrowser->SetPhotoOrder(FSettings.PhotoSeq);
    FBrowser->SetEffectOrder(FSettings.EffectSeq);
    FBrowser->SetStatus(TBrowserStatus::InShow);
    FBrowser->OnChange = [this](TAlbumBrowser&) { SlideChange(); };
}

TShow::~TShow() { Close(); }

void TShow::Start()
{
    if (FBrowserThread || FEnding)
        return;
    try {
        FBrowserThread = std::make_unique<TBrowserThread>(*this);
    } catch (const std::system_error& e) {
        // Without its pacing thread the show would stand on its first photo
        // for ever: a thread that cannot be had is memory that ran out.
        if (!OnCannotGoOn)
            throw;
        OnCannotGoOn((std::string("not enough memory to start the show's thread (") + e.what() + ")").c_str());
    }
    // The music starts once the first picture is on the screen: opening it
    // (a soundfont to load) must not hold the picture back.
}

void TShow::Paint()
{
    if (!FBrowser)
        return;
    TCanvas& canvas = FFrame.Canvas();
    if (FFittedWidth == FFrame.Width() && FFittedHeight == FFrame.Height()) {
        TCanvasLock lock(canvas);
        // The new photo, wherever it is: lent to the player for its
        // transition, or the browser's.
        if (FPhotoLent) {
            if (const TBitmap* photo = FEffect->Picture())
                canvas.Draw(0, 0, *photo);
        } else {
            FBrowser->DrawOn(canvas);
        }
        return;
    }
    // The size has just changed and the photo is not refitted yet: the
    // current photo in the middle, black around it, over the whole frame.
    TBitmap photo;
    FBrowser->AssignPhotoTo(&photo);
    TCanvasLock lock(canvas);
    canvas.FillRect({0, 0, FFrame.Width(), FFrame.Height()}, 0);
    if (!photo.Empty())
        canvas.Draw((FFrame.Width() - photo.Width()) / 2, (FFrame.Height() - photo.Height()) / 2, photo);
}

void TShow::Resize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || FEnding)
        return;
    {
        TCanvasLock lock(FFrame.Canvas());
        if (width == FFrame.Width() && height == FFrame.Height())
            return;
        FFrame.SetSize(width, height); // black
        FSurfaceWidth = width;
        FSurfaceHeight = height;
        RequestPresent(TRegion::FromRect(0, 0, width, height), false);
    }
    RunHandler([this] { Paint(); });
}

void TShow::Invalidate(const TRect& area)
{
    TCanvasLock lock(FFrame.Canvas());
    RequestPresent(TRegion::FromRect(area.Left, area.Top, area.Right, area.Bottom), false);
}

void TShow::End()
{
    FEnding = true;
    if (FGroup)
        FGroup->Wake();
    std::lock_guard effect(FEffectMutex);
    if (FEffect)
        FEffect->Stop();
}

void TShow::JoinGroup(TShowGroup& group)
{
    FGroup = &group;
    const int32_t photo = group.Join(*this);
    if (photo < 0 || !FBrowser)
        return;
    // Its first slide, before anything is shown: no slide change.
    TAlbumBrowser::TNotify listener = std::exchange(FBrowser->OnChange, nullptr);
    struct TRestore {
        TAlbumBrowser& Browser;
        TAlbumBrowser::TNotify& Listener;
        ~TRestore() { Browser.OnChange = std::move(Listener); }
    } restore{*FBrowser, listener};
    FBrowser->GoTo(photo);
}

void TShow::Close()
{
    End();
    if (FBrowserThread) {
        FBrowserThread->Stop();
        FBrowserThread->WaitFor();
        FBrowserThread.reset();
    }
    if (FGroup) {
        FGroup->Leave(*this);
        FGroup = nullptr;
    }
    FBrowser.reset();
    FSound.reset();
    if (FEffect) {
        if (FEffect->Busy())
            FEffect->Stop();
        FEffect.reset();
    }
    CloseLog(FFrameLog);
    CloseLog(FStartLog);
    CloseLog(FPresentLog);
    const TShow* self = this;
    LogsOwner.compare_exchange_strong(self, nullptr);
}

bool TShow::TransitionRunning() const
{
    // The player is replaced only by the pacing thread and only under both
    // the frame's lock and the effect mutex: either thread may read it here.
    return FEffect && FEffect->Busy();
}

int32_t TShow::PhotoDelayMs() const { return WrapMul(FSettings.PhotoDelay, PhotoDelayUnitMs); }

void TShow::FitToView()
{
    int32_t w = FSurfaceWidth, h = FSurfaceHeight;
    if ((w == FFittedWidth && h == FFittedHeight) || w <= 0 || h <= 0 || FEnding)
        return;
    {
        std::lock_guard effect(FEffectMutex);
        TCanvasLock lock(FFrame.Canvas());
        FEffect = MakeEffectPlayer(FFrame.Canvas(), w, h, FEffect->FDelay.load());
        WatchFrames(*FEffect);
    }
    FBrowser->Refit(w, h);
    FFittedWidth = w;
    FFittedHeight = h;
    TCanvasLock lock(FFrame.Canvas());
    if (FFrame.Width() == w && FFrame.Height() == h)
        FBrowser->DrawOn(FFrame.Canvas());
}

void TShow::NextSlide()
{
    if (!FGroup)
        return FBrowser->Advance();
    try {
        const int32_t photo = FGroup->Deal(*this);
        if (photo >= 0 && !FEnding)
            FBrowser->GoTo(photo);
    } catch (...) {
        FGroup->Leave(*this); // the others go on without it
        throw;
    }
}

void TShow::SlideChange()
{
    // In a group, the transitions start once every show has its slide.
    if (FGroup)
        FGroup->Loaded(*this);
    uint8_t e = FBrowser->NextEffect();
    FEffect->FEffectType = e;
    if (e == 0) {
        FBrowser->DrawOn(FFrame.Canvas());
        return;
    }
    // The size the photo was fitted to and the effect player works at; a
    // size change since is taken up after the slide change (FitToView).
    // The black picture stays with the player between slide changes: a
    // bitmap never written, whose pages are the system's zero page until
    // then, so it costs no memory (its pixels are 0, black; the top byte
    // is unused). The photo goes to the player for its transition and comes
    // back after it, without a copy: the show holds the frame and one
    // photo, and the browser's next load lets that one go first.
    const int32_t w = FFittedWidth, h = FFittedHeight;
    const TBitmap* held = FEffect->Picture();
    if (!held || held->Width() != w || held->Height() != h) {
        TBitmap black(w, h);
        FEffect->TakePicture(black);
    }
    if (FEnding)
        return;
    FEffect->Run();
    if (FEnding)
        return;
    LendPhoto(true);
    struct TGiveBack {
        TShow& Show;
        ~TGiveBack() { Show.LendPhoto(false); }
    } giveBack{*this};
    FEffect->Run();
}

void TShow::LendPhoto(bool lend)
{
    // Under the frame's lock: a paint meanwhile draws the photo from where
    // it is. FPicture is empty while the browser holds the photo. A slide
    // that pans is larger than the view: the player gets a copy of the part
    // shown instead, let go after its transition.
    TCanvasLock lock(FFrame.Canvas());
    if (lend == FPhotoLent)
        return;
    if (lend) {
        FPhotoCopied = FBrowser->Moving();
        if (FPhotoCopied)
            FBrowser->AssignPhotoTo(&FPicture);
        else
            FBrowser->ExchangePhoto(FPicture); // the photo
        FEffect->TakePicture(FPicture);        // the player's black in return
    } else {
        FEffect->TakePicture(FPicture);
        if (FPhotoCopied)
            FPicture.SetSize(0, 0);
        else
            FBrowser->ExchangePhoto(FPicture);
    }
    FPhotoLent = lend;
}

void TShow::Rest(int32_t restMs)
{
    if (FBrowser && !FEnding && FBrowser->PanTo(restMs))
        FBrowser->DrawOn(FFrame.Canvas());
}

void TShow::LogFrame(int progress)
{
    // Under the frame's lock on the drawing thread; one line per new progress.
    if (progress == FLoggedProgress)
        return;
    FLoggedProgress = progress;
    if (progress >= 0)
        std::fprintf(FFrameLog, "%u %d\n", GetTickCount(), progress);
}

void TShow::WatchFrames(TEffect& player)
{
    player.OnFrameDrawn = [this, &player] { FrameDrawn(player); };
}

void TShow::FrameDrawn(TEffect& player)
{
    // On the drawing thread, the frame whole. The starting frame, where it
    // draws nothing, is no step of the transition yet.
    {
        TCanvasLock lock(FFrame.Canvas());
        const int progress = player.Progress();
        if (progress != (player.FReverse ? 100 : 0) || player.LastDrawn().PieceArea() > 0) {
            if (FFrameLog)
                LogFrame(progress);
            if (OnFrame)
                OnFrame(FFrame, progress);
        }
    }
    if (FSurface.PresentsWhereDrawn())
        PresentDirty();
}

void TShow::RequestPresent(const TRegion& changed, bool inFrame)
{
    // Under the frame's lock on the drawing thread: note what changed and
    // have it shown: at the end of the frame where the surface presents on
    // this thread, else by the GUI thread, once per batch of drawings.
    FDirty.Add(changed);
    if (inFrame && FSurface.PresentsWhereDrawn())
        return;
    if (FPresentPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { PresentNow(); }, Qt::QueuedConnection);
}

void TShow::PresentDirty()
{
    TRegion dirty;
    {
        TCanvasLock lock(FFrame.Canvas());
        FPresentPending = false;
        dirty = std::exchange(FDirty, TRegion());
    }
    // What reaches beyond the frame (an exposure of a bigger window) is
    // cut by the surface (its host, show/ShowHost.h).
    const int64_t area = dirty.PieceArea();
    if (area == 0)
        return;
    if (FPresentLog)
        std::fprintf(FPresentLog, "%u %lld\n", GetTickCount(), static_cast<long long>(area) * 4);
    FSurface.Present(FFrame, dirty);
}

void TShow::PresentNow()
{
    PresentDirty();
    if (!FBrowserThread)
        return;
    if (FStartLog) {
        std::fprintf(FStartLog, "shown %u\n", GetTickCount());
        CloseLog(FStartLog);
    }
    if (!FMusicStarted)
        RunHandler([this] { StartMusic(); });
}

void TShow::StartMusic()
{
    if (FMusicStarted || FEnding || !FMusicAllowed || !FBrowser)
        return;
    FMusicStarted = true;
    std::string path = FBrowser->ExtractMusic(FAlbumFile);
    FSound = std::make_unique<TPlaySound>(path);
    if (FSound->Opened() && FSettings.PlaySound)
        FSound->Play();
}

} // namespace lf
