// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/Packer.h"

#include "album/AlbumWriter.h"
#include "albumkit/PackError.h"
#include "albumkit/Places.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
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
    auto stream = OpenInput(source.Path);
    TPreparedPhoto photo;
    photo.Jpeg.resize(source.Block.Size);
    stream->SetPosition(source.Block.Offset);
    stream->ReadBuffer(photo.Jpeg.data(), int32_t(source.Block.Size));
    photo.InputSize = source.Block.Size;
    return photo;
}

// The photos shared out between workers, one at a time, in the album's
// order; the packing thread meanwhile reports their progress.
class TPhotoBatch {
public:
    TPhotoBatch(const TPackPlan& plan, TSpool& spool, const TGazetteer* gazetteer, const std::atomic<bool>* cancel)
        : FPlan(plan), FSpool(spool), FGazetteer(gazetteer), FCancel(cancel), FStored(plan.Photos.size()),
          FErrors(plan.Photos.size())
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
                FStored[i] = {FSpool.Add(photo.Jpeg), int64_t(photo.Jpeg.size()), photo.InputSize, photo.Changes,
                              GatherFacts(FPlan, source, photo.Jpeg, FGazetteer)};
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(FMutex);
                FErrors[i] = e.what();
                FFailed = true;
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

    // The stored photos; raises the first failing photo's error.
    std::vector<TStoredPhoto> Result() const
    {
        for (const auto& error : FErrors)
            if (!error.empty())
                throw EPackError(error);
        return FStored;
    }

private:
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
    const TGazetteer* FGazetteer;
    const std::atomic<bool>* FCancel;
    std::vector<TStoredPhoto> FStored;
    std::vector<std::string> FErrors;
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
    // The list of cities once per pack, before the workers share it.
    std::optional<TGazetteer> gazetteer;
    if (NeedsGazetteer(plan))
        gazetteer.emplace();
    TPhotoBatch batch(plan, spool, gazetteer ? &*gazetteer : nullptr, cancel);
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
    return batch.Result();
}

void WriteAlbum(const TPackPlan& plan, const std::vector<TStoredPhoto>& photos, const TSpool& spool, TOutputFile& out,
                const std::atomic<bool>* cancel)
{
    std::vector<int64_t> photoSizes;
    std::vector<TPhotoFacts> facts;
    for (const auto& p : photos) {
        photoSizes.push_back(p.Size);
        facts.push_back(p.Facts);
    }
    const TPresentation presentation = CompletePresentation(plan, facts);
    const TPlannedMusic& music = plan.Music;
    auto layout =
        LayoutAlbum(plan.PlayerSize, photoSizes, music.Size, plan.GeneratorName, plan.GeneratorMaker, presentation);
    if (!layout)
        throw EPackError("the album would be too large: its offsets must stay below 2^31 (2 GiB)");
    TAlbumHeader header = MakeAlbumHeader(*layout, music.Size, music.Ext, plan.PhotoOrder, plan.EffectOrder,
                                          plan.Effects, plan.HeaderValue);
    try {
        CopyBlock(*OpenInput(plan.Player), out.Stream(), plan.PlayerSize);
        for (const auto& p : photos) {
            CheckCancel(cancel);
            spool.CopyTo(out.Stream(), p.SpoolOffset, p.Size);
        }
        if (music.Size > 0) {
            auto from = OpenInput(music.Path);
            from->SetPosition(music.Offset);
            CopyBlock(*from, out.Stream(), music.Size);
        }
        auto tail = EncodeAlbumTail(header, plan.GeneratorName, plan.GeneratorMaker, layout->Photos,
                                    layout->HeaderOffset, presentation);
        out.Stream().WriteBuffer(tail.data(), int32_t(tail.size()));
        if (out.Stream().Size() != layout->FileSize)
            throw EWriteError();
        CheckCancel(cancel);
    } catch (const EWriteError& e) {
        // Only the output is written here: say why (a full disk, a file
        // size limit).
        throw EPackError(e.TextWithReason());
    }
    out.Commit();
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
    const std::vector<TStoredPhoto> photos = PreparePhotos(plan, spool, listener, cancel);
    WriteAlbum(plan, photos, spool, out, cancel);
    if (ShowsPlaces(plan)) {
        size_t placed = 0;
        for (const auto& p : photos)
            placed += !p.Facts.Place.empty();
        listener.PlacesFound(placed, photos.size());
    }
    if (plan.Music.Kind && !MusicLoops(*plan.Music.Kind))
        listener.MusicPlaysOnce(plan.Music.Path);
    listener.Packed(Summarise(plan, photos));
}

} // namespace lf::pack
