// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One photo's thumbnail, made on the calling thread: libvips shrinks on
// load and turns by the EXIF orientation; the cache is read first and
// written after. Photos stored in an album are thumbnailed from their
// blocks, without the cache.
//
// Making a thumbnail decodes the whole photo, and a file that ends early is
// refused there as the show refuses it: a photo with a thumbnail is one the
// album takes, as far as decoding tells. An entry another program wrote (a
// file manager's) has not been through that: it is brought unchecked, for
// the caller to show at once and have made again.
#include "maker/document/ThumbnailCache.h"
#include "albumkit/Inputs.h"

namespace lf::maker {

// The cached thumbnail when it is current, else a new one (cached too).
// With TrustForeign false an entry another program wrote is made anew.
TThumbnail MakeThumbnail(const pack::TPhotoSource& source, bool trustForeign = true);

} // namespace lf::maker
