// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/Packer.h"

#include "album/AlbumWriter.h"
#include "albumkit/PackError.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace lf::pack {

namespace {

void CheckCancel(const std::atomic<bool>* cancel)
{
    if (cancel && cancel->load())
        throw EPackCancelled();
}

// A photo of an album input, as it is stored there.
TPreparedPhoto ReadStoredPhoto(const TPhotoSource& source)
{
    TPreparedPhoto photo;
    photo.Jpeg = ReadAlbumBlock(source.Path, source.AlbumFile, source.Block.Offset, int32_t(source.Block.Size));
    photo.InputSize = source.Block.Size;
    return photo;
}

// The photos shared out between workers, one at a time, in the album's
// order; the packing thread meanwhile reports their progress.
class TPhotoBatch {
public:
    TPhotoBatch(const TPackPlan& plan, TSpool& spool, const std::atomic<bool>* cancel)
        : FPlan(plan), FSpool(spool), FCancel(cancel), FStored(plan.Photos.size()), FErrors(plan.Photos.size()),
          FFailures(plan.Photos.size())
    {}

    // A worker: takes photos until none is left, one has failed or the run
    // is cancelled.
    void Work()
    {
        for (size_t i = 0; Take(i);) {
            const TPhotoSource& source = FPlan.Photos[i];
            try {
                TPreparedPhoto photo =
                    source.Stored ? ReadStoredPhoto(source) : PreparePhoto(source.Path, FPlan.PhotoOptions);
                FStored[i] = {FSpool.Add(photo.Jpeg), int64_t(photo.Jpeg.size()), photo.InputSize, photo.Changes};
            } catch (const EAlbumChanged&) {
                Fail(i, std::current_exception());
            } catch (const std::exception& e) {
                if (FPlan.LeaveOutFailed) {
                    FStored[i].LeftOut = true;
                    FErrors[i] = e.what(); // each worker its own photos
                } else {
                    Fail(i, std::make_exception_ptr(EPackError(e.what())));
                }
            }
            Done();
        }
        EndPhotoThread();
    }

    // Tells Listener of every start and end until the workers have stopped.
    void Report(TPackListener& listener)
    {
        std::unique_lock<std::mutex> lock(FMutex);
        for (;;) {
            listener.Update(FDone, FPlan.Photos.size(), FCurrent);
            if (FDone == FNext && (Stopped() || FNext == FPlan.Photos.size()))
                break;
            uint64_t seen = FEvents;
            // A cancel sets no event: look again now and then.
            FChanged.wait_for(lock, std::chrono::milliseconds(50), [&] { return FEvents != seen; });
        }
    }

    // The stored photos; raises the first failing photo's error. Listener
    // hears of the photos left out.
    std::vector<TStoredPhoto> Result(TPackListener& listener) const
    {
        for (const auto& failure : FFailures)
            if (failure)
                std::rethrow_exception(failure);
        for (size_t i = 0; i < FStored.size(); ++i)
            if (FStored[i].LeftOut)
                listener.PhotoLeftOut(i, FPlan.Photos[i].Path, FErrors[i]);
        return FStored;
    }

private:
    void Fail(size_t i, std::exception_ptr failure)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FFailures[i] = std::move(failure);
        FFailed = true;
    }
    bool Stopped() const { return FFailed || (FCancel && FCancel->load()); }
    bool Take(size_t& i)
    {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            if (Stopped() || FNext == FPlan.Photos.size())
                return false;
            i = FNext++;
            FCurrent = FPlan.Photos[i].Path;
            ++FEvents;
        }
        FChanged.notify_all();
        return true;
    }
    void Done()
    {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            ++FDone;
            ++FEvents;
        }
        FChanged.notify_all();
    }

    const TPackPlan& FPlan;
    TSpool& FSpool;
    const std::atomic<bool>* FCancel;
    std::vector<TStoredPhoto> FStored;
    std::vector<std::string> FErrors;          // of the photos left out
    std::vector<std::exception_ptr> FFailures; // of the photos that stop the run
    std::mutex FMutex;
    std::condition_variable FChanged;
    size_t FNext = 0, FDone = 0;
    uint64_t FEvents = 0; // starts and ends, for the progress display
    bool FFailed = false;
    std::string FCurrent;
};

} // namespace

std::vector<TStoredPhoto> PreparePhotos(const TPackPlan& plan, TSpool& spool, TPackListener& listener,
                                        const std::atomic<bool>* cancel)
{
    TPhotoBatch batch(plan, spool, cancel);
    const size_t count = plan.Photos.size();
    size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::max<size_t>(count, 1));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < workers; ++t)
        threads.emplace_back([&batch] { batch.Work(); });
    batch.Report(listener);
    for (auto& thread : threads)
        thread.join();
    listener.Finish();
    CheckCancel(cancel);
    return batch.Result(listener);
}

