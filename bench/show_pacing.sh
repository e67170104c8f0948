#!/usr/bin/env bash
# Frame pacing of the show: the demo album on a private 1920x1080 Xvfb with
# 40 ms frames; prints how much longer than the frame delay each frame took
# (the target: at most 5 ms over a whole transition).
#   bench/show_pacing.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build/release}
seconds=${2:-12}
album=$build/demo/Lumenfold-Demo.scr
work=$(mktemp -d)
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
printf '[ScreenSaver]\nPhotoDelay=1\nEffectDelay=4\nPlay Sound=0\n' > "$work/Lumenfold ScreenSaver.INI"
exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r -u 3 display
DISPLAY=:$display XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work LUMENFOLD_FRAME_LOG=$work/frames \
  SDL_AUDIODRIVER=dummy "$album" /s 2>/dev/null & show=$!
sleep "$seconds"
kill -TERM "$show"; wait "$show" || true
# Intervals between consecutive frames of one transition (progress rising).
awk -v delay=40 'NR > 1 && $2 > prev && $2 - prev <= 4 { print $1 - t - delay } { t = $1; prev = $2 }' \
  "$work/frames" | sort -n > "$work/over"
n=$(wc -l < "$work/over")
[ "$n" -gt 0 ] || { echo "no frames logged"; exit 1; }
pick() { sed -n "$1p" "$work/over"; }
p95=$(( n * 95 / 100 )); [ "$p95" -gt 0 ] || p95=1
echo "frames: $n  time over the 40 ms frame delay (ms): median $(pick $(( (n + 1) / 2 )))  p95 $(pick $p95)  worst $(pick "$n")"
