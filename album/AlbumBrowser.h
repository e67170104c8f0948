// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's view of its album: the container at the end of the program
// file, the current photo decoded and fitted to the view, the photo and
// effect orders, the change listener, drawing the photo, and the music
// written out for the music player.
//
// Threads. The show's pacing thread loads photos (Advance and the rest of
// the navigation) while the main thread paints the current photo (DrawOn). A
// photo is decoded and fitted into a private back bitmap without any lock;
// only then are the back bitmap's pixels swapped into FBitmap, under the lock
// of FBitmap's own canvas, which DrawOn, AssignPhotoTo and CopyToDC hold too.
// So a paint sees the old photo or the new one, never half of each, and is
// kept waiting only for the swap, not for the decoding.
//
// Pairs. Where the album pairs photos and the view is landscape, a slide
// (album/Slides.h) may hold two photos: each is fitted into its half of the
// view as a photo alone is fitted into the whole (the backdrop and the
// caption too), the right one on a helper thread while this one does the
// left, so that a pair costs about the time of one photo. The two halves
// are disjoint parts of the private back bitmap: no lock is taken for them.
// The slide order and the pair's fitting are in BrowserSlides.cpp.
//
// Motion. Where the album asks for it, a slide is fitted into a view a
// little larger than the view (album/Pan.h) and the view shows a part of
// it, moved by PanTo as the slide rests: DrawOn, AssignPhotoTo and CopyToDC
// give that part, at the view's size, as they give the whole photo else.
#include "album/AlbumContainer.h"
#include "album/Backdrop.h"
#include "album/Pan.h"
#include "album/PhotoFit.h"
#include "album/Presentation.h"
#include "album/Slides.h"
#include "platform/core/Order.h"
#include "platform/raster/Bitmap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lf {

class TCanvas;
class TDeviceContext;
class TFileStream;

// The browser's status byte: Created after construction; the show sets
// InShow once it has taken the browser on. Only SetStatus reads it. The
// status and its notice (SetStatus, OnChange) are part of the browser's
// contract and stay, though no program reads the status and the show, the
// one that sets it, does so before it installs a listener.
enum class TBrowserStatus : uint8_t {
    Created = 0,
    InShow = 1,
};

// What a load does with the current photo: keep it until the next one is
// ready (a paint meanwhile draws it; a load that fails leaves it), or let
// it go before the next one is decoded, so that one photo's pixels are held
// at a time, for a caller whose own frame shows the photo meanwhile (a
// paint then draws nothing, and a load that fails leaves none).
enum class TPhotoHold { UntilReplaced, NotWhileLoading };

class TAlbumBrowser {
public:
    using TNotify = std::function<void(TAlbumBrowser& sender)>;
    // Draws a photo's caption of Kind small into Bitmap, which holds the
    // photo just fitted at PhotoRect, before it becomes the current photo.
    // Caption is the stored caption (none for Place), Place the stored
    // place (only for Place and DatePlace); at least one is not empty.
    // Text needs a font library the album does not link: whoever shows the
    // album supplies it.
    using TDrawCaption = std::function<void(TBitmap& bitmap, const TRect& photoRect, TCaptionKind kind,
                                            const std::string& caption, const std::string& place)>;

    // Re-seeds the random generator, opens FileName (the program's own
    // file), reads its container and loads photo 0 fitted to Width x Height.
    // Fails with the error of the file, the container or the photo.
    // DrawCaption, when given, draws the captions the album asks for.
    TAlbumBrowser(const std::string& fileName, int32_t width, int32_t height, TDrawCaption drawCaption = {});
    virtual ~TAlbumBrowser();
    TAlbumBrowser(const TAlbumBrowser&) = delete;
    TAlbumBrowser& operator=(const TAlbumBrowser&) = delete;

    // What a derived browser may change: the status, how a photo is loaded
    // (LoadPhoto) and made the current one (ShowPhoto), and the index, count
    // and header value that navigation works from.
    // Navigation reads the index and the count and loads only through these,
    // so overriding them changes navigation with them.
    virtual void SetStatus(TBrowserStatus value);
    // Decodes Entry's block into Bitmap: at the photo's own size (AsIs) or
    // fitted into the view size. An entry of size 0 leaves Bitmap as it is.
    virtual void LoadPhoto(TBitmap& bitmap, TPhotoEntry entry, bool asIs);
    virtual int32_t GetPhotoIndex();
    virtual int32_t GetPhotoCount();
    virtual int32_t GetHeaderValue();
    virtual void ShowPhoto();

