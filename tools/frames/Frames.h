// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lumenfold-frames: renders what the player would draw, to PNG files, so a
// person (or a test) can look at single frames without running a show.
#include "platform/raster/Bitmap.h"

#include <string>
#include <vector>

class QImage;

namespace lf::frames {

// One subcommand: gets the arguments after its name, returns the exit code.
using TCommand = int (*)(const std::vector<std::string>& args);

// fit PHOTO.jpg --size WxH --out OUT.png
int RunFit(const std::vector<std::string>& args);

// Bitmap's pixels as an opaque Qt image.
QImage ToImage(const TBitmap& bitmap);
// Writes Bitmap as a PNG; throws lf::Exception when it cannot.
void SavePng(const TBitmap& bitmap, const std::string& path);
// Reads any image Qt can read into a bitmap; throws lf::Exception.
void LoadImage(const std::string& path, TBitmap& bitmap);
// "WxH" -> width, height; throws lf::Exception on anything else.
void ParseSize(const std::string& text, int32_t& width, int32_t& height);

int RunEffect(const std::vector<std::string>& args);
int RunGallery(const std::vector<std::string>& args);
int RunGrab(const std::vector<std::string>& args);

} // namespace lf::frames
