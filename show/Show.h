// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The show itself, apart from any window: the album's photos one after
// another, each change animated by a transition, the music playing.
//
// A show owns a frame bitmap of its surface's size in device pixels. Every
// drawing goes into the frame under the canvas's lock, from whichever
// thread draws (the pacing thread draws the transitions, the GUI thread
// paints), and each drawing asks the surface, on the GUI thread, to show
// the area it changed; drawings in quick succession share one request.
//
// The show follows its surface's size: at once the frame takes the new size
// and shows the current picture over all of it; the pacing thread then
// refits the current photo and the effect player to it, and fits every
// later slide to it.
//
// Threads: the constructor, Paint, Resize, Start, End and the destructor run
// on the GUI thread; the pacing thread (TBrowserThread) calls PhotoDelayMs,
// TransitionRunning, FitToView and NextSlide. Nothing here knows a widget:
// the surface is the only way out.
#include "album/AlbumBrowser.h"
#include "effects/Effect.h"
#include "platform/raster/Bitmap.h"
#include "settings/Settings.h"

#include <QObject>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace lf {

class TBrowserThread;
class TPlaySound;
class TShowGroup;
class TShowSurface;

// The five settings a show plays by; Load reads them from the settings file.
using TShowSettings = TSettings;

// Whether a show plays the album's music: never (a preview, a window given
// by id), or as the settings' Play Sound says.
enum class TShowMusic { Silent, AsSettingsSay };

class TShow : public QObject {
public:
    // Opens the album carried by AlbumFile at the surface's size and loads
    // photo 0, with its music as Music says. Fails with the error of the
    // file, the container or the photo. A file that carries no album gives a
    // show that is not Valid.
    TShow(TShowSurface& surface, const std::string& albumFile, const TShowSettings& settings, TShowMusic music);
    ~TShow() override;
    TShow(const TShow&) = delete;
    TShow& operator=(const TShow&) = delete;

    bool Valid() const { return FBrowser && FBrowser->Valid(); }
    const TShowSettings& Settings() const { return FSettings; }
    TBitmap& Frame() { return FFrame; }
    TAlbumBrowser& Browser() { return *FBrowser; }

    // GUI thread. Paint draws the current picture into the frame (over all
    // of it while the photo waits to be refitted to a new size); Start sets
    // the pacing going; the music follows once the first picture is shown.
    void Paint();
    void Start();
    // GUI thread: the surface now has this size in device pixels.
    void Resize(int32_t width, int32_t height);
    // GUI thread: the surface lost Area; it is presented again soon.
    void Invalidate(const TRect& area);
    // GUI thread: presents what was drawn since the last present now, not
    // after the event loop's next round.
    void PresentNow();
    // Any thread: stops the running transition and every later one; the
    // owner then closes the surface. Idempotent.
    void End();
    bool Ending() const { return FEnding; }
    // GUI thread: stops and waits for the pacing thread, the music and the
    // effect player. The destructor does the same.
    void Close();
    // True while a transition is drawing. On the pacing thread, or under
    // the frame's lock.
    bool TransitionRunning() const;

    // Any thread: while paused, the time to the next slide stands still (a
    // running transition ends as it is); SkipToNext has the next slide come
    // as soon as no transition runs, paused or not. For a preview's buttons.
    void SetPaused(bool paused) { FPaused = paused; }
    bool Paused() const { return FPaused; }
    void SkipToNext() { FSkipRequested = true; }

    // Pacing thread.
    int32_t PhotoDelayMs() const;
    // Whether a skip was asked for since the last call.
    bool TakeSkipRequest() { return FSkipRequested.exchange(false); }
    // Brings the browser's view, the current photo and the effect player to
    // the surface's size if it has changed (between slide changes only).
    void FitToView();
    // One step in the photo order; plays the slide change on this thread.
    // In a group, the slide the group deals, together with the others.
    void NextSlide();
    // The current slide has rested RestMs (idle, between slide changes):
    // where the album asks for motion, the part of it shown moves on
    // (album/Pan.h), drawn from that alone.
    void Rest(int32_t restMs);

    // GUI thread, before Start: plays as one of Group's shows (one per
    // monitor, show/ShowGroup.h), from the slide the group gives it. The
    // group must outlive the show's Close.
    void JoinGroup(TShowGroup& group);

    // Called on the pacing thread when the show cannot go on at all (memory
    // ran out): the owner ends it. Unset, the pacing alone ends.
    std::function<void(const char* what)> OnCannotGoOn;

    // Called on the drawing thread under the frame's lock after each
    // drawing between transitions (progress -1) and after each transition
    // frame (with its progress): the frame as it is now. For tests that
    // compare what two surfaces were shown.
    std::function<void(const TBitmap& frame, int progress)> OnFrame;

private:
    void SlideChange();
    // The browser's photo to the effect player (Lend), or back.
    void LendPhoto(bool lend);
    void RequestPresent(const TRegion& changed, bool inFrame);
    // The changed area to the surface, on the calling thread.
    void PresentDirty();
    void WatchFrames(TEffect& player);
    void FrameDrawn(TEffect& player);
    void StartMusic();
    void LogFrame(int progress);

    TShowSurface& FSurface;
    TShowSettings FSettings;
    TBitmap FFrame;
    std::unique_ptr<TScreenBrowser> FBrowser;
    std::unique_ptr<TEffect> FEffect;
    std::unique_ptr<TPlaySound> FSound;
    std::unique_ptr<TBrowserThread> FBrowserThread;
    TShowGroup* FGroup = nullptr;
    std::string FAlbumFile;
    std::atomic<bool> FEnding{false};
    std::atomic<bool> FPaused{false};
    std::atomic<bool> FSkipRequested{false};
    // Kept by the GUI thread for the pacing thread's slide changes.
    std::atomic<int32_t> FSurfaceWidth{0}, FSurfaceHeight{0};
    // The size the browser fits photos to and the effect player works at;
    // changed by the pacing thread only once it runs.
    std::atomic<int32_t> FFittedWidth{0}, FFittedHeight{0};
    // Keeps End's Stop off an effect player that FitToView replaces.
    mutable std::mutex FEffectMutex;
    std::atomic<bool> FPresentPending{false};
    // Drawn since the last present, the exact area as rectangles that may
    // overlap; under the frame's lock.
    TRegion FDirty;
    // Between the browser and the effect player while the photo is lent:
    // empty otherwise (pacing thread, under the frame's lock).
    TBitmap FPicture;
    bool FPhotoLent = false, FPhotoCopied = false;
    bool FMusicAllowed = true;
    bool FMusicStarted = false;
    // Diagnostics: with LUMENFOLD_FRAME_LOG set, the time of each transition
    // frame (once it is drawn) goes to that file, for the pacing benchmark;
    // with LUMENFOLD_PRESENT_LOG set, the time and the bytes of each present
    // (the rectangles handed to the surface), for the CPU benchmark.
    FILE* FFrameLog = nullptr;
    FILE* FPresentLog = nullptr;
    int FLoggedProgress = -1;
    // With LUMENFOLD_START_LOG set: how long photo 0 took to load (file,
    // container, decode and fit) and when it was first on the screen (the
    // tick), for the start-up benchmark.
    FILE* FStartLog = nullptr;
};

} // namespace lf
