// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Photos as a phone and a file manager leave them, for the maker's tests:
// JPEGs with EXIF orientations, a PNG, a HEIC (when libheif encodes) and a
// file that only looks like a photo by its name; and what lumenfold-pack
// says of the album saved from them.
#include "tests/music/MusicFixtures.h" // WriteBytes, and sound files
#include "tests/support/JpegFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <vips/vips.h>

#include <fstream>
#include <string>
#include <vector>

namespace lf::test {

// A W x H JPEG, a different colour in each half so a turn shows; with an
// EXIF orientation other than 0 set by exiftool. False when that failed.
inline bool WriteJpeg(const std::string& path, int width, int height, int orientation = 0)
{
    WriteBytes(path, EncodeJpeg({.Width = width, .Height = height}, [&](int32_t, uint8_t* rgb) {
                   for (int x = 0; x < width; ++x) {
                       rgb[x * 3] = x < width / 2 ? 220 : 30;
                       rgb[x * 3 + 1] = 90;
                       rgb[x * 3 + 2] = x < width / 2 ? 30 : 220;
                   }
               }));
    if (orientation == 0)
        return true;
    QProcess tool;
    tool.start("exiftool", {"-q", "-overwrite_original", "-n", QStringLiteral("-Orientation=%1").arg(orientation),
                            QString::fromStdString(path)});
    return tool.waitForFinished(30000) && tool.exitCode() == 0;
}

inline bool WritePng(const std::string& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 160, 90));
    return image.save(QString::fromStdString(path), "PNG");
}

// False when this libvips cannot write HEIC.
inline bool WriteHeic(const std::string& path, int width, int height)
{
    VipsImage* image = vips_image_new_from_memory_copy(std::vector<uint8_t>(size_t(width * height * 3), 128).data(),
                                                       size_t(width * height * 3), width, height, 3, VIPS_FORMAT_UCHAR);
    bool ok =
        image && vips_heifsave(image, path.c_str(), "compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC, nullptr) == 0;
    if (image)
        g_object_unref(image);
    vips_error_clear();
    return ok;
}

// What lumenfold-pack --inspect --json says of a saved album.
inline QJsonObject InspectAlbum(const QString& album)
{
    QProcess tool;
    tool.start(LUMENFOLD_PACK, {"--inspect", album, "--json"});
    EXPECT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
}

} // namespace lf::test
