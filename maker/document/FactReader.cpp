// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/document/FactReader.h"

#include "albumkit/Captions.h"
#include "albumkit/ExifGps.h"
#include "albumkit/Places.h"

#include <vips/vips.h>

#include <algorithm>

namespace lf::maker {

namespace {

// A stored photo's size, from its block's header.
pack::TPairFacts StoredSize(const pack::TPhotoSource& source)
{
    pack::TPairFacts facts;
    auto stream = pack::OpenInput(source.Path);
    // At most the first 256 KiB of the block are read, or the whole block if it is smaller.
    pack::TBytes head(std::min<size_t>(source.Block.Size, 256 << 10));
    stream->SetPosition(source.Block.Offset);
    // A negative count from Read is taken as 0, so resize never gets a huge size.
    head.resize(size_t(std::max(stream->Read(head.data(), int32_t(head.size())), 0)));
    // FF D9 is the JPEG end marker; it closes data that was cut off before its own end.
    head.push_back(0xFF), head.push_back(0xD9);
    if (auto header = pack::ReadJpegHeader(head))
        facts.Width = header->Width, facts.Height = header->Height;
    return facts;
}

// A photo file's size once upright, as libvips reads its header.
pack::TPairFacts FileSize(const std::string& path)
{
    pack::TPairFacts facts;
    if (!pack::LooksLikeImage(path))
        return facts;
    if (VipsImage* image = vips_image_new_from_file(path.c_str(), nullptr)) {
        int orientation = 1;
        if (vips_image_get_typeof(image, VIPS_META_ORIENTATION))
            vips_image_get_int(image, VIPS_META_ORIENTATION, &orientation);
        // EXIF orientations 5 to 8 lie on their side: 6000 by 4000 with orientation 6 is 4000 by
        // 6000 upright. Without the tag, 1 means upright.
        const bool across = orientation >= 5 && orientation <= 8;
        facts.Width = across ? image->Ysize : image->Xsize;
        facts.Height = across ? image->Xsize : image->Ysize;
        g_object_unref(image);
    }
    // Also reached when the file did not open, so its message does not pile up in the libvips
    // error buffer.
    vips_error_clear();
    return facts;
}

} // namespace

TShownFacts ReadShownFacts(const pack::TPhotoSource& source, const std::function<const pack::TGazetteer&()>& gazetteer)
{
    TShownFacts facts;
    try {
        if (source.Stored) {
            facts.Pair = StoredSize(source);
            // A stored caption serves as the date only when its kind counts as a date caption.
            if (pack::SameCaptions(source.CaptionKind, TCaptionKind::Date))
                facts.Pair.Date = source.Caption;
        } else {
            facts.Pair = FileSize(source.Path);
            facts.Pair.Date = pack::ExifOriginalDate(source.Path);
        }
        // A place already known is used as it is. Only a photo file is searched for a position; a
        // stored photo without a place stays without one.
        if (source.Place)
            facts.Place = *source.Place;
        else if (!source.Stored)
            if (auto position = pack::PhotoGps(source.Path))
                facts.Place = gazetteer().PlaceName(*position);
    } catch (const std::exception&) {
        // What cannot be read is not known; the thumbnail says why.
    }
    // After a failure this still holds what was read before it, such as the size when the GPS data
    // fails.
    return facts;
}

TFactReader::TFactReader(QObject* parent) : QObject(parent)
{
    // Headers, not pixels: two workers keep up, and leave the cores to the
    // thumbnails.
    FPool.setMaxThreadCount(2);
}

TFactReader::~TFactReader() { WaitForDone(); }

void TFactReader::WaitForDone() { FPool.waitForDone(); }

const pack::TGazetteer& TFactReader::Gazetteer()
{
    // Both workers may arrive here at once: one makes the list, the other waits for it.
    std::call_once(FMade, [this] { FGazetteer = std::make_unique<pack::TGazetteer>(); });
    return *FGazetteer;
}

void TFactReader::Request(const QString& key, const pack::TPhotoSource& source)
{
    if (FAsked.contains(key))
        return;
    // The key stays after the read, so a photo that yielded nothing is not read again either.
    FAsked.insert(key);
    FPool.start([this, key, source] {
        TShownFacts facts = ReadShownFacts(source, [this]() -> const pack::TGazetteer& { return Gazetteer(); });
        // libvips keeps data for each thread, and a pool thread must release it itself.
        vips_thread_shutdown();
        QMetaObject::invokeMethod(
            this,
            [this, key, facts = std::move(facts)] {
                // Checked on delivery, not when the photo was asked for.
                if (OnReady)
                    OnReady(key, facts);
            },
            Qt::QueuedConnection);
    });
}

} // namespace lf::maker
