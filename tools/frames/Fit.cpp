// SPDX-License-Identifier: GPL-3.0-or-later
// lumenfold-frames fit PHOTO.jpg --size WxH --out OUT.png: the photo as the
// show would display it on a WxH screen (decoded, fitted, black around).
#include "Frames.h"

#include "album/PhotoFit.h"
#include "platform/raster/JpegImage.h"
#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"

#include <climits>

namespace lf::frames {

// Turns one JPEG into a PNG of the requested screen size. The arguments are sorted out and checked
// first, then the whole file is read into memory, decoded and fitted onto a bitmap of that size,
// which SavePng writes. Every failure leaves as an exception, so the only code returned is 0.
int RunFit(const std::vector<std::string>& args)
{
    std::string photoPath, outPath, size;
    for (size_t i = 0; i < args.size(); ++i) {
        // An option in last place has no value, so a trailing "--size" falls through to the throw
        // below instead of reading past the end.
        bool hasValue = i + 1 < args.size();
        if (args[i] == "--size" && hasValue)
            size = args[++i];
        else if (args[i] == "--out" && hasValue)
            outPath = args[++i];
        else if (photoPath.empty() && args[i].rfind("--", 0) != 0)
            photoPath = args[i];
        else
            throw Exception("fit: unexpected argument '" + args[i] + "'");
    }
    if (photoPath.empty() || size.empty() || outPath.empty())
        throw Exception("fit: usage: fit PHOTO.jpg --size WxH --out OUT.png");
    int32_t width = 0, height = 0;
    ParseSize(size, width, height);

    TFileStream file(photoPath, TFileMode::OpenRead);
    // ReadBuffer is given its count as int32_t, so a larger size must be refused before the cast.
    int64_t bytes = file.Size();
    if (bytes > INT32_MAX)
        throw Exception("fit: " + photoPath + " is too large");
    std::vector<uint8_t> block(static_cast<size_t>(bytes));
    file.ReadBuffer(block.data(), int32_t(bytes));

    TBitmap view(width, height);
    try {
        TJpegImage photo(block.data(), block.size());
        FitPhoto(photo, view);
    } catch (const EJpegError& e) {
        throw Exception(std::string(e.what()) + " (" + e.Detail() + ")");
    }
    SavePng(view, outPath);
    return 0;
}

} // namespace lf::frames
