// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shared-memory buffers of one surface, filled by the client and read
// by the compositor. A buffer attached to the surface is the compositor's
// until it releases it: the next picture goes into another one, which
// brings up to date only what changed since it was last filled (its missed
// damage). Two take turns while the compositor reads the last one shown; a
// third comes when it holds both; beyond that a change waits for a release.
#include "platform/core/Rect.h"
#include "platform/wayland/Damage.h"

#include <wayland-client.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace lf {

class TBufferPool;

// XRGB8888 pixels in memory shared with the compositor, zeros (black) at
// first.
class TShmBuffer {
public:
    ~TShmBuffer();
    TShmBuffer(const TShmBuffer&) = delete;
    TShmBuffer& operator=(const TShmBuffer&) = delete;

    wl_buffer* Buffer() const { return FBuffer; }
    uint32_t* Pixels() const { return FPixels; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // The compositor reads it: not to be written until it is released.
    bool Busy() const { return FBusy; }
    // It was attached to a surface and committed.
    void Attached() { FBusy = true; }

    // Where the picture changed since this buffer was last filled: all of
    // it when new.
    TDamage Missed;

private:
    friend class TBufferPool;
    TShmBuffer(TBufferPool& pool, int32_t width, int32_t height) : FPool(pool), FWidth(width), FHeight(height) {}
    // Maps the memory and makes the wl_buffer: false when there is none.
    bool Make(wl_shm* shm);
    static void ReleaseEvent(void* data, wl_buffer* buffer);

    TBufferPool& FPool;
    const int32_t FWidth, FHeight;
    wl_buffer* FBuffer = nullptr;
    uint32_t* FPixels = nullptr;
    size_t FBytes = 0;
    bool FBusy = false;
};

class TBufferPool {
public:
    // Shm: the compositor's shared-memory global.
    explicit TBufferPool(wl_shm* shm) : FShm(shm) {}
    TBufferPool(const TBufferPool&) = delete;
    TBufferPool& operator=(const TBufferPool&) = delete;

    // A buffer the compositor does not hold, of Width x Height: one made
    // before (the first that is free), else a new one. Null when all three
    // are busy, or no memory could be had.
    TShmBuffer* FreeBuffer(int32_t width, int32_t height);
    // Every buffer goes: those the compositor holds once it lets go.
    void Retire();
    // Area changed: every buffer misses it until it is filled.
    void Miss(const TRect& area);
    void Miss(const TDamage& area);
    // Whether there are buffers, and of Width x Height.
    bool Empty() const { return FBuffers.empty(); }
    bool OfSize(int32_t width, int32_t height) const;
    size_t Retired() const { return FRetired.size(); }

    // The compositor released a buffer of the pool in use: a change that
    // found them all busy may be shown now.
    std::function<void()> OnReleased;

private:
    friend class TShmBuffer;
    void Released(TShmBuffer& buffer);

    wl_shm* FShm;
    std::vector<std::unique_ptr<TShmBuffer>> FBuffers;
    // Buffers of an earlier size or use, destroyed when the compositor lets go.
    std::vector<std::unique_ptr<TShmBuffer>> FRetired;
};

} // namespace lf
