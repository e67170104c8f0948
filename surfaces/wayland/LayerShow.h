// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The show on a Wayland compositor that offers wlroots' layer shell (sway
// and the other wlroots compositors, KWin): a surface of our own on the
// overlay layer of every output, above panels and full-screen windows
// alike, on a connection of our own beside Qt's.
//
//  - The first output shows the show, every other one black. An output
//    that comes later gets black; when the show's output goes, the show
//    moves to the first one left and fits itself to it.
//  - Every surface asks for the keyboard exclusively: while one is mapped
//    the compositor gives no key to any other client. The pointer is
//    hidden over them.
//  - The input rules are the show window's: a key other than Alt, or a
//    pointer move of more than 5 pixels, ends the show.
//  - Frames go into shared-memory buffers we fill ourselves, with the
//    changed area only; nothing waits for the compositor. (Qt's backing
//    store would copy the whole previous frame for every change.)
//
// Where the compositor has no layer shell (GNOME), the full-screen windows
// (FullScreenShow.h) show the show instead.
#include "show/ShowHost.h"

#include <QObject>

#include <memory>
#include <string>

namespace lf {

class TLayerShow : public QObject, public TShowHost {
public:
    // Connects to the compositor of $WAYLAND_DISPLAY. Nothing is shown yet.
    TLayerShow();
    ~TLayerShow() override;
    TLayerShow(const TLayerShow&) = delete;
    TLayerShow& operator=(const TLayerShow&) = delete;

    // Whether the compositor offers what the show needs (the layer shell
    // among it). When not, nothing else may be called.
    bool Available() const;
    // Maps the surfaces and plays the album carried by AlbumFile with
    // Settings, the music included. Fails with the album's error, or when
    // the compositor has no output. The show is not Valid when the file
    // carries no album; the event loop then ends at once.
    void Play(const std::string& albumFile, const TShowSettings& settings);
    // 0, or 1 when the compositor broke the connection.
    int ExitCode() const { return FExitCode; }

    int32_t SurfaceWidth() const override { return FWidth; }
    int32_t SurfaceHeight() const override { return FHeight; }

    // What it holds of the compositor's, and what it does with their events.
    struct TState;

protected:
    void PresentArea(TBitmap& frame, const TRegion& area) override;
    // The surfaces off the screen at once, and the event loop ended; the
    // surfaces go with this object.
    void ShowEnded() override;

private:
    friend struct TState;
    // What the compositor said since the last call: dispatched, and our
    // requests sent. A broken connection ends the show.
    void Dispatch();
    void Flush();
    // The show's surface got its size (logical pixels, at Scale).
    void Configured(int32_t width, int32_t height, int32_t scale);
    void Broken(const char* why);

    std::unique_ptr<TState> FState;
    int32_t FWidth = 0, FHeight = 0;
    int FExitCode = 0;
};

} // namespace lf
