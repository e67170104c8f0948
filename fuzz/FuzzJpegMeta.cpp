// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes, as a photo, to the packer's JPEG walker, its EXIF
// reader and writer and the metadata strip. The strip may refuse a broken
// file (EPackError); what it gives is canonical and free of metadata by a
// reader of its own (tests/support/JpegMarkers.h: no segment but the
// decoder's, the ICC profile and the bare JFIF and Adobe segments) and is
// what a second strip gives back. An orientation the writer sets is the one
// the reader reads. Anything else thrown or a sanitizer report is a fault.
#include "fuzz/FuzzSupport.h"
#include "tests/support/JpegMarkers.h"
#include "albumkit/ExifGps.h"
#include "albumkit/JpegMeta.h"
#include "albumkit/PackError.h"

#include <cstdlib>
#include <cstring>

using namespace lf;
using namespace lf::pack;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TBytes jpeg(data, data + size);

    // The EXIF block alone, as libvips hands it over, with and without the
    // APP1 prefix.
    TExifTags tags = ReadExif(data, size);
    fuzz::Check(tags.DateTimeOriginal.empty() || tags.DateTimeOriginal.size() == 19);
    // The GPS position the place names are made from: a valid one or none.
    if (auto gps = ReadExifGps(data, size))
        fuzz::Check(gps->Latitude >= -90 && gps->Latitude <= 90 && gps->Longitude >= -180 && gps->Longitude <= 180);
    TBytes exif = jpeg;
    if (SetExifOrientation(exif.data(), exif.size(), 6))
        fuzz::Check(ReadExif(exif.data(), exif.size()).Orientation == 6);

    if (auto header = ReadJpegHeader(jpeg))
        fuzz::Check(header->Width > 0 && header->Height > 0);
    TBytes reset = jpeg;
    ResetJpegOrientation(reset);
    fuzz::Check(reset.size() == jpeg.size());

    TBytes stripped;
    try {
        stripped = StripJpegMetadata(jpeg);
    } catch (const EPackError&) {
        return 0; // refused, with its reason
    }
    fuzz::Check(test::StrippedJpegFault(stripped).empty());
    fuzz::Check(StripJpegMetadata(stripped) == stripped);
    // What the header reader finds in the stripped file: the same frame, and
    // no EXIF any longer.
    auto before = ReadJpegHeader(jpeg), after = ReadJpegHeader(stripped);
    fuzz::Check(before.has_value() == after.has_value());
    if (after)
        fuzz::Check(after->Width == before->Width && after->Height == before->Height && after->Exif.Orientation == 0 &&
                    after->Exif.DateTimeOriginal.empty());
    return 0;
}
