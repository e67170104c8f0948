// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a photo stripped of its metadata may hold, checked by a reader of
// its own (not the packer's walker, whose faults it is there to catch), for
// the tests and the fuzz target. A stripped photo is canonical: SOI, each
// segment right after the one before (no stray or fill bytes between
// them), a scan's compressed data up to the next marker, and EOI as its
// last two bytes.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lf::test {

// Empty when Jpeg is a canonical metadata-free JPEG, else what is wrong.
// Allowed: the frame (SOF0 to SOF15), the tables (DHT, DAC, DQT), DRI,
// scans, ICC profile chunks (APP2 "ICC_PROFILE\0"), and first after SOI a
// JFIF header without thumbnail (14 bytes) and an Adobe segment with only
// its transform code (12 bytes, version 100, no flags), once each.
inline std::string StrippedJpegFault(const std::vector<uint8_t>& jpeg)
{
    auto named = [](const char* what, size_t at) {
        char text[96];
        std::snprintf(text, sizeof text, "%s at %zu", what, at);
        return std::string(text);
    };
    const size_t n = jpeg.size();
    if (n < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return "no SOI";
    size_t at = 2;
    bool headerPlace = true; // still right after SOI (JFIF, then Adobe)
    bool jfifSeen = false, adobeSeen = false;
    for (;;) {
        if (at + 2 > n || jpeg[at] != 0xFF)
            return named("not a marker", at);
        uint8_t m = jpeg[at + 1];
        if (m == 0xD9)
            return at + 2 == n ? std::string() : named("bytes after EOI", at);
        if (at + 4 > n)
            return named("a segment cut short", at);
        size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (length < 2 || at + 2 + length > n)
            return named("a segment running past the end", at);
        const uint8_t* p = jpeg.data() + at + 4;
        size_t size = length - 2;
        bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        bool table = m == 0xC4 || m == 0xCC || m == 0xDB || m == 0xDD;
        if (m == 0xE0) {
            static const uint8_t Jfif[] = {'J', 'F', 'I', 'F', 0};
            if (!headerPlace || jfifSeen || adobeSeen || size != 14 || std::memcmp(p, Jfif, 5) != 0 || p[12] != 0 ||
                p[13] != 0)
                return named("an APP0 that is not a bare JFIF header first after SOI", at);
            jfifSeen = true;
        } else if (m == 0xEE) {
            static const uint8_t Adobe[] = {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0};
            if (!headerPlace || adobeSeen || size != 12 || std::memcmp(p, Adobe, 11) != 0)
                return named("an APP14 that is not a bare Adobe transform after the JFIF header", at);
            adobeSeen = true;
        } else if (m == 0xE2) {
            static const char Icc[] = "ICC_PROFILE";
            if (size < 14 || std::memcmp(p, Icc, 12) != 0)
                return named("an APP2 that is not an ICC profile chunk", at);
            headerPlace = false;
        } else if (sof || table || m == 0xDA) {
            headerPlace = false;
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "the marker FF %02X", m);
            return named(text, at);
        }
        at += 2 + length;
        if (m != 0xDA)
            continue;
        // The scan's data: to the next FF that is neither a stuffed zero, a
        // fill byte nor a restart marker.
        for (;; ++at) {
            if (at + 1 >= n)
                return named("a scan without an end", at);
            uint8_t next = jpeg[at + 1];
            if (jpeg[at] == 0xFF && next != 0 && next != 0xFF && (next < 0xD0 || next > 0xD7))
                break;
        }
    }
}

} // namespace lf::test