    void First();
    void Last();
    void Next();
    void Prior();
    void GoTo(int32_t index);
    // One step in the photo order (TOrder), from slide to slide; any other
    // code does nothing. Random with the presentation's Shuffle is a fair
    // shuffle: every slide once in a random order before any repeats, and
    // the last of a round never the first of the next. The round in
    // progress when the show starts is the current slide's: the others
    // follow it. Every draw is the program's Random(n), a Fisher-Yates
    // shuffle from the back: for i = n-1 down to 1, swap item i with item
    // Random(i + 1) of the slides in order (the first round: the slides
    // but the current one); a round that would start with the slide on
    // show swaps its first and last. Without Shuffle, random is each draw
    // on its own, forward and backward wrap around.
    void Advance();
    // The next entry of the effect list in the effect order; 0 (no
    // transition) for an empty list.
    uint8_t NextEffect();

    uint8_t GetPhotoOrder() const { return FHeader.PhotoOrder; }
    uint8_t GetEffectOrder() const { return FHeader.EffectOrder; }
    uint8_t SetPhotoOrder(uint8_t value); // returns the previous order
    uint8_t SetEffectOrder(uint8_t value);
    // Applies from the next load on; the current photo is not refitted.
    void SetViewSize(int32_t width, int32_t height);
    // Replaces the album's own presentation (backdrop, caption, pairs,
    // shuffle); applies from the next load (and step) on, as SetViewSize.
    void SetPresentation(const TPresentation& value);
    // From the next load on (UntilReplaced from the start).
    void SetPhotoHold(TPhotoHold value) { FPhotoHold = value; }
    // The slides. An album whose presentation pairs photos (PairedWithNext)
    // shows each pair as one slide while the view is landscape (wider than
    // high); otherwise a slide is one photo. Advance moves from slide to
    // slide, so the photo index is always the first photo of the current
    // slide; First, Last, Next, Prior and GoTo stay by photos, and a photo
    // index that is the second of a pair shows that photo alone. A pair is
    // loaded as one picture, both halves fitted.
    bool PairsShown();
    int32_t SlideCount();
    TSlide CurrentSlide();
    // Draws Photo's caption, as the album asks for it, into Bitmap at
    // PhotoRect through the caption hook (for a photo fitted anywhere, such
    // as either half of a pair); nothing without a hook or a text.
    void DrawCaptionOf(int32_t photo, TBitmap& bitmap, const TRect& photoRect);

    // The view size becomes Width x Height and the current photo is loaded
    // again at it: a reload, not a slide change, so OnChange is not called.
    void Refit(int32_t width, int32_t height);

    // Bitmap becomes a copy of the current photo (valid album only).
    void AssignPhotoTo(TBitmap* bitmap);
    // Motion: the part shown becomes the one after RestMs of rest (it
    // starts at its first with each load); whether it moved. Moving: the
    // current slide is larger than the view (its part is shown).
    bool PanTo(int32_t restMs);
    bool Moving();
    // The current photo's pixels and Bitmap's trade places, without a copy
    // (under the photo's lock): a caller lends the photo to its effect
    // player and takes it back the same way. While Bitmap holds it, the
    // browser shows nothing (DrawOn draws nothing, AssignPhotoTo gives an
    // empty bitmap); a load meanwhile replaces what the browser holds.
    void ExchangePhoto(TBitmap& bitmap);
    // Draws the current photo at (0, 0) under Canvas's lock (valid album only).
    void DrawOn(TCanvas& canvas);
    // Copies the current photo to (0, 0) of DC; an empty photo draws nothing.
    void CopyToDC(TDeviceContext* dc);
    // Writes the music into a private directory of the user's ("lumenfold"
    // in $XDG_RUNTIME_DIR, else "lumenfold-<uid>" in the temporary
    // directory), named after ExeName, and returns its path; or the empty
    // text when there is no music or no safe name for it. A file already
    // there is kept only when it holds exactly this music; otherwise it is
    // replaced whole (written aside, then renamed). Fails with "Cannot
    // create file %s" (the reason on stderr) when neither can be done.
    std::string ExtractMusic(const std::string& exeName);

