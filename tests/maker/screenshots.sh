#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The maker's screenshots in docs/images, of the real program on a private
# Xvfb driven by its keys as a person drives it: the photos, the
# transitions and the paused preview at 1280x800, and the photos again at
# twice the scale (2560x1600, QT_SCALE_FACTOR=2). Not a test: run by hand,
# then look at what it wrote.
#   tests/maker/screenshots.sh build/release docs/images
set -euo pipefail
build=$(realpath "$1")
out=$(realpath "$2")
scratch=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir "$scratch/Holiday"
cp "$build"/demo/photos/*.jpg "$scratch/Holiday/"

# Screen WxH, scale, then the shots as NAME:KEYS... pairs.
shoot() {
    local size=$1 scale=$2
    shift 2
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$scratch/display" 2>/dev/null &
    local xvfb=$!
    while [ ! -s "$scratch/display" ]; do sleep 0.1; done
    export DISPLAY=:$(cat "$scratch/display")
    : >"$scratch/display"
    local wm=
    for w in openbox fluxbox icewm twm; do
        if command -v "$w" >/dev/null; then "$w" >/dev/null 2>&1 & wm=$!; break; fi
    done
    HOME=$scratch XDG_CACHE_HOME=$scratch/cache XDG_CONFIG_HOME=$scratch/config QT_QPA_PLATFORM=xcb \
        QT_SCALE_FACTOR=$scale SDL_AUDIODRIVER=dummy LUMENFOLD_UNATTENDED=1 \
        "$build/maker/lumenfold-maker" "$scratch/Holiday" &
    local maker=$!
    local window
    window=$(xdotool search --sync --onlyvisible --name ' — Lumenfold album maker' | head -1)
    xdotool windowmove "$window" 0 0 windowsize "$window" "${size%x*}" "${size#*x}"
    xdotool mousemove 5 5 windowfocus --sync "$window"
    sleep 2 # the thumbnails come in
    for shot in "$@"; do
        local name=${shot%%:*} keys=${shot#*:}
        for k in $keys; do
            case $k in
            wait*) sleep "${k#wait}" ;;
            *) xdotool key "$k" ;;
            esac
        done
        sleep 0.5
        import -window root -depth 8 "PNG24:$out/$name.png"
    done
    kill "$maker"; wait "$maker" || true
    [ -z "$wm" ] || kill "$wm"
    kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
}

shoot 1280x800 1 maker-photos: "maker-transitions:alt+r wait2" "maker-preview:alt+v alt+l wait4 alt+s"
shoot 2560x1600 2 maker-photos-scale2:
echo "written: $out/maker-photos.png maker-transitions.png maker-preview.png maker-photos-scale2.png"
