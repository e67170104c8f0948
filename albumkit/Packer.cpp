// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/Packer.h"

#include "album/AlbumWriter.h"
#include "effects/EffectNumbers.h"
#include "albumkit/Captions.h"
#include "albumkit/AlbumInput.h"
#include "albumkit/Music.h"
#include "albumkit/OutputFile.h"
#include "albumkit/PackListener.h"
#include "albumkit/PackError.h"
#include "albumkit/Player.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lf::pack {

namespace {

// The lowest effect number that draws nothing.
constexpr int FirstBlankEffect = EffectCount + 1;

struct TStoredPhoto {
    int64_t SpoolOffset = 0, Size = 0, InputSize = 0;
    unsigned Changes = PhotoKept;
};

void CheckEffects(const TPackOptions& o)
{
    if (o.AllowBlankEffects)
        return;
    for (uint8_t e : o.Effects.value_or(std::vector<uint8_t>{}))
        if (e >= FirstBlankEffect)
            throw EPackError("effect " + std::to_string(e) +
                             " draws nothing, so the screen would not change at it (effects are 1 to 35, 0 for "
                             "none); give --allow-blank-effects to store it anyway");
}

void CheckCancel(const std::atomic<bool>* cancel)
{
    if (cancel && cancel->load())
        throw EPackCancelled();
}

// A photo of an album input, as it is stored there.
TPreparedPhoto StoredPhoto(const TPhotoSource& source)
{
    auto stream = OpenInput(source.Path);
    TPreparedPhoto photo;
    photo.Jpeg.resize(source.Block.Size);
    stream->SetPosition(source.Block.Offset);
    stream->ReadBuffer(photo.Jpeg.data(), int32_t(source.Block.Size));
    photo.InputSize = source.Block.Size;
    return photo;
}

// Converts the photos on every core into Spool, reporting progress to
// Listener; on a refusal, stops and raises the first failing photo's error
// (first in the album's order); on Cancel, stops and raises EPackCancelled.
std::vector<TStoredPhoto> PreparePhotos(const std::vector<TPhotoSource>& photos, const TPhotoOptions& options,
                                        TSpool& spool, TPackListener& listener, const std::atomic<bool>* cancel)
{
    std::vector<TStoredPhoto> stored(photos.size());
    std::vector<std::string> errors(photos.size());
    std::mutex mutex;
    std::condition_variable changed;
    size_t next = 0, done = 0;
    uint64_t events = 0; // starts and ends, for the progress display
    bool failed = false;
    std::string current;
    auto work = [&] {
        for (;;) {
            size_t i;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (failed || next == photos.size() || (cancel && cancel->load()))
                    break;
                i = next++;
                current = photos[i].Path;
                ++events;
            }
            changed.notify_all();
            try {
                TPreparedPhoto photo =
                    photos[i].Stored ? StoredPhoto(photos[i]) : PreparePhoto(photos[i].Path, options);
                stored[i] = {spool.Add(photo.Jpeg), int64_t(photo.Jpeg.size()), photo.InputSize, photo.Changes};
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(mutex);
                errors[i] = e.what();
                failed = true;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++done;
                ++events;
            }
            changed.notify_all();
        }
        EndPhotoThread();
    };
    size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::max<size_t>(photos.size(), 1));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < workers; ++t)
        threads.emplace_back(work);
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            listener.Update(done, photos.size(), current);
            bool stopped = failed || (cancel && cancel->load());
            if (done == next && (stopped || next == photos.size()))
                break;
            uint64_t seen = events;
            // A cancel sets no event: look again now and then.
            changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return events != seen; });
        }
    }
    for (auto& thread : threads)
        thread.join();
    listener.Finish();
    CheckCancel(cancel);
    for (const auto& error : errors)
        if (!error.empty())
            throw EPackError(error);
    return stored;
}

// What the run stored, for the closing line.
TPackSummary Summarise(const std::string& output, const std::vector<TStoredPhoto>& photos)
{
    TPackSummary summary{.Output = output, .Photos = photos.size()};
    for (const auto& p : photos) {
        summary.InputBytes += p.InputSize;
        summary.StoredBytes += p.Size;
        for (int bit = 0; bit < PhotoChangeKinds; ++bit)
            summary.Changes[size_t(bit)] += (p.Changes >> bit) & 1;
    }
    return summary;
}

} // namespace

