// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/PackPlan.h"

#include "album/AlbumWriter.h"
#include "albumkit/AlbumInput.h"
#include "albumkit/Captions.h"
#include "albumkit/PackError.h"
#include "albumkit/PackListener.h"
#include "albumkit/Player.h"
#include "effects/EffectNumbers.h"

namespace lf::pack {

namespace {

// The lowest effect number that draws nothing.
constexpr int FirstBlankEffect = EffectCount + 1;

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

// The photos as listed, or those the inputs give; the album inputs (the
// one to take the music from first) go to Albums.
std::vector<TPhotoSource> CollectInputs(TPackOptions& o, std::vector<TAlbumSource>& albums, TPackListener& listener)
{
    std::vector<std::string> skipped;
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
    return photos;
}

// What the options leave open, the first album input decides. The
// captions are made now, before the photos are converted: a caption file
// that does not fit them is refused at once, and dates are read while the
// metadata is still there.
void SettleChoices(const TPackOptions& o, const TAlbumSource* first, TPackPlan& plan, TPackListener& listener)
{
    const TAlbumHeader* given = first ? &first->Album.Header : nullptr;
    TAlbumChoices defaults = DefaultAlbumChoices();
    if (o.Presentation) {
        plan.Presentation = {.Backdrop = o.Presentation->Backdrop,
                             .Caption = o.Presentation->Caption,
                             .EveryScreen = o.Presentation->EveryScreen,
                             .Motion = o.Presentation->Motion};
        plan.Pairs = o.Pairs;
    } else if (first) {
        const TPresentation& input = first->Presentation;
        plan.Presentation = {.Backdrop = input.Backdrop,
                             .Caption = input.Caption,
                             .EveryScreen = input.EveryScreen,
                             .Motion = input.Motion};
        plan.Pairs = !input.PairedWithNext.empty();
    } else {
        plan.Presentation = defaults.Presentation;
    }
    // The shuffle goes with the photo order it changes.
    plan.Presentation.Shuffle = o.PhotoOrder ? o.Shuffle : first && first->Presentation.Shuffle;
    std::vector<size_t> cutLines;
    plan.Presentation.Captions = MakeCaptions(plan.Presentation.Caption, plan.Photos, o.CaptionsFile, cutLines);
    for (size_t line : cutLines)
        listener.CaptionCut(line);
    plan.PhotoOrder = o.PhotoOrder.value_or(given ? given->PhotoOrder : defaults.PhotoOrder);
    plan.EffectOrder = o.EffectOrder.value_or(given ? given->EffectOrder : defaults.EffectOrder);
    if (o.Effects)
        plan.Effects = *o.Effects;
    else if (given)
        plan.Effects.assign(given->EffectList.begin(), given->EffectList.begin() + given->EffectCount);
    else
        plan.Effects = std::move(defaults.Effects);
}

// A music file given, checked by its bytes; else the first album input's
// block, when its extension is one the player plays (the album's bytes
// are not looked at again); else none, Listener hearing why.
TPlannedMusic ChooseMusic(const TPackOptions& o, const TAlbumSource* first, TPackListener& listener)
{
    TPlannedMusic music;
    if (!o.Music.empty()) {
        music.Ext = MusicExtension(o.Music, o.MusicExt);
        music.Kind = CheckMusic(o.Music, music.Ext);
        music.Path = o.Music;
        music.Size = OpenInput(o.Music)->Size();
    } else if (first && first->Album.Header.MusicSize > 0) {
        const TAlbumHeader& given = first->Album.Header;
        if (!PlayerPlaysMusicExt(MusicExtText(given))) {
            listener.AlbumMusicLeftOut(first->Path, "its extension \"" + MusicExtText(given) +
                                                        "\" is not one the player plays (" + MusicExtensionList() +
                                                        ")");
            return music;
        }
        music.Path = first->Path;
        music.Ext = MusicExtText(given);
        music.Offset = given.MusicOffset;
        music.Size = given.MusicSize;
    }
    return music;
}

// The photos to convert count as nothing yet; all else is known.
void CheckKnownSizes(const TPackPlan& plan)
{
    std::vector<int64_t> sizes;
    sizes.reserve(plan.Photos.size());
    for (const TPhotoSource& p : plan.Photos)
        sizes.push_back(p.Stored ? int64_t(p.Block.Size) : 0);
    if (!LayoutAlbum(plan.PlayerSize, sizes, plan.Music.Size, plan.GeneratorName, plan.GeneratorMaker,
                     plan.Presentation))
        throw EPackError(AlbumTooLarge);
}

} // namespace

TPackPlan PlanPack(TPackOptions o, TPackListener& listener)
{
    if (o.Output.empty())
        throw EPackError("no output file; give one with -o");
    CheckEffects(o);
    TPackPlan plan;
    plan.Output = o.Output;
    plan.Player = FindPlayer(o.Inputs);
    plan.PlayerSize = OpenInput(plan.Player)->Size();
    std::vector<TAlbumSource> albums;
    plan.Photos = CollectInputs(o, albums, listener);
    const TAlbumSource* first = albums.empty() ? nullptr : &albums.front();
    SettleChoices(o, first, plan, listener);
    plan.Music = ChooseMusic(o, first, listener);
    plan.PhotoOptions = o.Photo;
    plan.HeaderValue = o.HeaderValue;
    plan.GeneratorName = o.GeneratorName;
    plan.GeneratorMaker = o.GeneratorMaker;
    CheckKnownSizes(plan);
    return plan;
}

} // namespace lf::pack
