#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that every folder includes only what its layer may use.

The table says, for each folder, which of the project's folders and which
system libraries its sources may include. A file is judged by the longest
folder (or file-name prefix) in the table that holds it; a folder that is not
in the table (tests, benchmarks, fuzz targets) may include anything.

    tests/layering.py [ROOT]        exit 1 and list the wrong includes
    tests/layering.py --self-test   show that a wrong include is caught
"""
import os
import re
import sys

CORE = {"platform/core"}
RASTER = CORE | {"platform/raster"}
THREADS = CORE | {"platform/threads"}
QT = THREADS | {"platform/qt"}
MEDIA = QT | {"platform/media"}
X11 = RASTER | {"platform/x11"}
WAYLAND = CORE | {"platform/wayland"}
PLATFORM = MEDIA | X11 | WAYLAND
# The container stands alone: the packer and the fuzzer link it by itself.
CONTAINER = {"album/AlbumContainer", "album/AlbumExtension", "album/AlbumWriter", "album/Presentation"}
# What the show is made of, and the show itself.
SHOW = QT | RASTER | {"album", "effects", "settings", "music", "show"}
# Packing an album never needs a window, a sound or a display: the album kit
# and lumenfold-pack include no Qt, SDL, FluidSynth, xcb or Wayland header.
ALBUMKIT = RASTER | {"album", "albumkit", "effects/EffectNumbers"}

# folder -> (project folders it may include, system libraries it may include)
ALLOWED = {
    "platform/core": (CORE, set()),
    "platform/raster": (RASTER, {"pixman", "jpeg"}),
    "platform/threads": (THREADS, set()),
    "platform/qt": (QT, {"qt"}),
    "platform/media": (MEDIA, {"sdl", "fluidsynth"}),
    "platform/x11": (X11, {"xcb"}),
    "platform/wayland": (WAYLAND, {"wayland", "xkb"}),
    "album": (RASTER | {"album"}, set()),
    "album/AlbumContainer": (CORE | CONTAINER, set()),
    "album/AlbumExtension": (CORE | CONTAINER, set()),
    "album/AlbumWriter": (CORE | CONTAINER, set()),
    "album/Presentation": (CORE | {"album/Presentation"}, set()),
    "albumkit": (ALBUMKIT, {"jpeg", "vips"}),
    # The list of cities stays behind the gazetteer: the rest asks it for names.
    "albumkit/Places": (ALBUMKIT, {"jpeg", "vips", "geonames"}),
    "effects": (RASTER | THREADS | {"effects"}, set()),
    "settings": (CORE | {"settings"}, set()),
    # The dialog alone is a Qt widget.
    "settings/OptionDialog": (QT | {"settings"}, {"qt"}),
    "music": (MEDIA | {"music"}, set()),
    # The show engine: no window system of its own, so that it plays into any surface.
    "show": (SHOW, {"qt"}),
    # The surfaces: each window system's units on the show, beside each other.
    "surfaces/qt": (SHOW | {"surfaces/qt"}, {"qt"}),
    "surfaces/x11": (SHOW | X11 | {"surfaces/qt", "surfaces/x11"}, {"qt", "xcb"}),
    # Keymaps are platform/wayland's: the show surface hears keys as facts.
    "surfaces/wayland": (SHOW | WAYLAND | {"surfaces/qt", "surfaces/wayland"}, {"qt", "wayland"}),
    # The program on top: modes, start-up and termination over every surface.
    "player": (PLATFORM | SHOW | {"surfaces", "player"}, {"qt"}),
    # The session's screen saver: which desktop, which daemons; no window system of its own here.
    "saver/Session": (CORE | {"saver/Session"}, set()),
    # The demo's painted photos stand alone (the maker paints them too).
    "demo": (RASTER | {"demo"}, {"jpeg"}),
    "demo/DemoPhotos": ({"demo/DemoPhotos"}, set()),
    # Small programs, a folder each.
    "tools/pack": (ALBUMKIT | {"tools/pack"}, set()),
    "tools/frames": (RASTER | {"album", "effects", "tools/frames"}, {"qt", "xcb", "pixman", "jpeg"}),
    "tools/play": (MEDIA | {"music", "tools/play"}, {"qt"}),
    # The album maker: its document on the album kit, under its window and
    # panes. Panes are widgets of their own: they never include the window.
    "maker/document": (QT | ALBUMKIT | {"effects", "settings", "maker/document"}, {"qt", "vips"}),
    "maker/ui/panes": (PLATFORM | SHOW | ALBUMKIT | {"surfaces/qt", "demo/DemoPhotos", "maker/document",
                                                    "saver/Session", "maker/ui/panes"}, {"qt"}),
    "maker/ui": (PLATFORM | SHOW | ALBUMKIT | {"surfaces/qt", "maker/document", "maker/ui"}, {"qt"}),
    "maker/main": (PLATFORM | ALBUMKIT | {"maker"}, {"qt"}),
}

PROJECT_FOLDERS = ("platform/", "album/", "albumkit/", "effects/", "settings/", "music/", "show/", "surfaces/",
                   "player/", "saver/", "demo/", "tools/", "maker/", "tests/")

SYSTEM = [
    ("qt", re.compile(r"^Q[A-Za-z]*(/|$)|^qt")),
    ("xcb", re.compile(r"^xcb/|^X11/")),
    ("sdl", re.compile(r"^SDL")),
    ("fluidsynth", re.compile(r"^fluidsynth")),
    ("pixman", re.compile(r"^pixman")),
    ("jpeg", re.compile(r"^(jpeglib|jerror|jconfig|jmorecfg|turbojpeg)\.h$")),
    ("vips", re.compile(r"^vips/")),
    ("geonames", re.compile(r"^geonames\.h$")),
    ("wayland", re.compile(r"^wayland-|-client\.h$")),
    ("xkb", re.compile(r"^xkbcommon/")),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def rule_for(path):
    """The table entry of the longest key that is a folder or file prefix of path."""
    best = None
    for key in ALLOWED:
        if path.startswith(key + "/") or path.startswith(key + ".") or path == key:
            if best is None or len(key) > len(best):
                best = key
    return best


def allowed_project(target, folders):
    return any(target.startswith(f + "/") or target.startswith(f + ".") for f in folders)


def check_file(path, text):
    """Yields a message for every include of text that path's layer may not use."""
    key = rule_for(path)
    if key is None:
        return
    folders, libraries = ALLOWED[key]
    for number, line in enumerate(text.splitlines(), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        target = m.group(2)
        if m.group(1) == '"' and target.startswith(PROJECT_FOLDERS):
            if not allowed_project(target, folders):
                yield f"{path}:{number}: {key} may not include \"{target}\""
            continue
        for library, pattern in SYSTEM:
            if pattern.search(target) and library not in libraries:
                yield f"{path}:{number}: {key} may not include <{target}> ({library})"


def check_tree(root):
    problems = []
    for folder, _, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        if rel.startswith(("build", ".git")):
            continue
        for name in files:
            if not name.endswith((".h", ".hpp", ".cpp", ".c")):
                continue
            path = os.path.normpath(os.path.join(rel, name))
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                problems.extend(check_file(path, f.read()))
    return problems


def self_test():
    cases = [
        # path, include line, must be flagged
        ("effects/Effect.cpp", "#include <QWidget>", True),
        ("effects/Effect.cpp", '#include "surfaces/x11/ShowWindow.h"', True),
        ("effects/Effect.cpp", '#include "platform/raster/Canvas.h"', False),
        ("platform/core/Streams.cpp", '#include "platform/raster/Bitmap.h"', True),
        ("platform/core/Streams.cpp", '#include "platform/core/SysUtils.h"', False),
        ("platform/raster/Bitmap.cpp", "#include <pixman.h>", False),
        ("platform/raster/Bitmap.cpp", '#include "platform/qt/ErrorBox.h"', True),
        ("platform/threads/Thread.cpp", "#include <QThread>", True),
        ("album/AlbumContainer.cpp", '#include "platform/raster/JpegImage.h"', True),
        ("album/PhotoFit.cpp", '#include "platform/raster/JpegImage.h"', False),
        ("album/PhotoFit.cpp", "#include <SDL.h>", True),
        ("settings/Settings.cpp", "#include <QString>", True),
        ("settings/OptionDialog.cpp", "#include <QDialog>", False),
        ("music/PlaySound.cpp", "#include <fluidsynth.h>", True),
        ("surfaces/x11/ShowWindow.cpp", "#include <QWidget>", False),
        ("show/Show.cpp", '#include "surfaces/x11/ShowWindow.h"', True),
        ("show/Show.cpp", "#include <xcb/xcb.h>", True),
        ("show/Show.cpp", "#include <wayland-client.h>", True),
        ("surfaces/wayland/WaylandCursor.cpp", "#include <wayland-client.h>", False),
        ("surfaces/qt/ShowWidget.cpp", "#include <QWidget>", False),
        # the album kit and the packer: no window, sound or display library
        ("albumkit/Packer.cpp", "#include <QString>", True),
        ("albumkit/Music.cpp", "#include <fluidsynth.h>", True),
        ("albumkit/Photo.cpp", "#include <vips/vips.h>", False),
        ("albumkit/Photo.cpp", '#include "show/Show.h"', True),
        ("albumkit/Packer.cpp", '#include "tools/pack/Progress.h"', True),
        ("albumkit/Places.cpp", "#include <geonames.h>", False),
        ("albumkit/Packer.cpp", "#include <geonames.h>", True),
        ("maker/document/PhotoList.cpp", "#include <geonames.h>", True),
        ("tools/pack/PackMain.cpp", "#include <SDL.h>", True),
        ("tools/pack/PackMain.cpp", "#include <xcb/xcb.h>", True),
        ("tools/pack/PackMain.cpp", '#include "albumkit/Packer.h"', False),
        # the maker: panes never include the window; the document no widget of its window
        ("maker/ui/panes/MusicPane.cpp", '#include "maker/ui/MakerWindow.h"', True),
        ("maker/ui/panes/MusicPane.cpp", '#include "maker/document/PhotoList.h"', False),
        ("maker/ui/MakerWindow.cpp", '#include "maker/ui/panes/MusicPane.h"', False),
        ("maker/document/PhotoList.cpp", '#include "maker/ui/MakerWindow.h"', True),
        ("maker/document/PhotoList.cpp", '#include "maker/ui/panes/MusicPane.h"', True),
        # surfaces sit beside each other on the show
        ("surfaces/qt/ShowWidget.cpp", "#include <xcb/xcb.h>", True),
        ("surfaces/wayland/LayerShow.cpp", '#include "surfaces/x11/ShowWindow.h"', True),
        ("surfaces/x11/HostedShow.cpp", '#include "surfaces/wayland/LayerShow.h"', True),
        ("surfaces/x11/HostedShow.cpp", "#include <wayland-client.h>", True),
        ("surfaces/x11/ShowWindow.cpp", '#include "surfaces/wayland/WaylandCursor.h"', True),
        ("surfaces/wayland/FullScreenShow.cpp", '#include "surfaces/x11/KeyboardGrab.h"', True),
        ("surfaces/wayland/FullScreenShow.cpp", '#include "surfaces/qt/BlackCover.h"', False),
        ("show/Show.cpp", '#include "surfaces/qt/ShowWidget.h"', True),
        ("show/Show.cpp", '#include "player/ScreenSaver.h"', True),
        ("platform/wayland/Seats.cpp", "#include <QWidget>", True),
        ("platform/wayland/Seats.cpp", "#include <xkbcommon/xkbcommon.h>", False),
        ("platform/wayland/LayerSurface.cpp", '#include "wlr-layer-shell-client.h"', False),
        ("platform/wayland/LayerSurface.cpp", '#include "show/ShowSurface.h"', True),
        ("surfaces/wayland/LayerShow.cpp", "#include <xkbcommon/xkbcommon.h>", True),
        ("player/ScreenSaver.cpp", '#include "maker/ui/MakerWindow.h"', True),
        ("player/ScreenSaver.cpp", '#include "surfaces/wayland/LayerShow.h"', False),
        ("demo/DemoPhotos.cpp", '#include "platform/core/Rect.h"', True),
        ("saver/Session.cpp", "#include <QString>", True),
        ("saver/Session.cpp", '#include "show/Show.h"', True),
        ("tests/effects/FrameTest.cpp", "#include <QWidget>", False),
    ]
    failures = 0
    for path, line, flagged in cases:
        got = bool(list(check_file(path, line)))
        if got != flagged:
            failures += 1
            print(f"self-test: {path}: {line!r} flagged={got}, expected {flagged}")
    print(f"{len(cases) - failures} passed, {failures} failed")
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check_tree(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the layering", file=sys.stderr)
        return 1
    print("layering: every include is allowed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
