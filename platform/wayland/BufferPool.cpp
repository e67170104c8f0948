// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/BufferPool.h"

#include "platform/core/FileDescriptor.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace lf {

namespace {

// Hands out shared-memory picture buffers and takes them back when the compositor's release event
// arrives. FreeBuffer reuses the first idle buffer or maps a new one up to this cap, and Miss adds
// each change to the buffers in use, so that a reused one knows what to bring up to date. Retire
// sets aside those still held until their release destroys them.
constexpr size_t MaxBuffers = 3;

} // namespace

TShmBuffer::~TShmBuffer()
{
    if (FBuffer)
        wl_buffer_destroy(FBuffer);
    if (FPixels)
        munmap(FPixels, FBytes);
}

void TShmBuffer::ReleaseEvent(void* data, wl_buffer*)
{
    auto* buffer = static_cast<TShmBuffer*>(data);
    buffer->FPool.Released(*buffer);
}

bool TShmBuffer::Make(wl_shm* shm)
{
    if (FWidth <= 0 || FHeight <= 0)
        return false;
    // Widened before multiplying, so the product is not computed in 32 bits: 1920 x 1080 x 4 gives
    // 8294400 bytes.
    FBytes = size_t(FWidth) * size_t(FHeight) * 4;
    TFileDescriptor fd(memfd_create("lumenfold-frame", MFD_CLOEXEC));
    if (!fd.Valid() || ftruncate(fd.Get(), off_t(FBytes)) != 0)
        return false;
    void* pixels = mmap(nullptr, FBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
    if (pixels == MAP_FAILED)
        return false;
    FPixels = static_cast<uint32_t*>(pixels);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd.Get(), int32_t(FBytes));
    FBuffer = wl_shm_pool_create_buffer(pool, 0, FWidth, FHeight, FWidth * 4, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps what it needs of the pool.
    wl_shm_pool_destroy(pool);
    static constexpr wl_buffer_listener listener = {.release = ReleaseEvent};
    // The listener keeps this address, so the object must not move; the pool's lists move only the
    // unique_ptr.
    wl_buffer_add_listener(FBuffer, &listener, this);
    Missed = TDamage({0, 0, FWidth, FHeight});
    return true;
}

TShmBuffer* TBufferPool::FreeBuffer(int32_t width, int32_t height)
{
    // An idle buffer is returned whatever its size: the caller must check OfSize and call Retire
    // before asking for another size.
    for (auto& buffer : FBuffers)
        if (!buffer->Busy())
            return buffer.get();
    if (FBuffers.size() >= MaxBuffers)
        return nullptr;
    std::unique_ptr<TShmBuffer> buffer(new TShmBuffer(*this, width, height));
    if (!buffer->Make(FShm))
        return nullptr;
    FBuffers.push_back(std::move(buffer));
    return FBuffers.back().get();
}

void TBufferPool::Retire()
{
    for (auto& buffer : FBuffers)
        if (buffer->Busy())
            FRetired.push_back(std::move(buffer));
    // Destroys the idle buffers; the held ones left only null pointers behind.
    FBuffers.clear();
}

void TBufferPool::Miss(const TRect& area)
{
    for (auto& buffer : FBuffers)
        buffer->Missed.Add(area);
}

void TBufferPool::Miss(const TDamage& area)
{
    for (auto& buffer : FBuffers)
        buffer->Missed.Add(area);
}

bool TBufferPool::OfSize(int32_t width, int32_t height) const
{
    return !FBuffers.empty() && FBuffers.front()->Width() == width && FBuffers.front()->Height() == height;
}

void TBufferPool::Released(TShmBuffer& buffer)
{
    buffer.FBusy = false;
    // Erasing destroys the buffer, so the reference is dead afterwards. A retired buffer gives the
    // pool nothing to draw into, hence no OnReleased.
    if (std::erase_if(FRetired, [&buffer](const auto& retired) { return retired.get() == &buffer; }))
        return;
    if (OnReleased)
        OnReleased();
}

} // namespace lf
