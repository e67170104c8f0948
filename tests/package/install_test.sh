#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a build tree with cpack, unpacks it into a
# scratch folder and uses what it installed as a user would: stripped
# programs with man pages, Depends worked out from the shared libraries, and
# an album packed and inspected with the installed tools alone.
#   tests/package/install_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:?usage: install_test.sh BUILD_DIR}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack could not build the package"; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}

info=$(dpkg-deb -I "$deb")
for field in 'Package: lumenfold' 'Maintainer: Lumenfold developers' 'Section: x11' 'Description: photo-slideshow screen saver'; do
    grep -qF "$field" <<<"$info" || fail "the control file lacks '$field':"$'\n'"$info"
done
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
# From the libraries the programs link: Qt, the C library, and the image,
# X11 and sound libraries.
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libjpeg62-turbo libpixman-1-0 libxcb1 libfluidsynth3 libsdl2-mixer-2.0-0; do
    grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for tool in lumenfold lumenfold-pack lumenfold-frames lumenfold-xscreensaver-add; do
    [ -x "$root/usr/bin/$tool" ] || fail "/usr/bin/$tool is not installed"
    page=$root/usr/share/man/man1/$tool.1.gz
    [ -f "$page" ] || fail "no man page for $tool"
    # A page that man renders without a warning, and that names its tool.
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$scratch/page.txt") || fail "man cannot render $tool(1)"
    [ -z "$warnings" ] || fail "$tool(1) renders with warnings: $warnings"
    grep -q "^NAME" "$scratch/page.txt" && grep -q "$tool" "$scratch/page.txt" || fail "$tool(1) does not render its name"
done
for tool in lumenfold lumenfold-pack lumenfold-frames; do
    desc=$(file -b "$root/usr/bin/$tool")
    case $desc in
    *"not stripped"* | *"debug_info"*) fail "/usr/bin/$tool is not stripped: $desc" ;;
    *ELF*", stripped"*) ;;
    *) fail "/usr/bin/$tool: unexpected file type: $desc" ;;
    esac
done
copyright=$root/usr/share/doc/lumenfold/copyright
[ -f "$copyright" ] || fail "no copyright file"
# Debian's machine-readable form, naming the licence the sources carry.
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
    fail "the copyright file is not in Debian's machine-readable form"
grep -q '^License: GPL-3.0-or-later$' "$copyright" || fail "the copyright file names no GPL-3.0-or-later"
# The album maker's man page, menu entry, icon and metainfo, which name one
# another: the entry names the icon, the metainfo the entry.
page=$root/usr/share/man/man1/lumenfold-maker.1.gz
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$scratch/page.txt") || fail "man cannot render lumenfold-maker(1)"
[ -z "$warnings" ] || fail "lumenfold-maker(1) renders with warnings: $warnings"
entry=$root/usr/share/applications/lumenfold-maker.desktop
[ -f "$entry" ] || fail "no menu entry for the album maker"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the menu entry's icon $icon is not installed"
grep -q '<launchable type="desktop-id">lumenfold-maker.desktop</launchable>' \
    "$root/usr/share/metainfo/io.github.lumenfold.Maker.metainfo.xml" || fail "no metainfo naming the menu entry"

# The screen saver for the daemons: one fixed program in the hack folder
# that xscreensaver and mate-screensaver both run from, the demo album it
# falls back on, the theme entry naming it by its absolute path, and the
# settings page named as the program is.
hack=$root/usr/libexec/xscreensaver/lumenfold
[ -x "$hack" ] || fail "/usr/libexec/xscreensaver/lumenfold is not installed"
case $(file -b "$hack") in *ELF*", stripped"*) ;; *) fail "the saver is not a stripped program: $(file -b "$hack")" ;; esac
demo=$root/usr/share/lumenfold/Lumenfold-Demo.scr
[ -f "$demo" ] || fail "no demo album in /usr/share/lumenfold"
theme=$root/usr/share/applications/screensavers/lumenfold.desktop
[ -f "$theme" ] || fail "no theme entry for mate-screensaver"
desktop-file-validate --no-hints "$theme" || fail "the theme entry does not validate"
grep -qx 'Exec=/usr/libexec/xscreensaver/lumenfold --root' "$theme" || fail "the theme does not run the saver: $(grep Exec "$theme")"
grep -qx 'TryExec=/usr/libexec/xscreensaver/lumenfold' "$theme" || fail "the theme's TryExec is not the saver"
config=$root/usr/share/xscreensaver/config/lumenfold.xml
python3 -c '
import sys, xml.etree.ElementTree as ET
saver = ET.parse(sys.argv[1]).getroot()
assert saver.tag == "screensaver" and saver.get("name") == "lumenfold", saver.attrib
assert [c.get("arg") for c in saver.iter("command")] == ["--root"]' "$config" ||
    fail "xscreensaver's settings page for the saver is not right"

# Only the installed files from here on: no build tree on the path, and no
# player named by the environment.
unset LUMENFOLD_PLAYER DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export PATH=/usr/bin:/bin
photo=$scratch/photo.jpg
cp "$build/demo/photos/01-dusk-mountains.jpg" "$photo"
cd "$scratch"
player=$root/usr/bin/lumenfold
pack=$root/usr/bin/lumenfold-pack
inspect() {
    "$pack" --inspect "$1" --json | python3 -c '
import json, sys
album = json.load(sys.stdin)
assert album["Valid"] is True and album["PhotoCount"] == 1 and len(album["Photos"]) == 1, album' || fail "--inspect --json does not list one photo in $1"
    # The album begins with the installed player, byte for byte.
    cmp -s -n "$(stat -c %s "$player")" "$player" "$1" || fail "$1 does not carry the installed player"
    # The program runs from the album: without a display it says so.
    set +e; "$scratch/$1" /s 2>"$scratch/run.txt"; code=$?; set -e
    [ "$code" -eq 1 ] && grep -q 'no display' "$scratch/run.txt" ||
        fail "$1 /s without a display: exit $code, $(cat "$scratch/run.txt")"
}

# The player named on the command line.
"$pack" -o Named.scr "$player" "$photo" >/dev/null || fail "lumenfold-pack with the installed player named failed"
inspect Named.scr
# The player left out: the packer takes the one installed beside it.
"$pack" -o Default.scr "$photo" >/dev/null ||
    fail "lumenfold-pack without a player argument failed: it should take $player, installed beside it"
inspect Default.scr
# The saver with nothing chosen: the demo album, by the installed player,
# and a line on how to choose one (then, here, the missing display).
export XDG_CONFIG_HOME=$scratch/config
"$pack" --inspect "$demo" >/dev/null || fail "the installed demo album does not inspect"
set +e; "$hack" --root 2>"$scratch/hack.txt"; code=$?; set -e
[ "$code" -eq 1 ] && grep -q 'no album chosen; playing the demo album' "$scratch/hack.txt" && grep -q 'DISPLAY is not set' "$scratch/hack.txt" ||
    fail "the saver without a choice and a display: exit $code, $(cat "$scratch/hack.txt")"
echo "ok: $(basename "$deb") installs stripped tools with man pages and packs an album"
