// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The effect player: animates one picture onto a target canvas by moving a
// transition's progress from 0 to 100 percent (or back) in fixed steps and
// drawing the frame of every step (DrawFrame, FrameComposer.h).
//
// Three ways of driving a transition:
// - unthreaded: Run plays the whole transition in the calling thread; between
//   frames it pumps the thread's messages and otherwise rests (WaitMessage)
//   until the frame's delay has passed or Stop wakes it;
// - threaded: Run starts a TAnimateThread that paces the frames and has each
//   step carried out on the main thread (the player's default and part of
//   its contract: every program here switches it off, the tests play it);
// - manual: Run draws the starting frame only; the caller moves the progress
//   with SetProgress.
//
// The settings are public fields written by the owner, as a rule between
// transitions. The flags that other threads read while a transition runs
// (busy, stopping, manual, progress) are atomics, written whole and read
// afresh; the player takes no lock of its own.
#include "effects/EffectNumbers.h"
#include "effects/FrameComposer.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Canvas.h"
#include "platform/threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace lf {

class TAnimateThread;

class TCustomEffect {
public:
    TCustomEffect(TCanvas& canvas, int32_t width, int32_t height);
    // Ends a running animation thread and waits for it, then frees the
    // picture. The owner must not destroy the player while a frame loop
    // runs in Run on some thread: Stop first and let Run return.
    virtual ~TCustomEffect();
    TCustomEffect(const TCustomEffect&) = delete;
    TCustomEffect& operator=(const TCustomEffect&) = delete;

    // The player keeps its own copy. No bitmap, or an empty one, leaves the
    // player without a picture: Run does nothing until a usable one is set.
    void SetPicture(const TBitmap* bitmap);
    // The same without a copy: the player takes Bitmap's pixels, and Bitmap
    // gets the player's previous picture (empty if it had none). Between
    // transitions only.
    void TakePicture(TBitmap& bitmap);
    // Values above 100 count as 100. Stores and draws only while busy and
    // changed, or always in manual mode.
    void SetProgress(uint8_t value);
    void Run();
    void Stop();

    bool Busy() const { return FBusy; }
    // True while a frame is being drawn (read under the canvas's lock): a
    // drawing reported meanwhile is part of a frame, and OnFrameDrawn
    // follows it.
    bool DrawingFrame() const { return FDrawingFrame; }
    // What the last frame drew (under the canvas's lock).
    const TRegion& LastDrawn() const { return FHistory.Drawn; }
    uint8_t Progress() const { return FProgress; }
    const TBitmap* Picture() const { return FPicture.get(); }

private:
    TCanvas& FCanvas;
    const int32_t FWidth;
    const int32_t FHeight;
    std::unique_ptr<TBitmap> FPicture;

public:
    std::atomic<bool> FThreaded{true};
    std::atomic<TThreadPriority> FThreadPriority{TThreadPriority::tpNormal};
    std::atomic<bool> FManual{false};
    std::atomic<uint8_t> FEffectType{UnsetEffect};
    std::atomic<uint16_t> FStep{4};   // percent per frame
    std::atomic<uint16_t> FDelay{40}; // least milliseconds per frame
    // Called on the drawing thread after each frame, the canvas unlocked:
    // a surface may show the frame now. Set before the first frame.
    std::function<void()> OnFrameDrawn;

private:
    std::atomic<uint8_t> FProgress{0};

public:
    std::atomic<bool> FReverse{false};

private:
    std::atomic<bool> FBusy{false};
    // Not owned: the thread frees itself. FThreadControl outlives it, so
    // Stop and the destructor can wait on it from any thread.
    std::atomic<TAnimateThread*> FThread{nullptr};
    std::atomic<std::shared_ptr<TThreadControl>> FThreadControl;
    std::atomic<bool> FStopping{false};

    friend class TAnimateThread;
    uint8_t EndValue() const { return FReverse ? 0 : 100; }
    uint8_t NextProgress() const;
    void Start();
    void Animate();
    void ThreadDone();
    void DrawFrame();
    // The next frame draws everything again (a new picture, a new run).
    void ForgetFrames();

    // What earlier frames left on the canvas, valid while the canvas has
    // seen no drawing since (its change count) and the effect is the same;
    // under the canvas's lock.
    TFrameHistory FHistory;
    uint64_t FHistoryChanges = 0;
    int FHistoryEffect = -1;
    bool FDrawingFrame = false;
};

// The name the show, the tools and the tests create the player by.
using TEffect = TCustomEffect;

} // namespace lf
