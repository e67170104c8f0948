// SPDX-License-Identifier: GPL-3.0-or-later
// The demo album's photos: procedural landscapes and geometric art in
// sizes and proportions that exercise the player's fitting (larger and
// smaller than the screen, portrait, panorama, a 24-megapixel one) and both
// JPEG codings (baseline and progressive). Everything is computed from the
// pixel position with fixed seeds, so every build paints the same pictures,
// at any size: the album maker paints small ones for its previews.
#include "demo/DemoPhotos.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace lf;

namespace {

struct TColor {
    float R, G, B;
};

TColor Mix(TColor a, TColor b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

TColor Rgb(unsigned hex) { return {float(hex >> 16), float((hex >> 8) & 255), float(hex & 255)}; }

void Put(uint8_t* p, TColor c)
{
    p[0] = uint8_t(std::clamp(c.R, 0.0f, 255.0f));
    p[1] = uint8_t(std::clamp(c.G, 0.0f, 255.0f));
    p[2] = uint8_t(std::clamp(c.B, 0.0f, 255.0f));
}

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float Hash01(uint32_t x, uint32_t y, uint32_t seed) { return float(Hash(x, y, seed) & 0xFFFFFF) / float(0xFFFFFF); }

// A ridge line: a sum of sines, scaled to 0..1.
float Ridge(float x, float seed, int octaves)
{
    float sum = 0, amplitude = 1, total = 0, frequency = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * std::sin(x * frequency * 6.2832f + seed * (1.7f + float(i)));
        total += amplitude;
        amplitude *= 0.5f;
        frequency *= 2.13f;
    }
    return 0.5f + 0.5f * sum / total;
}

// Sky, sun and four mountain ranges fading into the haze of dusk.
void Mountains(int w, int h, int y, uint8_t* row)
{
    static std::vector<float> ridges[4];
    if (ridges[0].size() != size_t(w))
        for (int layer = 0; layer < 4; ++layer) {
            ridges[layer].resize(size_t(w));
            for (int x = 0; x < w; ++x)
                ridges[layer][size_t(x)] =
                    h * (0.42f + 0.14f * float(layer) -
                         0.22f * Ridge(float(x) / float(w) * (1.2f + 0.5f * float(layer)), float(layer) + 3, 6));
        }
    const TColor layers[4] = {Rgb(0x8a6d9e), Rgb(0x5e4a7a), Rgb(0x3b2f57), Rgb(0x1d1733)};
    float sunX = 0.68f * float(w), sunY = 0.20f * float(h), sunR = 0.05f * float(h);
    for (int x = 0; x < w; ++x) {
        float t = float(y) / (0.62f * float(h));
        TColor c = t < 0.6f ? Mix(Rgb(0x1b2a5c), Rgb(0xd9778c), t / 0.6f)
                            : Mix(Rgb(0xd9778c), Rgb(0xffc27a), (t - 0.6f) / 0.4f);
        float d = std::hypot(float(x) - sunX, float(y) - sunY);
        c = Mix(c, Rgb(0xfff1c4), d < sunR ? 1.0f : 0.6f * std::exp(-(d - sunR) / (0.12f * float(h))));
        for (int layer = 0; layer < 4; ++layer)
            if (float(y) > ridges[layer][size_t(x)])
                c = Mix(layers[layer], Rgb(0xffc27a),
                        0.06f * float(3 - layer) * (1.0f - (float(y) - ridges[layer][size_t(x)]) / float(h)));
        Put(row + 3 * x, c);
    }
}

// A night sky with stars, green and violet aurora curtains and a row of firs.
void Aurora(int w, int h, int y, uint8_t* row)
{
    for (int x = 0; x < w; ++x) {
        float u = float(x) / float(w), v = float(y) / float(h);
        TColor c = Mix(Rgb(0x02030c), Rgb(0x0e2a3a), v);
        if (Hash(uint32_t(x), uint32_t(y), 7) % 900 == 0)
            c = Mix(c, Rgb(0xffffff), 0.4f + 0.6f * Hash01(uint32_t(x), uint32_t(y), 8));
        for (int band = 0; band < 3; ++band) {
            float centre = 0.5f - 0.12f * float(band) +
                           0.10f * std::sin(u * (5.0f + float(band)) + float(band) * 2.0f) +
                           0.03f * std::sin(u * 23.0f + float(band));
            float above = centre - v; // curtains hang down from the curve and fade upwards
            float glow = above > 0 ? std::exp(-above / 0.18f) : std::exp(-(above * above) / 0.0004f);
            glow *= 0.55f + 0.45f * std::sin(u * 90.0f + float(band) * 1.3f + std::sin(u * 13.0f) * 3.0f);
            c = Mix(c, band == 1 ? Rgb(0xb06cff) : Rgb(0x4dffb0), std::max(0.0f, glow) * 0.75f);
        }
        // Firs: triangles standing on a gentle slope.
        float ground = 0.90f - 0.03f * std::sin(u * 4.0f);
        float cell = u * 14.0f, local = cell - std::floor(cell);
        float treeHeight = 0.10f + 0.06f * Hash01(uint32_t(cell), 0, 9);
        float top = ground - treeHeight, halfWidth = 0.45f * (v - top) / treeHeight;
        if (v > ground || (v > top && std::fabs(local - 0.5f) < halfWidth * 0.9f))
            c = Rgb(0x03060a);
        Put(row + 3 * x, c);
    }
}

// Bauhaus tiles: circles, half discs and bars in primary colours.
void Bauhaus(int w, int h, int y, uint8_t* row)
{
    const TColor palette[5] = {Rgb(0xd62828), Rgb(0x1d4e89), Rgb(0xf6c90e), Rgb(0x1b1b1b), Rgb(0x2a9d8f)};
    const int cols = 4, rows = 3;
    int tileW = w / cols, tileH = h / rows;
    for (int x = 0; x < w; ++x) {
        int tx = std::min(x / tileW, cols - 1), ty = std::min(y / tileH, rows - 1);
        float lx = float(x - tx * tileW) / float(tileW), ly = float(y - ty * tileH) / float(tileH);
        uint32_t pick = Hash(uint32_t(tx), uint32_t(ty), 3);
        TColor background = (tx + ty) % 2 ? Rgb(0xf1e9da) : Rgb(0xe4d8c0);
        TColor a = palette[pick % 5], b = palette[(pick / 5 + 1 + pick % 5) % 5];
        TColor c = background;
        switch ((pick >> 8) % 4) {
        case 0: // a disc with a ring
            if (std::hypot(lx - 0.5f, ly - 0.5f) < 0.38f)
                c = a;
            if (std::hypot(lx - 0.5f, ly - 0.5f) < 0.18f)
                c = b;
            break;
        case 1: // a quarter disc from a corner
            if (std::hypot(lx, ly - 1.0f) < 0.9f)
                c = a;
            break;
        case 2: // half disc over a bar
            if (ly > 0.5f && std::hypot(lx - 0.5f, ly - 0.5f) < 0.4f)
                c = a;
            if (ly > 0.15f && ly < 0.3f)
                c = b;
            break;
        default: // a triangle
            if (ly > 0.15f && std::fabs(lx - 0.5f) < 0.4f * (ly - 0.15f) / 0.7f && ly < 0.85f)
                c = a;
        }
        if (x % tileW < 4 || y % tileH < 4)
            c = Rgb(0x1b1b1b);
        Put(row + 3 * x, c);
    }
}

// A sunset over the sea, with the sun's path glittering on the waves.
void SeaSunset(int w, int h, int y, uint8_t* row)
{
    float horizon = 0.58f * float(h);
    float sunX = 0.5f * float(w), sunY = 0.47f * float(h), sunR = 0.07f * float(h);
    for (int x = 0; x < w; ++x) {
        TColor c;
        if (float(y) < horizon) {
            float t = float(y) / horizon;
            c = t < 0.55f ? Mix(Rgb(0x2b1055), Rgb(0xd53369), t / 0.55f)
                          : Mix(Rgb(0xd53369), Rgb(0xffb347), (t - 0.55f) / 0.45f);
            float d = std::hypot(float(x) - sunX, float(y) - sunY);
            if (d < sunR && float(y) < horizon)
                c = Mix(Rgb(0xfff3b0), Rgb(0xffd166), d / sunR);
            else
                c = Mix(c, Rgb(0xffe29a), 0.5f * std::exp(-(d - sunR) / (0.10f * float(h))));
            // Thin clouds: stretched horizontal streaks.
            float streak =
                std::sin(float(y) * 0.045f * 4000.0f / float(h) + std::sin(float(x) * 2.0f / float(w)) * 3.0f);
            if (t < 0.7f && streak > 0.93f)
                c = Mix(c, Rgb(0x5a2a6e), 0.5f);
        } else {
            float depth = (float(y) - horizon) / (float(h) - horizon);
            c = Mix(Rgb(0x6b2d5c), Rgb(0x120b2e), depth);
            // Waves: stripes that widen towards the viewer, broken up along x.
            float wave =
                std::sin(std::log(depth + 0.02f) * 90.0f + std::sin(float(x) * 37.0f / float(w) + depth * 9.0f) * 1.5f);
            float spread = (0.03f + 0.12f * depth) * float(w);
            float path = std::exp(-std::pow((float(x) - sunX) / spread, 2.0f));
            float broken = std::sin(float(x) * 900.0f / float(w) / (0.1f + depth) + std::sin(float(y) * 0.37f) * 4.0f);
            if (wave > 0.6f && broken > -0.2f)
                c = Mix(c, Rgb(0xffd27f), path * (0.4f + 0.6f * (1.0f - depth)));
            else
                c = Mix(c, Rgb(0xa8406c), 0.25f * path);
        }
        Put(row + 3 * x, c);
    }
}

// A colour plasma: overlapping sine fields through a rainbow palette.
void Plasma(int w, int h, int y, uint8_t* row)
{
    for (int x = 0; x < w; ++x) {
        float u = float(x) / float(h) * 6.0f, v = float(y) / float(h) * 6.0f;
        float f = std::sin(u) + std::sin(v * 1.3f + 1.0f) + std::sin((u + v) * 0.7f) +
                  std::sin(std::hypot(u - 4.0f, v - 3.0f) * 1.9f);
        float p = f * 1.7f + u * 0.4f;
        TColor c{127.5f + 127.5f * std::sin(p), 127.5f + 127.5f * std::sin(p + 2.094f),
                 127.5f + 127.5f * std::sin(p + 4.189f)};
        Put(row + 3 * x, Mix(c, Rgb(0x101030), 0.15f));
    }
}

// Sand dunes under a clear sky, lit from the left.
void Dunes(int w, int h, int y, uint8_t* row)
{
    for (int x = 0; x < w; ++x) {
        float u = float(x) / float(w), v = float(y) / float(h);
        TColor c = Mix(Rgb(0x3a7bd5), Rgb(0xbfe3ff), v / 0.45f);
        for (int layer = 0; layer < 3; ++layer) {
            float phase = u * (2.0f + float(layer)) + float(layer) * 1.9f;
            float crest = 0.45f + 0.15f * float(layer) - 0.08f * std::fabs(std::sin(phase * 3.1416f)) -
                          0.03f * std::sin(u * 11.0f + float(layer));
            if (v > crest) {
                // The slope facing the light is bright, the far side shaded.
                float shade = 0.5f - 0.5f * std::sin(2.0f * phase * 3.1416f);
                TColor base = layer == 0 ? Rgb(0xe9b872) : layer == 1 ? Rgb(0xd99a4e) : Rgb(0xc47a35);
                c = Mix(base, Rgb(0x7a3b1d), 0.5f * shade * shade);
                c = Mix(c, Rgb(0xfff0d0), 0.25f * std::exp(-(v - crest) * 40.0f));
            }
        }
        Put(row + 3 * x, c);
    }
}

// Truchet tiles: quarter arcs that join into endless winding paths.
void Truchet(int w, int h, int y, uint8_t* row)
{
    const int tile = std::max(w, h) / 12;
    for (int x = 0; x < w; ++x) {
        int tx = x / tile, ty = y / tile;
        float lx = float(x % tile) / float(tile), ly = float(y % tile) / float(tile);
        if (Hash(uint32_t(tx), uint32_t(ty), 5) & 1)
            lx = 1.0f - lx;
        float d = std::min(std::fabs(std::hypot(lx, ly) - 0.5f), std::fabs(std::hypot(1.0f - lx, 1.0f - ly) - 0.5f));
        TColor background = Mix(Rgb(0x073b4c), Rgb(0x118ab2), float(x + y) / float(w + h));
        TColor c = d < 0.12f ? Mix(Rgb(0xff8c61), Rgb(0xffd6a5), d / 0.12f) : background;
        if (std::fabs(d - 0.12f) < 0.012f)
            c = Rgb(0x02202b);
        Put(row + 3 * x, c);
    }
}

// Rolling green hills in a wide panorama, with fluffy clouds.
void Hills(int w, int h, int y, uint8_t* row)
{
    for (int x = 0; x < w; ++x) {
        float u = float(x) / float(w), v = float(y) / float(h);
        TColor c = Mix(Rgb(0x6fb1fc), Rgb(0xe0f2ff), v / 0.55f);
        for (int cloud = 0; cloud < 5; ++cloud) {
            float cx = 0.1f + 0.2f * float(cloud), cy = 0.14f + 0.08f * float(cloud % 2);
            float puff = std::exp(-std::pow((u - cx) * 22.0f, 2.0f) - std::pow((v - cy) * 14.0f, 2.0f));
            puff +=
                0.8f * std::exp(-std::pow((u - cx - 0.02f) * 30.0f, 2.0f) - std::pow((v - cy + 0.06f) * 12.0f, 2.0f));
            puff +=
                0.6f * std::exp(-std::pow((u - cx + 0.025f) * 30.0f, 2.0f) - std::pow((v - cy + 0.02f) * 14.0f, 2.0f));
            c = Mix(c, Rgb(0xffffff), std::min(1.0f, puff * 1.6f));
        }
        const TColor greens[4] = {Rgb(0x9bc53d), Rgb(0x6a994e), Rgb(0x386641), Rgb(0x1f4529)};
        for (int layer = 0; layer < 4; ++layer) {
            float top =
                0.50f + 0.12f * float(layer) - 0.10f * Ridge(u * (0.8f + 0.3f * float(layer)), float(layer) + 11, 3);
            if (v > top) {
                c = Mix(greens[layer], Rgb(0xf4f1bb), 0.18f * std::exp(-(v - top) * 25.0f));
                // Rows of a field on the nearest hill.
                if (layer == 3 && std::sin((v - top) * 220.0f + u * 40.0f) > 0.85f)
                    c = Mix(c, Rgb(0x0f2a17), 0.5f);
            }
        }
        Put(row + 3 * x, c);
    }
}

const TDemoScene Scenes[] = {
    {"01-dusk-mountains.jpg", 2560, 1440, false, Mountains},
    {"02-aurora.jpg", 1080, 1620, false, Aurora},
    {"03-bauhaus.jpg", 800, 600, false, Bauhaus},
    {"04-sea-sunset.jpg", 6000, 4000, false, SeaSunset},
    {"05-plasma.jpg", 1600, 1200, true, Plasma},
    {"06-dunes.jpg", 1920, 1080, false, Dunes},
    {"07-truchet.jpg", 1200, 1200, false, Truchet},
    {"08-hills.jpg", 3200, 1000, false, Hills},
};

} // namespace

namespace lf {

std::span<const TDemoScene> DemoScenes() { return Scenes; }

} // namespace lf
