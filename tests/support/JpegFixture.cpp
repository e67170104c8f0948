// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/JpegFixture.h"

#include "platform/raster/Bitmap.h"
#include "platform/raster/JpegError.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace lf::test {

namespace {

// Needs the one-component picture of the Gray kind, since each scan names component 0 alone. The
// compressor keeps only a pointer into scans, so the vector must outlive the compression and not
// grow afterwards.
void SetScanBomb(jpeg_compress_struct& c, std::vector<jpeg_scan_info>& scans)
{
    auto add = [&](int ss, int se, int ah, int al) {
        jpeg_scan_info s{};
        s.comps_in_scan = 1;
        s.component_index[0] = 0;
        s.Ss = ss;
        s.Se = se;
        s.Ah = ah;
        s.Al = al;
        scans.push_back(s);
    };
    const int top = 10; // the encoder's largest successive-approximation shift
    for (int k = 0; k <= 63; ++k) {
        // The first scan sends coefficient k without its low 10 bits. The ten that follow add one
        // bit each, from Ah 10, Al 9 down to Ah 1, Al 0, so 64 coefficients take 11 scans each.
        add(k, k, 0, top);
        for (int bit = top; bit > 0; --bit)
            add(k, k, bit, bit - 1);
    }
    c.scan_info = scans.data();
    c.num_scans = int(scans.size());
}

// Mixes the bits by shifts and wrapping 32-bit products; the same input gives the same noise in
// every run.
uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

uint8_t Clamp(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Expects t of 0 or more and a period above 0. With period 37, t = 18 gives 249 on the way up, and
// t = 19 gives p = 262, so 511 - 262 = 249 on the way down.
int Triangle(int32_t t, int period) // 0..255..0 over a period
{
    int p = int(t % period) * 512 / period;
    return p < 256 ? p : 511 - p;
}

} // namespace

uint8_t Luma(uint8_t r, uint8_t g, uint8_t b) { return Clamp(int(0.299 * r + 0.587 * g + 0.114 * b + 0.5)); }

std::vector<uint8_t> EncodeJpeg(const TJpegOptions& o, const TRowSource& source)
{
    TJpegCompressor jpeg;
    jpeg_compress_struct& c = jpeg.Info;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    std::vector<jpeg_scan_info> scans;
    // Four samples a pixel are enough for the ink kinds; Gray uses only the first Width of them.
    std::vector<uint8_t> rgb(size_t(o.Width) * 3), samples(size_t(o.Width) * 4);
    bool ok = jpeg.Try([&] {
        jpeg_create_compress(&c);
        jpeg_mem_dest(&c, &out, &outSize);

        c.image_width = JDIMENSION(o.Width);
        c.image_height = JDIMENSION(o.Height);
        switch (o.Kind) {
        case TJpegKind::Gray:
            c.input_components = 1;
            c.in_color_space = JCS_GRAYSCALE;
            break;
        case TJpegKind::Cmyk:
        case TJpegKind::Ycck:
            c.input_components = 4;
            c.in_color_space = JCS_CMYK;
            break;
        default:
            c.input_components = 3;
            c.in_color_space = JCS_RGB;
        }
        // Reads the input colour space set above and resets the other parameters, so every choice
        // below has to come after it.
        jpeg_set_defaults(&c);
        // By default RGB input would be stored as YCbCr.
        if (o.Kind == TJpegKind::Rgb)
            jpeg_set_colorspace(&c, JCS_RGB);
        if (o.Kind == TJpegKind::Cmyk)
            jpeg_set_colorspace(&c, JCS_CMYK); // writes the Adobe marker
        if (o.Kind == TJpegKind::Ycck)
            jpeg_set_colorspace(&c, JCS_YCCK);
        jpeg_set_quality(&c, o.Quality, TRUE);
        if (o.Kind == TJpegKind::YCbCr) {
            // Chroma stays at the default 1x1, so the luma factors alone set the subsampling.
            // Setting the colour space resets them, hence the order.
            c.comp_info[0].h_samp_factor = o.HSampling;
            c.comp_info[0].v_samp_factor = o.VSampling;
        }
        if (o.ScanBomb)
            SetScanBomb(c, scans);
        else if (o.Progressive)
            jpeg_simple_progression(&c);
        c.arith_code = o.Arithmetic ? TRUE : FALSE;
        c.restart_in_rows = o.RestartRows;

        jpeg_start_compress(&c, TRUE);
        // The write at the end of the loop advances next_scanline, so the source is asked for each
        // row once, from the top down.
        while (c.next_scanline < c.image_height) {
            int32_t y = int32_t(c.next_scanline);
            source(y, rgb.data());
            JSAMPROW row = rgb.data();
            if (o.Kind == TJpegKind::Gray) {
                for (int32_t x = 0; x < o.Width; ++x)
                    samples[size_t(x)] = Luma(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]);
                row = samples.data();
            } else if (o.Kind == TJpegKind::Cmyk || o.Kind == TJpegKind::Ycck) {
                // Inverted inks: K' = max(R, G, B), C' = R * 255 / K', so that a
                // decoder computes R = C' * K' / 255.
                for (int32_t x = 0; x < o.Width; ++x) {
                    const uint8_t* p = &rgb[size_t(3 * x)];
                    int k = std::max({p[0], p[1], p[2]});
                    // For 200, 100, 50, K' is 200 and the inks are 255, 128 and 64; 128 * 200 /
                    // 255 gives back 100. Black has K' = 0 and skips the division.
                    for (int i = 0; i < 3; ++i)
                        samples[size_t(4 * x + i)] = k ? Clamp((p[i] * 255 + k / 2) / k) : 0;
                    samples[size_t(4 * x + 3)] = uint8_t(k);
                }
                row = samples.data();
            }
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
    });
    // The bytes are copied before the buffer is freed, and the throw comes after both. outSize
    // counts only once compression has finished.
    std::vector<uint8_t> file(out, out + (ok ? outSize : 0));
    std::free(out); // the memory destination's buffer is the caller's
    if (!ok)
        throw std::runtime_error(std::string("JPEG fixture: ") + jpeg.Error.Message);
    return file;
}

// Takes the options by value because it overwrites their size. The picture is read row by row
// during the encoding, not copied first.
std::vector<uint8_t> EncodeJpeg(TJpegOptions options, const TBitmap& picture)
{
    options.Width = picture.Width();
    options.Height = picture.Height();
    return EncodeJpeg(options, [&](int32_t y, uint8_t* rgb) {
        for (int32_t x = 0; x < picture.Width(); ++x) {
            uint32_t p = picture.Pixel(x, y);
            rgb[3 * x] = RedOf(p);
            rgb[3 * x + 1] = GreenOf(p);
            rgb[3 * x + 2] = BlueOf(p);
        }
    });
}

std::vector<uint8_t> EncodeJpeg(const TJpegOptions& options, uint8_t r, uint8_t g, uint8_t b)
{
    return EncodeJpeg(options, [&](int32_t, uint8_t* rgb) {
        for (int32_t x = 0; x < options.Width; ++x) {
            rgb[3 * x] = r;
            rgb[3 * x + 1] = g;
            rgb[3 * x + 2] = b;
        }
    });
}

// Each row depends only on the arguments, so rows can be made in any order and come out the same
// every time.
void PhotoLikeRow(int32_t width, int32_t height, int32_t y, uint8_t* rgb)
{
    // Sky to ground, a sun and two hills, foliage-like texture and noise.
    const int64_t w = width, h = height;
    // At 640x480 the sun is centred on 448,120 with radius 60. The minimum of 1 keeps one sun
    // pixel in pictures under 8 rows.
    const int64_t sunX = w * 7 / 10, sunY = h / 4, sunR = std::max<int64_t>(1, h / 8);
    for (int32_t x = 0; x < width; ++x) {
        int r = int(90 + 100 * y / h), g = int(140 + 60 * y / h), b = int(230 - 120 * y / h);
        // The hills are heights in rows, smaller being higher up: at 480 rows this edge runs
        // between 250 and 326. The minimum period of 2 avoids a division by zero in very narrow
        // pictures.
        int64_t hill1 = h * 6 / 10 + (Triangle(x, std::max(2, width / 2)) - 128) * h / 1600;
        int64_t hill2 = h * 3 / 4 + (Triangle(x + width / 3, std::max(2, width / 3)) - 128) * h / 1200;
        // Tested first, so the second hill covers the first where both reach.
        if (y > hill2) {
            r = 70, g = 120, b = 40;
        } else if (y > hill1) {
            r = 40, g = 90, b = 50;
        }
        if (y > hill1) { // foliage: texture at several scales
            int t = Triangle(x, 37) / 4 + Triangle(y, 23) / 4 + Triangle(x + 2 * y, 11) / 3 - 100;
            r += t / 3;
            g += t / 2;
            b += t / 4;
        }
        int64_t dx = x - sunX, dy = y - sunY;
        if (dx * dx + dy * dy < sunR * sunR)
            r = 255, g = 236, b = 170;
        // One offset from -8 to 7 for all three channels, so the noise changes brightness rather
        // than hue. Multiplying y keeps the pattern from repeating along diagonals, as a plain x +
        // y would.
        int n = int(Hash(uint32_t(y) * 0x9E3779B1u + uint32_t(x)) & 15) - 8;
        // Without the clamp, the sun's red of 255 plus 7 would wrap round to 6.
        rgb[3 * x] = Clamp(r + n);
        rgb[3 * x + 1] = Clamp(g + n);
        rgb[3 * x + 2] = Clamp(b + n);
    }
}

} // namespace lf::test
