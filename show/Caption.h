// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Captions: a short text (the date a photo was taken, its name, a line of
// the album maker's, the place it was taken) drawn small into the bottom-right corner of a fitted
// photo when it is loaded, light with a dark outline so that it reads on any
// photo. It keeps right of the photo's middle in a band at its bottom, never
// over its centre, running on into the backdrop beside a narrow photo; too
// long a text is cut short with an ellipsis.
//
// Drawn with Qt's painter on an image over the bitmap's own pixels, on
// whichever thread loads the photo: Qt paints text on a QImage from any
// thread, one painter per image at a time.
#include "album/AlbumBrowser.h"
#include "album/Presentation.h"
#include "platform/core/Rect.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <string>

namespace lf {

class TBitmap;

// The text shown for a caption of Kind stored as Stored, with the photo's
// Place: a date taken ("YYYY-MM-DD HH:MM:SS") in Locale's short date
// format; a name or a text as stored (UTF-8); the place as stored; the
// date and the place on one line, "date · place", or either alone. Empty
// when there is nothing to show, as for a date that is not one.
QString CaptionText(TCaptionKind kind, const std::string& stored, const std::string& place, const QLocale& locale);

// The caption's text size in pixels for a view ViewHeight pixels high: a
// fortieth of it, and never below what stays legible.
int32_t CaptionPixelSize(int32_t viewHeight);

// Draws Text into the bottom-right corner of PhotoRect of Bitmap (sized as
// the view), right of the photo's middle; past the photo's right edge where
// it is too narrow for the text. Draws nothing when the photo is too low
// to carry a caption below its centre.
void DrawCaption(TBitmap& bitmap, const TRect& photoRect, const QString& text);

// The caption hook for a browser: the album's captions as the user reads
// them (dates in the system locale).
TAlbumBrowser::TDrawCaption CaptionDrawer();

} // namespace lf