    bool Valid() const { return FValid; }
    // How the album asks its photos to be presented: read once with the
    // container; the default for an album without it (or no album).
    const TPresentation& Presentation() const { return FPresentation; }

    // Called after a new current photo has been loaded, and when the status
    // changes; on the thread that caused it.
    TNotify OnChange;

    // The effect cursor is one for the whole program, shared by every
    // browser: -1 at the start. Tests put it back.
    static int32_t EffectCursor();
    static void ResetEffectCursor();

protected:
    std::vector<TPhotoEntry> FPhotos;
    TBitmap FBitmap;
    TBrowserStatus FStatus = TBrowserStatus::Created;
    bool FValid = false;
    std::unique_ptr<TFileStream> FStream;
    TAlbumHeader FHeader;
    int32_t FPhotoIndex = 0;
    int32_t FViewWidth = 0, FViewHeight = 0;
    TPresentation FPresentation;

private:
    // Raises EReadError naming the file, What and where it lies when the
    // block is not in the file whole or cannot be read.
    void ReadBlock(uint32_t offset, uint32_t size, std::vector<uint8_t>& block, const char* what) const;
    // LoadPhoto of photo Index into FBitmap (or its pair, LoadPair), saying
    // on stderr what failed.
    void LoadReporting(int32_t index);
    // The slide Index starts (a pair or Index alone) as Advance would find it.
    TSlide SlideAt(int32_t index);
    // The pair fitted side by side into Bitmap, as LoadPhoto fits one
    // photo; Failed becomes the photo that could not be shown.
    void LoadPair(TBitmap& bitmap, const TSlide& pair, int32_t& failed);
    // The size a slide is fitted to: the view's, or larger for motion.
    TPanPoint SlideSize() const;
    // The back bitmap, just fitted (its photo at PhotoRect), becomes Bitmap
    // under Bitmap's lock; for FBitmap, with its pan from the start.
    void Install(TBitmap& bitmap, const TRect& photoRect, TInterest interest);
    void CopyShownPart(TBitmap& bitmap) const;
    // Bitmap's pixels go (a load about to replace them), if the hold says so.
    void LetGo(TBitmap& bitmap);
    // The backdrop and the caption, drawn into a photo just fitted at
    // PhotoRect of Bitmap.
    void Present(TBitmap& bitmap, const TRect& photoRect);
    // The first photo of every slide when pairs are shown, in order; made
    // again when the count or the presentation changes.
    const std::vector<int32_t>& PairedSlideStarts();
    // The slide (of PairedSlideStarts) that holds Photo.
    int32_t PairedSlideOf(int32_t photo);
    void SlideStep(TOrder order);
    void ShuffleStep();

    // Kept between loads: the block, the back bitmap and the fitter's rows.
    std::vector<uint8_t> FBlock;
    TBitmap FBackBitmap;
    TPhotoFitter FFitter;
    TBackdropPainter FBackdrop;
    TDrawCaption FDrawCaption;
    // The photo LoadReporting is loading (its caption), or -1.
    int32_t FLoadingIndex = -1;
    TPhotoHold FPhotoHold = TPhotoHold::UntilReplaced;
    // The right photo of a pair: its own block, fitter and backdrop, for the
    // helper thread.
    std::vector<uint8_t> FPairBlock;
    TPhotoFitter FPairFitter;
    TBackdropPainter FPairBackdrop;
    // The current slide's pan (under FBitmap's lock): the view it was
    // fitted for, whether it is larger, its pan and where the view is.
    TPanPoint FPanView;
    bool FMoving = false;
    TPan FPan;
    TPanPoint FPanAt;
    std::vector<int32_t> FSlideStarts;
    int32_t FSlideStartsFor = -1; // the photo count they were made for; -1: none
    // The fair shuffle's round: slides in the order still to come from
    // FRoundAt on, for FRoundSlides slides (-1: no round yet) of the
    // structure FRoundPaired says.
    std::vector<int32_t> FRound;
    size_t FRoundAt = 0;
    int32_t FRoundSlides = -1;
    bool FRoundPaired = false;
};

// The name the show and the preview create the browser by.
using TScreenBrowser = TAlbumBrowser;

} // namespace lf