void DropLeftOut(TPackPlan& plan, std::vector<TStoredPhoto>& photos)
{
    if (std::none_of(photos.begin(), photos.end(), [](const TStoredPhoto& p) { return p.LeftOut; }))
        return; // an album of no photos at all is one too
    std::vector<TPhotoSource> sources;
    std::vector<std::string> captions;
    std::vector<TStoredPhoto> kept;
    const auto& given = plan.Presentation.Captions;
    for (size_t i = 0; i < photos.size(); ++i) {
        if (photos[i].LeftOut)
            continue;
        kept.push_back(photos[i]);
        sources.push_back(plan.Photos[i]);
        if (i < given.size())
            captions.push_back(given[i]);
    }
    if (kept.empty())
        throw EPackError("none of the photos could be stored");
    plan.Photos = std::move(sources);
    plan.Presentation.Captions = std::move(captions);
    photos = std::move(kept);
}

void WriteAlbum(const TPackPlan& plan, const std::vector<TStoredPhoto>& photos, const TSpool& spool, TOutputFile& out,
                const std::atomic<bool>* cancel)
{
    WriteAlbumTo(plan, photos, spool, out.Stream(), cancel);
    out.Commit();
}

void WriteAlbumTo(const TPackPlan& plan, const std::vector<TStoredPhoto>& photos, const TSpool& spool, TStream& out,
                  const std::atomic<bool>* cancel)
{
    std::vector<int64_t> photoSizes;
    for (const auto& p : photos)
        photoSizes.push_back(p.Size);
    const TPlannedMusic& music = plan.Music;
    auto layout = LayoutAlbum(plan.PlayerSize, photoSizes, music.Size, plan.GeneratorName, plan.GeneratorMaker,
                              plan.Presentation);
    if (!layout)
        throw EPackError("the album would be too large: its offsets must stay below 2^31 (2 GiB)");
    TAlbumHeader header = MakeAlbumHeader(*layout, music.Size, music.Ext, plan.PhotoOrder, plan.EffectOrder,
                                          plan.Effects, plan.HeaderValue);
    try {
        CopyBlock(*OpenInput(plan.Player), out, plan.PlayerSize);
        for (const auto& p : photos) {
            CheckCancel(cancel);
            spool.CopyTo(out, p.SpoolOffset, p.Size);
        }
        if (music.Size > 0) {
            auto from = OpenAlbumInput(music.Path, music.AlbumFile); // a file given: not checked
            from->SetPosition(music.Offset);
            CopyBlock(*from, out, music.Size);
        }
        auto tail = EncodeAlbumTail(header, plan.GeneratorName, plan.GeneratorMaker, layout->Photos,
                                    layout->HeaderOffset, plan.Presentation);
        out.WriteBuffer(tail.data(), int32_t(tail.size()));
        if (out.Size() != layout->FileSize)
            throw EWriteError();
        CheckCancel(cancel);
    } catch (const EWriteError& e) {
        // Only the output is written here: say why (a full disk, a file
        // size limit).
        throw EPackError(e.TextWithReason());
    }
}

TPackSummary Summarise(const TPackPlan& plan, const std::vector<TStoredPhoto>& photos)
{
    TPackSummary summary{.Output = plan.Output, .Photos = photos.size()};
    for (const auto& p : photos) {
        summary.InputBytes += p.InputSize;
        summary.StoredBytes += p.Size;
        for (int bit = 0; bit < PhotoChangeKinds; ++bit)
            summary.Changes[size_t(bit)] += (p.Changes >> bit) & 1;
    }
    return summary;
}

void Pack(TPackOptions options)
{
    TPackListener silent;
    TPackListener& listener = options.Listener ? *options.Listener : silent;
    const std::atomic<bool>* cancel = options.Cancel;
    const TPackPlan plan = PlanPack(std::move(options), listener);
    // Both made before the long work: a target that cannot be written is
    // refused at once.
    TOutputFile out(plan.Output);
    TSpool spool(plan.Output);
    std::vector<TStoredPhoto> photos = PreparePhotos(plan, spool, listener, cancel);
    TPackPlan kept = plan;
    DropLeftOut(kept, photos);
    WriteAlbum(kept, photos, spool, out, cancel);
    if (kept.Music.Kind && !MusicLoops(*kept.Music.Kind))
        listener.MusicPlaysOnce(kept.Music.Path);
    listener.Packed(Summarise(kept, photos));
}

} // namespace lf::pack
