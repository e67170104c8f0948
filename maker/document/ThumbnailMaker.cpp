// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/document/ThumbnailMaker.h"

#include "platform/raster/JpegImage.h"
#include "albumkit/AlbumInput.h"
#include "albumkit/Photo.h"

#include <vips/vips.h>

#include <cstring>

namespace lf::maker {

namespace {

QString VipsProblem()
{
    QString text = QString::fromUtf8(vips_error_buffer()).trimmed();
    vips_error_clear();
    int line = text.indexOf('\n');
    return line > 0 ? text.left(line) : text.isEmpty() ? QStringLiteral("cannot be read") : text;
}

// libvips keeps one error text for the whole process, which workers failing
// at once overwrite and clear under each other: a JPEG that fails is
// decoded again here, as the show decodes it, for a reason of its own.
// Empty when that decoder takes it.
QString JpegProblem(const std::vector<uint8_t>& jpeg)
{
    if (jpeg.size() < 3 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || jpeg[2] != 0xFF)
        return {};
    try {
        TJpegImage(jpeg.data(), jpeg.size()).ReadToEnd();
    } catch (const EJpegError& e) {
        return QString::fromStdString(e.Detail().empty() ? e.what() : e.Detail());
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

// Problem as libvips told it, unless Jpeg's own decoding says why.
void TellWhy(QString& problem, const std::vector<uint8_t>& jpeg)
{
    if (QString why = JpegProblem(jpeg); !why.isEmpty())
        problem = why;
}

// libvips' thumbnail as an 8-bit sRGB image, with alpha only when the
// photo has it: three bands cost less to copy, encode and scale than four.
// Its pixels are computed here, so a photo that fails to decode fails here,
// and on this thread: written to memory, libvips would hand the work to
// threads of its own, which stay (each with a heap) once the photos are in.
QImage ToQImage(VipsImage* thumb, QString& problem)
{
    VipsImage *srgb = nullptr, *cast = nullptr;
    QImage image;
    if (vips_colourspace(thumb, &srgb, VIPS_INTERPRETATION_sRGB, nullptr) == 0 &&
        vips_cast(srgb, &cast, VIPS_FORMAT_UCHAR, nullptr) == 0 && (cast->Bands == 3 || cast->Bands == 4)) {
        VipsRegion* region = vips_region_new(cast);
        VipsRect all{0, 0, cast->Xsize, cast->Ysize};
        if (region && vips_region_prepare(region, &all) == 0) {
            const bool alpha = cast->Bands == 4;
            image = QImage(cast->Xsize, cast->Ysize, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
            for (int y = 0; y < cast->Ysize; ++y)
                std::memcpy(image.scanLine(y), VIPS_REGION_ADDR(region, 0, y), size_t(cast->Xsize * cast->Bands));
        }
        if (region)
            g_object_unref(region);
    }
    if (image.isNull())
        problem = VipsProblem();
    for (VipsImage* i : {srgb, cast})
        if (i)
            g_object_unref(i);
    return image;
}

TThumbnail Thumbnail(VipsImage* thumb, int result)
{
    TThumbnail made;
    if (result != 0) {
        made.Problem = VipsProblem();
        return made;
    }
    made.Image = ToQImage(thumb, made.Problem);
    g_object_unref(thumb);
    return made;
}

// The photo's size as the show sees it: turned by its orientation. Read
// from its header alone.
QSize UprightSize(VipsImage* header)
{
    if (!header)
        return {};
    QSize size(header->Xsize, header->Ysize);
    if (vips_image_get_orientation(header) >= 5)
        size.transpose();
    g_object_unref(header);
    return size;
}

// Whole photos are decoded; one that ends early fails, as in the show.
constexpr VipsFailOn FailOn = VIPS_FAIL_ON_TRUNCATED;

TThumbnail StoredThumbnail(const pack::TPhotoSource& source)
{
    TThumbnail made;
    std::vector<uint8_t> block;
    try {
        block = pack::ReadAlbumBlock(source.Path, source.AlbumFile, source.Block.Offset, int32_t(source.Block.Size));
    } catch (const pack::EAlbumChanged&) {
        made.Problem = QStringLiteral("its album has changed on disk since it was opened");
        return made;
    } catch (const std::exception&) {
        block.clear();
    }
    if (block.empty()) {
        made.Problem = QStringLiteral("the album's photo cannot be read");
        return made;
    }
    VipsImage* thumb = nullptr;
    int result = vips_thumbnail_buffer(block.data(), block.size(), &thumb, ThumbnailSize, "height", ThumbnailSize,
                                       "fail_on", FailOn, nullptr);
    made = Thumbnail(thumb, result);
    if (!made.Image.isNull())
        made.PhotoSize = UprightSize(vips_image_new_from_buffer(block.data(), block.size(), "", nullptr));
    else
        TellWhy(made.Problem, block);
    vips_error_clear();
    return made;
}

// Made from the whole file, and put into the cache: the thumbnail, or the
// mark of why there is none.
TThumbnail FreshThumbnail(const std::string& path, const TCacheEntryKey& key)
{
    VipsImage* thumb = nullptr;
    int result =
        vips_thumbnail(path.c_str(), &thumb, ThumbnailSize, "height", ThumbnailSize, "fail_on", FailOn, nullptr);
    TThumbnail made = Thumbnail(thumb, result);
    if (!made.Image.isNull()) {
        QSize stored; // as the file stores it, for the entry
        if (VipsImage* header = vips_image_new_from_file(path.c_str(), nullptr)) {
            stored = QSize(header->Xsize, header->Ysize);
            made.PhotoSize = UprightSize(header);
        }
        vips_error_clear();
        CacheThumbnail(key, made.Image, stored);
        return made;
    }
    try {
        TellWhy(made.Problem, pack::ReadInput(path));
    } catch (const std::exception&) {
    }
    CacheFailure(key, made.Problem);
    return made;
}

} // namespace

TThumbnail MakeThumbnail(const pack::TPhotoSource& source, bool trustForeign)
{
    pack::StartImageLibrary("lumenfold-maker"); // once, whoever asks first
    if (source.Stored)
        return StoredThumbnail(source);
    TThumbnail made;
    const QString path = QString::fromStdString(source.Path);
    QFileInfo info(path);
    if (!info.isFile()) {
        made.Problem = QStringLiteral("not found");
        return made;
    }
    if (!pack::LooksLikeImage(source.Path)) {
        made.Problem = QStringLiteral("not a photo the album takes (JPEG, PNG, WebP, TIFF or HEIC)");
        return made;
    }
    const TCacheEntryKey key = CacheEntryKey(path, info);
    if (auto cached = CachedThumbnail(key, trustForeign))
        return *cached;
    return FreshThumbnail(source.Path, key);
}

} // namespace lf::maker
