#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds, and runs the main job: a show of the demo
# album. On a desktop the show covers the screen until a key press or a mouse
# move. Without a display it runs on a private Xvfb for a few seconds and
# saves screenshots: the first photo, a transition frame and the next photo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh release
album=build/release/demo/Lumenfold-Demo.scr
build/release/tools/lumenfold-pack --inspect "$album"

if [ -n "${DISPLAY:-}" ]; then
  exec "$album" /s
fi

shots=$PWD/build/release/screenshots
mkdir -p "$shots"
config=$(mktemp -d)
trap 'rm -rf "$config"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true' EXIT
# Our own settings for the demo, so that the user's file is left alone:
# 2 s per photo, 40 ms frames.
printf '[ScreenSaver]\nPhotoDelay=2\nEffectDelay=4\n' > "$config/Lumenfold ScreenSaver.INI"

exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r -u 3 display
export DISPLAY=:$display XDG_CONFIG_HOME=$config XDG_RUNTIME_DIR=$config
: "${SDL_AUDIODRIVER:=dummy}"
export SDL_AUDIODRIVER

echo "Showing the demo album on a private X server ($DISPLAY, 1920x1080)"
"$album" /s & show=$!
grab() { build/release/tools/lumenfold-frames grab --out "$shots/$1.png"; }
# Photo 0 for 2 s, then 25 frames to black and 25 frames to photo 1.
sleep 1.5; grab 1-first-photo
sleep 1.3; grab 2-transition
sleep 2.5; grab 3-next-photo
xdotool key Escape
wait "$show"
echo "The show ended with exit code $?. Screenshots:"
ls -1 "$shots"/*.png