void Pack(TPackOptions o)
{
    if (o.Output.empty())
        throw EPackError("no output file; give one with -o");
    CheckEffects(o);
    TPackListener silent;
    TPackListener& listener = o.Listener ? *o.Listener : silent;
    std::string player = FindPlayer(o.Inputs);
    int64_t imageSize = OpenInput(player)->Size();
    std::vector<std::string> skipped;
    std::vector<TAlbumSource> albums;
    std::vector<TPhotoSource> photos =
        o.Photos ? std::move(*o.Photos) : CollectPhotos(o.Inputs, o.InputOptions, skipped, &albums);
    if (!o.MusicAlbum.empty() && o.Music.empty()) {
        auto album = ReadAlbumInput(o.MusicAlbum);
        if (!album)
            throw EPackError(o.MusicAlbum + " carries no album to take the music from");
        albums.insert(albums.begin(), {o.MusicAlbum, std::move(*album)});
    }
    if (photos.size() > size_t(MaxPhotoCount))
        throw EPackError("too many photos: " + std::to_string(photos.size()) + ", at most 65535");
    if (!skipped.empty())
        listener.LeftOut(skipped);
    // Before the photos are converted: a caption file that does not fit
    // them is refused at once, and dates are read while the metadata is
    // still there.

    // What the command line leaves open, the first album input decides.
    const TAlbumSource* first = albums.empty() ? nullptr : &albums.front();
    const TAlbumHeader* given = first ? &first->Album.Header : nullptr;
    TPresentation presentation = o.Presentation.value_or(
        first ? TPresentation{first->Presentation.Backdrop, first->Presentation.Caption, {}} : TPresentation{});
    std::vector<size_t> cutLines;
    presentation.Captions = MakeCaptions(presentation.Caption, photos, o.CaptionsFile, cutLines);
    for (size_t line : cutLines)
        listener.CaptionCut(line);
    uint8_t photoOrder = o.PhotoOrder.value_or(given ? given->PhotoOrder : 1);
    uint8_t effectOrder = o.EffectOrder.value_or(given ? given->EffectOrder : 1);
    std::vector<uint8_t> effects;
    if (o.Effects)
        effects = *o.Effects;
    else if (given)
        effects.assign(given->EffectList.begin(), given->EffectList.begin() + given->EffectCount);
    else
        for (int e = 1; e <= EffectCount; ++e)
            effects.push_back(uint8_t(e));

    // The music: a file given, else the first album input's block.
    std::string musicPath, musicExt;
    int64_t musicOffset = 0, musicSize = 0;
    bool loops = true;
    if (!o.Music.empty()) {
        musicExt = MusicExtension(o.Music, o.MusicExt);
        loops = MusicLoops(CheckMusic(o.Music, musicExt));
        musicPath = o.Music;
        musicSize = OpenInput(o.Music)->Size();
    } else if (given && given->MusicSize > 0) {
        musicPath = first->Path;
        musicExt = MusicExtText(*given);
        musicOffset = given->MusicOffset;
        musicSize = given->MusicSize;
    }

    TOutputFile out(o.Output);
    TSpool spool(o.Output);
    std::vector<TStoredPhoto> stored = PreparePhotos(photos, o.Photo, spool, listener, o.Cancel);

    std::vector<int64_t> photoSizes;
    for (const auto& p : stored)
        photoSizes.push_back(p.Size);
    auto layout = LayoutAlbum(imageSize, photoSizes, musicSize, o.GeneratorName, o.GeneratorMaker, presentation);
    if (!layout)
        throw EPackError("the album would be too large: its offsets must stay below 2^31 (2 GiB)");
    TAlbumHeader header =
        MakeAlbumHeader(*layout, musicSize, musicExt, photoOrder, effectOrder, effects, o.HeaderValue);

    try {
        CopyBlock(*OpenInput(player), out.Stream(), imageSize);
        for (const auto& p : stored) {
            CheckCancel(o.Cancel);
            spool.CopyTo(out.Stream(), p.SpoolOffset, p.Size);
        }
        if (musicSize > 0) {
            auto music = OpenInput(musicPath);
            music->SetPosition(musicOffset);
            CopyBlock(*music, out.Stream(), musicSize);
        }
        auto tail = EncodeAlbumTail(header, o.GeneratorName, o.GeneratorMaker, layout->Photos, layout->HeaderOffset,
                                    presentation);
        out.Stream().WriteBuffer(tail.data(), int32_t(tail.size()));
        if (out.Stream().Size() != layout->FileSize)
            throw EWriteError();
        CheckCancel(o.Cancel);
    } catch (const EWriteError& e) {
        // Only the output is written here: say why (a full disk, a file
        // size limit).
        throw EPackError(e.TextWithReason());
    }
    out.Commit();
    if (!loops)
        listener.MusicPlaysOnce(o.Music);
    listener.Packed(Summarise(o.Output, stored));
}

} // namespace lf::pack
