// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/Photo.h"

#include "platform/raster/JpegImage.h"
#include "albumkit/Inputs.h"
#include "albumkit/PackError.h"
#include "albumkit/ScaledDecode.h"

#include <turbojpeg.h>
#include <vips/vips.h>
// Not part of vips.h, and needs it first.
#include <vips/vector.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <optional>

namespace lf::pack {

namespace {

// The loaders the packer accepts; libvips knows more formats, but an album
// is made of photos and the other loaders (documents, vector graphics) are
// a wider surface for hostile files.
const char* const PhotoLoaders[] = {"VipsForeignLoadJpeg", "VipsForeignLoadPng", "VipsForeignLoadWebp",
                                    "VipsForeignLoadTiff", "VipsForeignLoadHeif"};

const char NotAnImage[] = " is not an image that lumenfold-pack reads (JPEG, PNG, WebP, TIFF or HEIC/HEIF)";

// Owns one reference to a libvips image.
class TVipsImage {
public:
    TVipsImage() = default;
    ~TVipsImage()
    {
        if (FImage)
            g_object_unref(FImage);
    }
    TVipsImage(const TVipsImage&) = delete;
    TVipsImage& operator=(const TVipsImage&) = delete;
    VipsImage** Out()
    {
        if (FImage)
            g_object_unref(FImage);
        FImage = nullptr;
        return &FImage;
    }
    VipsImage* Get() const { return FImage; }

private:
    VipsImage* FImage = nullptr;
};

std::string TakeVipsError()
{
    std::string message = vips_error_buffer();
    vips_error_clear();
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    size_t newline = message.find('\n');
    return newline == std::string::npos ? message : message.substr(0, newline);
}

void CheckVips(int status, const std::string& path, const char* what)
{
    if (status != 0)
        throw EPackError(path + ": " + what + ": " + TakeVipsError());
}

bool IsPhotoLoader(const char* loader)
{
    if (!loader)
        return false;
    for (const char* accepted : PhotoLoaders)
        if (std::strncmp(loader, accepted, std::strlen(accepted)) == 0)
            return true;
    return false;
}

// Flattens any transparency of Image onto black and encodes it as an
// 8-bit sRGB JPEG.
TBytes EncodeJpeg(VipsImage* image, const std::string& path, const TPhotoOptions& o)
{
    TVipsImage flat, srgb, eight;
    if (vips_image_hasalpha(image)) {
        CheckVips(vips_flatten(image, flat.Out(), nullptr), path, "cannot flatten its transparency");
        image = flat.Get();
    }
    CheckVips(vips_colourspace(image, srgb.Out(), VIPS_INTERPRETATION_sRGB, nullptr), path,
              "cannot convert its colours");
    CheckVips(vips_cast_uchar(srgb.Get(), eight.Out(), nullptr), path, "cannot convert its colours");
    void* buffer = nullptr;
    size_t size = 0;
    // 4:2:0 colour at every quality: libvips would drop subsampling from
    // quality 90 up, which makes the file larger and every slide slower.
    // Metadata is written as it comes; the packer's own lossless pass then
    // removes all but the colour profile, which libvips' strip would drop too.
    CheckVips(vips_jpegsave_buffer(eight.Get(), &buffer, &size, "Q", o.Quality, "subsample_mode",
                                   VIPS_FOREIGN_SUBSAMPLE_ON, nullptr),
              path, "cannot encode it as JPEG");
    TBytes jpeg(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
    g_free(buffer);
    return jpeg;
}

// Decodes Bytes with libvips, turns it upright, shrinks it to fit Box
// (Lanczos, shrinking on load where the format allows), turns it the
// quarters asked for on top and encodes it.
TBytes ConvertWithVips(const TBytes& bytes, const std::string& path, int boxWidth, int boxHeight,
                       const TPhotoOptions& o, int quarterTurns)
{
    quarterTurns = (quarterTurns % 4 + 4) % 4;
    // The box is the turned photo's: across before the last turn.
    if (quarterTurns % 2 != 0)
        std::swap(boxWidth, boxHeight);
    TVipsImage thumb, turned;
    CheckVips(vips_thumbnail_buffer(const_cast<uint8_t*>(bytes.data()), bytes.size(), thumb.Out(), boxWidth, "height",
                                    boxHeight, "size", VIPS_SIZE_DOWN, "option_string", "fail_on=error", nullptr),
              path, "cannot decode it");
    static const VipsAngle Angles[4] = {VIPS_ANGLE_D0, VIPS_ANGLE_D90, VIPS_ANGLE_D180, VIPS_ANGLE_D270};
    if (quarterTurns == 0)
        return EncodeJpeg(thumb.Get(), path, o);
    CheckVips(vips_rot(thumb.Get(), turned.Out(), Angles[quarterTurns], nullptr), path, "cannot turn it");
    return EncodeJpeg(turned.Get(), path, o);
}

// A JPEG shrunk to fit Box: decoded at a reduced scale, turned upright,
// then resampled to the exact size with Lanczos. Nothing when that scale
// is the full size (libvips' streaming path then needs less memory for the
// same work) or when the scaled decode does not take the photo.
std::optional<TBytes> ShrinkJpeg(const TBytes& jpeg, const std::string& path, int width, int height, int orientation,
                                 const TPhotoOptions& o)
{
    bool across = orientation >= 5;
    double shownWidth = across ? height : width, shownHeight = across ? width : height;
    double fit = std::min(o.MaxWidth / shownWidth, o.MaxHeight / shownHeight);
    int targetWidth = std::max(1, int(std::lround(shownWidth * fit)));
    int targetHeight = std::max(1, int(std::lround(shownHeight * fit)));
    unsigned eighths = ScaleEighths(fit);
    if (eighths >= 8)
        return std::nullopt;
    std::optional<TScaledPicture> decoded = DecodeScaled(jpeg, eighths, path);
    if (!decoded)
        return std::nullopt;
    TVipsImage raw, upright, resized;
    raw.Out()[0] = vips_image_new_from_memory(decoded->Pixels, decoded->Size(), decoded->Width, decoded->Height,
                                              decoded->Bands, VIPS_FORMAT_UCHAR);
    CheckVips(raw.Get() ? 0 : -1, path, "cannot wrap its pixels");
    if (decoded->Bands == 1)
        raw.Get()->Type = VIPS_INTERPRETATION_B_W;
    if (!decoded->Icc.empty())
        vips_image_set_blob_copy(raw.Get(), VIPS_META_ICC_NAME, decoded->Icc.data(), decoded->Icc.size());
    vips_image_set_int(raw.Get(), VIPS_META_ORIENTATION, orientation);
    CheckVips(vips_autorot(raw.Get(), upright.Out(), nullptr), path, "cannot turn it upright");
    double hscale = double(targetWidth) / upright.Get()->Xsize, vscale = double(targetHeight) / upright.Get()->Ysize;
    CheckVips(
        vips_resize(upright.Get(), resized.Out(), hscale, "vscale", vscale, "kernel", VIPS_KERNEL_LANCZOS3, nullptr),
        path, "cannot shrink it");
    return EncodeJpeg(resized.Get(), path, o);
}

// Turns a JPEG upright without re-encoding it; nothing when its size is
// not a whole number of blocks in the direction that moves (an edge would
// be lost) or the transform fails.
std::optional<TBytes> TurnLosslessly(const TBytes& jpeg, int orientation)
{
    static const TJXOP Ops[9] = {TJXOP_NONE,      TJXOP_NONE,  TJXOP_HFLIP,      TJXOP_ROT180, TJXOP_VFLIP,
                                 TJXOP_TRANSPOSE, TJXOP_ROT90, TJXOP_TRANSVERSE, TJXOP_ROT270};
    tjhandle handle = tjInitTransform();
    if (!handle)
        return std::nullopt;
    tjtransform transform{};
    transform.op = Ops[orientation];
    transform.options = TJXOPT_PERFECT;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    int status =
        tjTransform(handle, jpeg.data(), (unsigned long)jpeg.size(), 1, &out, &outSize, &transform, TJFLAG_LIMITSCANS);
    std::optional<TBytes> result;
    if (status == 0 && out)
        result = TBytes(out, out + outSize);
    tjFree(out);
    tjDestroy(handle);
    return result;
}

void CheckPlayerDecodes(const TBytes& jpeg, const std::string& path)
{
    if (std::string fault = ShowDecodeFault(jpeg); !fault.empty())
        throw EPackError(path + ": the show could not decode the stored photo: " + fault);
}

TPreparedPhoto PrepareJpeg(TBytes bytes, const std::string& path, const TPhotoOptions& o, int quarterTurns)
{
    TPreparedPhoto photo;
    photo.InputSize = int64_t(bytes.size());
    auto header = ReadJpegHeader(bytes);
    if (!header)
        throw EPackError(path + " is not a readable JPEG file (its header is broken)");
    // The user's turn folds into the orientation: one lossless transform
    // (or one re-encoding) for both.
    int orientation = TurnedOrientation(header->Exif.Orientation, quarterTurns);
    bool across = orientation >= 5;
    int shownWidth = across ? header->Height : header->Width, shownHeight = across ? header->Width : header->Height;
    bool tooLarge = o.MaxWidth > 0 && (shownWidth > o.MaxWidth || shownHeight > o.MaxHeight);
    if (tooLarge) {
        // With --keep-metadata libvips carries the metadata across.
        std::optional<TBytes> shrunk;
        if (!o.KeepMetadata)
            shrunk = ShrinkJpeg(bytes, path, header->Width, header->Height, orientation, o);
        bytes = shrunk ? std::move(*shrunk) : ConvertWithVips(bytes, path, o.MaxWidth, o.MaxHeight, o, quarterTurns);
        photo.Changes |= PhotoResized;
    } else if (orientation != 1) {
        if (auto turned = TurnLosslessly(bytes, orientation)) {
            bytes = std::move(*turned);
            photo.Changes |= PhotoTurned;
        } else {
            bytes = ConvertWithVips(bytes, path, VIPS_MAX_COORD, VIPS_MAX_COORD, o, quarterTurns);
            photo.Changes |= PhotoReencoded;
        }
    }
    if (o.KeepMetadata) {
        ResetJpegOrientation(bytes);
    } else {
        TBytes stripped;
        try {
            stripped = StripJpegMetadata(bytes);
        } catch (const EPackError& e) {
            CheckPlayerDecodes(bytes, path); // the decoder's own reason first
            throw EPackError(path + " is not a well-formed JPEG file: " + e.what());
        }
        if (stripped != bytes && photo.Changes == PhotoKept)
            photo.Changes |= PhotoStripped;
        bytes = std::move(stripped);
    }
    photo.Jpeg = std::move(bytes);
    return photo;
}

} // namespace

int TurnedOrientation(int orientation, int quarterTurns)
{
    // Each orientation is an optional mirror (left to right) followed by a
    // number of quarter turns clockwise; a further turn adds to that number.
    static const int Mirror[9] = {0, 0, 1, 0, 1, 1, 0, 1, 0};
    static const int Quarters[9] = {0, 0, 0, 2, 2, 3, 1, 1, 3};
    static const int Code[2][4] = {{1, 6, 3, 8}, {2, 7, 4, 5}};
    if (orientation < 1 || orientation > 8)
        orientation = 1;
    return Code[Mirror[orientation]][(Quarters[orientation] + quarterTurns % 4 + 4) % 4];
}

void StartImageLibrary(const char* argv0)
{
    // Once, and before any thread uses libvips: its settings and malloc's
    // are process-wide, and changing them while workers convert is a race.
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [argv0] {
        if (VIPS_INIT(argv0) != 0) {
            failure = "cannot start libvips: " + TakeVipsError();
            return;
        }
        vips_concurrency_set(1);
        // libvips compiles the inner loops of its resamplers and filters
        // with orc per operation and frees them when the operation goes.
        // The orc of Debian 12 (0.4.33) frees that code without the lock it
        // takes to allocate it, so conversions on several threads at once
        // corrupt its chunk list and then the heap ("malloc(): unaligned
        // fastbin chunk detected"). libvips' plain C loops do the same
        // work: a little slower on large photos, faster on small ones, where
        // compiling each operation's code costs more than it saves.
        vips_vector_set_enabled(FALSE);
        // Photo after photo the workers take and give back buffers of tens of
        // megabytes: keep them in the heap instead of mapping fresh pages, whose
        // faults cost more than the decoding itself.
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
    });
    if (!failure.empty())
        throw EPackError(failure);
}

void EndPhotoThread() { vips_thread_shutdown(); }

std::string ShowDecodeFault(const TBytes& jpeg)
{
    try {
        TJpegImage(jpeg.data(), jpeg.size()).ReadToEnd();
    } catch (const EJpegError& e) {
        return e.Detail().empty() ? e.what() : e.Detail() + " (" + e.what() + ")";
    }
    return {};
}

TPreparedPhoto PreparePhoto(const std::string& path, const TPhotoOptions& o, int quarterTurns)
{
    {
        // Told by its opening bytes before the whole file is read.
        uint8_t head[16] = {};
        int32_t n = OpenInput(path)->Read(head, sizeof head);
        if (!LooksLikeImage(head, size_t(std::max(n, 0))))
            throw EPackError(path + NotAnImage);
    }
    TBytes bytes = ReadInput(path);
    TPreparedPhoto photo;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        photo = PrepareJpeg(std::move(bytes), path, o, quarterTurns);
    } else {
        const char* loader = bytes.empty() ? nullptr : vips_foreign_find_load_buffer(bytes.data(), bytes.size());
        vips_error_clear();
        if (!IsPhotoLoader(loader))
            throw EPackError(path + NotAnImage);
        photo.InputSize = int64_t(bytes.size());
        photo.Jpeg = ConvertWithVips(bytes, path, o.MaxWidth > 0 ? o.MaxWidth : VIPS_MAX_COORD,
                                     o.MaxHeight > 0 ? o.MaxHeight : VIPS_MAX_COORD, o, quarterTurns);
        if (o.KeepMetadata)
            ResetJpegOrientation(photo.Jpeg);
        else
            photo.Jpeg = StripJpegMetadata(photo.Jpeg);
        photo.Changes = PhotoConverted;
    }
    CheckPlayerDecodes(photo.Jpeg, path);
    return photo;
}

TPreparedPhoto TurnStoredPhoto(TPreparedPhoto stored, const std::string& path, const TPhotoOptions& options,
                               int quarterTurns)
{
    const int64_t inputSize = stored.InputSize;
    TPreparedPhoto photo = PrepareJpeg(std::move(stored.Jpeg), path, options, quarterTurns);
    photo.InputSize = inputSize;
    CheckPlayerDecodes(photo.Jpeg, path);
    return photo;
}

} // namespace lf::pack
