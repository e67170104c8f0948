// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/Effect.h"

#include "effects/AnimateThread.h"
#include "effects/FrameComposer.h"
#include "platform/threads/MessagePump.h"
#include "platform/core/Ticks.h"

#include <algorithm>

namespace lf {

TCustomEffect::TCustomEffect(TCanvas& canvas, int32_t width, int32_t height)
    : FCanvas(canvas), FWidth(width), FHeight(height), FPicture(std::make_unique<TBitmap>())
{}

TCustomEffect::~TCustomEffect()
{
    if (auto control = FThreadControl.load()) {
        // The thread starts as it is made, so it is never found suspended.
        control->Terminate();
        control->WaitFor();
    }
}

void TCustomEffect::ForgetFrames()
{
    TCanvasLock lock(FCanvas);
    FHistoryEffect = -1;
    FHistory.Clear();
}

void TCustomEffect::SetPicture(const TBitmap* bitmap)
{
    ForgetFrames();
    if (!bitmap || bitmap->Empty()) {
        FPicture.reset();
        return;
    }
    if (!FPicture)
        FPicture = std::make_unique<TBitmap>();
    FPicture->Assign(*bitmap);
}

void TCustomEffect::TakePicture(TBitmap& bitmap)
{
    ForgetFrames();
    if (!FPicture)
        FPicture = std::make_unique<TBitmap>();
    TBitmap previous;
    previous.TakeOver(*FPicture);
    FPicture->TakeOver(bitmap);
    bitmap.TakeOver(previous);
    if (FPicture->Empty())
        FPicture.reset();
}

uint8_t TCustomEffect::NextProgress() const
{
    // At full width, so that any step lands on the end value, not past it.
    int progress = FProgress, step = FStep;
    if (FReverse)
        return uint8_t(progress < step ? 0 : progress - step);
    return uint8_t(std::min(progress + step, 100));
}

void TCustomEffect::SetProgress(uint8_t value)
{
    if (value > 100)
        value = 100;
    if (!((FBusy && value != FProgress) || FManual))
        return;
    FProgress = value;
    if (FPicture)
        DrawFrame();
}

void TCustomEffect::Run()
{
    if (FBusy || !FPicture)
        return;
    FBusy = true;
    try {
        Start();
        if (!FManual)
            Animate();
    } catch (...) {
        FBusy = false;
        throw;
    }
}

void TCustomEffect::Start()
{
    ForgetFrames();
    SetProgress(FReverse ? 100 : 0);
}

void TCustomEffect::Animate()
{
    if (FThreaded) {
        new TAnimateThread(*this); // stores itself in FThread; frees itself
        return;
    }
    // Why a frame loop stops early; Stop wakes the rest below.
    auto interrupted = [this] { return !FBusy || FManual || FStopping; };
    bool done;
    do {
        uint32_t t0 = GetTickCount();
        SetProgress(NextProgress());
        done = FProgress == EndValue();
        if (done)
            break;
        // Pump at least once, then rest until strictly more than the delay
        // has passed since the frame began, pumping whatever arrives
        // meanwhile. The rest never spins: it ends at the deadline, at a
        // message, or at Stop. It is cut into pieces of at most MaxRest, so
        // that the manual switch, which wakes nobody, is seen soon enough.
        constexpr uint32_t MaxRest = 100;
        for (;;) {
            ProcessMessages();
            uint32_t elapsed = TickSpan(t0, GetTickCount());
            if (elapsed > FDelay || interrupted())
                break;
            WaitMessage(std::min<uint32_t>(FDelay + 1u - elapsed, MaxRest), interrupted);
        }
    } while (!interrupted());
    if (done)
        ThreadDone();
}

void TCustomEffect::ThreadDone()
{
    FThread = nullptr;
    FThreadControl.store(std::shared_ptr<TThreadControl>());
    if (FStopping || !FManual)
        FBusy = false;
}

void TCustomEffect::Stop()
{
    if (!FBusy || FStopping.exchange(true))
        return;
    struct TClear {
        std::atomic<bool>& Flag;
        ~TClear() { Flag = false; }
    } clear{FStopping};
    if (auto control = FThreadControl.load()) {
        control->Terminate();
        control->WaitFor();
    } else {
        ThreadDone();
    }
    // A frame loop resting on another thread looks at the flags now.
    WakeMessageWaits();
}

void TCustomEffect::DrawFrame()
{
    {
        TCanvasLock lock(FCanvas); // the progress and settings read under the lock
        const int effect = FEffectType;
        if (FHistoryEffect != effect || FHistoryChanges != FCanvas.Changes())
            FHistory.Clear();
        struct TDrawing {
            bool& Flag;
            ~TDrawing() { Flag = false; }
        };
        FDrawingFrame = true;
        TDrawing drawing{FDrawingFrame};
        FHistoryEffect = -1; // until the frame is whole
        lf::DrawFrame(FCanvas, *FPicture, effect, FrameMetrics(FWidth, FHeight, FProgress, FStep), FHistory);
        FHistoryEffect = effect;
        FHistoryChanges = FCanvas.Changes();
    }
    if (OnFrameDrawn)
        OnFrameDrawn();
}

} // namespace lf
