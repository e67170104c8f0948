// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/Packer.h"

#include "album/AlbumWriter.h"
#include "albumkit/AlbumInput.h"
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

// Copies Size bytes at Offset of the input Path (What it is, for an error)
// into Out. An input that has shrunk since it was measured, or cannot be
// read, is a refusal that names it.
void CopyFrom(const std::string& path, int64_t offset, int64_t size, TStream& out, const char* what)
{
    auto from = OpenInput(path);
    from->SetPosition(offset);
    try {
        CopyBlock(*from, out, size);
    } catch (const EReadError& e) {
        throw EPackError(std::string("cannot read ") + what + " from " + path + ": " + e.TextWithReason() +
                         (e.Error() ? "" : " (the file is shorter than it was)"));
    }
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
                TPreparedPhoto photo;
                std::string fault;
                if (source.Stored) {
                    photo.Jpeg = ReadStoredPhoto(source.Path, source.Block, fault);
                    photo.InputSize = source.Block.Size;
                    // Another program's album may carry what ours strip.
                    if (fault.empty() && !FPlan.PhotoOptions.KeepMetadata) {
                        const TBytes asStored = photo.Jpeg;
                        if (StripStoredPhoto(photo.Jpeg, source.Path, source.Block, fault) && photo.Jpeg != asStored)
                            photo.Changes |= PhotoStripped;
                    }
                    if (fault.empty() && source.QuarterTurns % 4 != 0)
                        photo = TurnStoredPhoto(std::move(photo), source.Path, FPlan.PhotoOptions, source.QuarterTurns);
                } else {
                    photo = PreparePhoto(source.Path, FPlan.PhotoOptions, source.QuarterTurns);
                }
                if (fault.empty()) {
                    FStored[i] = {FSpool.Add(photo.Jpeg), int64_t(photo.Jpeg.size()),
                                  photo.InputSize,        photo.Changes,
                                  std::string(),          GatherFacts(FPlan, source, photo.Jpeg, FGazetteer)};
                    CheckSize(int64_t(photo.Jpeg.size()));
                } else {
                    FStored[i].LeftOut = fault;
                }
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(FMutex);
                FErrors[i] = ErrorText(e);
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
        if (FTooLarge)
            throw EPackError(AlbumTooLarge);
        for (const auto& error : FErrors)
            if (!error.empty())
                throw EPackError(error);
        return FStored;
    }

private:
    bool Stopped() const { return FFailed || (FCancel && FCancel->load()); }
    // The photos made ready so far, the player and the music are all
    // known to be in the album: once they pass its limit, nothing made
    // later can bring it back, so the run stops rather than spool on.
    void CheckSize(int64_t size)
    {
        int64_t total = FBytes.fetch_add(size) + size;
        if (FPlan.PlayerSize + FPlan.Music.Size + total > MaxAlbumFileSize) {
            std::lock_guard<std::mutex> lock(FMutex);
            FTooLarge = FFailed = true;
        }
    }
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
    bool FFailed = false, FTooLarge = false;
    std::atomic<int64_t> FBytes{0}; // of the photos made ready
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
    std::vector<TStoredPhoto> photos = batch.Result();
    for (size_t i = 0; i < photos.size(); ++i)
        if (!photos[i].LeftOut.empty())
            listener.StoredPhotoLeftOut(plan.Photos[i], photos[i].LeftOut);
    return photos;
}

void WriteAlbum(const TPackPlan& plan, const std::vector<TStoredPhoto>& photos, const TSpool& spool, TOutputFile& out,
                const std::atomic<bool>* cancel)
{
    // The photos left out take their captions, places, pair marks and
    // centres of interest with them.
    std::vector<int64_t> photoSizes;
    std::vector<TPhotoFacts> facts;
    std::vector<std::string> captions;
    for (size_t i = 0; i < photos.size(); ++i) {
        if (!photos[i].LeftOut.empty())
            continue;
        photoSizes.push_back(photos[i].Size);
        facts.push_back(photos[i].Facts);
        if (i < plan.Presentation.Captions.size())
            captions.push_back(plan.Presentation.Captions[i]);
    }
    TPresentation presentation = CompletePresentation(plan, facts);
    presentation.Captions = std::move(captions);
    const TPlannedMusic& music = plan.Music;
    auto layout =
        LayoutAlbum(plan.PlayerSize, photoSizes, music.Size, plan.GeneratorName, plan.GeneratorMaker, presentation);
    if (!layout)
        throw EPackError(AlbumTooLarge);
    TAlbumHeader header = MakeAlbumHeader(*layout, music.Size, music.Ext, plan.PhotoOrder, plan.EffectOrder,
                                          plan.Effects, plan.HeaderValue);
    try {
        CopyFrom(plan.Player, 0, plan.PlayerSize, out.Stream(), "the player");
        for (const auto& p : photos) {
            CheckCancel(cancel);
            if (p.LeftOut.empty())
                spool.CopyTo(out.Stream(), p.SpoolOffset, p.Size);
        }
        if (music.Size > 0)
            CopyFrom(music.Path, music.Offset, music.Size, out.Stream(), "the music");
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
    TPackSummary summary{.Output = plan.Output};
    for (const auto& p : photos) {
        if (!p.LeftOut.empty())
            continue;
        ++summary.Photos;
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
    TSpool spool(out.Replaced());
    const std::vector<TStoredPhoto> photos = PreparePhotos(plan, spool, listener, cancel);
    WriteAlbum(plan, photos, spool, out, cancel);
    if (ShowsPlaces(plan)) {
        size_t placed = 0, kept = 0;
        for (const auto& p : photos)
            if (p.LeftOut.empty()) {
                ++kept;
                placed += !p.Facts.Place.empty();
            }
        listener.PlacesFound(placed, kept);
    }
    if (plan.Music.Kind && !MusicLoops(*plan.Music.Kind))
        listener.MusicPlaysOnce(plan.Music.Path);
    listener.Packed(Summarise(plan, photos));
}

} // namespace lf::pack
