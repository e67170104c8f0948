// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/BilinearStretch.h"

#include "platform/raster/Bitmap.h"

#include <pixman.h>

namespace lf {

void StretchBilinear(TBitmap& target, const TRect& area, const TBitmap& source, std::span<const TRect> parts)
{
    if (target.Empty() || source.Empty() || area.Width() <= 0 || area.Height() <= 0)
        return;
    // A private image over Source's pixels: the filter and transform set
    // here stay out of every other drawing of Source.
    pixman_image_t* shared = source.Image();
    pixman_image_t* src = pixman_image_create_bits(pixman_image_get_format(shared), source.Width(), source.Height(),
                                                   pixman_image_get_data(shared), pixman_image_get_stride(shared));
    if (!src)
        return;
    // The transform maps destination positions (relative to Area) to source
    // positions; pixman samples at pixel centres on both sides.
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_int_to_fixed(source.Width()) / area.Width(),
                                pixman_int_to_fixed(source.Height()) / area.Height());
    pixman_image_set_transform(src, &scale);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    for (const TRect& part : parts) {
        const TRect r = ClampTo(Intersection(part, area), target.Width(), target.Height());
        if (r.Empty())
            continue;
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, target.Image(), r.Left - area.Left, r.Top - area.Top, 0,
                                 0, r.Left, r.Top, r.Width(), r.Height());
    }
    pixman_image_unref(src);
}

} // namespace lf
