#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Peak memory of the show at 3840x2160: the player's peak resident size
# (VmHWM) once 9 slide changes have played (PhotoDelay 1, EffectDelay 2,
# music off), each run on a private Xvfb of its own: /s on one 4K monitor,
# --root in a 4K root window, and /s with every screen on two 4K monitors
# (a 7680x2160 screen made two RandR monitors, the demo album copied with
# every screen on). Targets: /s at most 150 MiB, every screen on two
# outputs at most 1.6x /s on one.
#   bench/show_memory.sh [BUILD_DIR] [OTHER_PLAYER]
# OTHER_PLAYER: a player of another tree (say, before a change) that plays
# the same albums (--album) in the same way, its figures printed beside.
set -euo pipefail
build=${1:-build/release}
other=${2:-}
album=$build/demo/Lumenfold-Demo.scr
[ -x "$album" ] || { echo "no demo album at $album (build the release preset first)"; exit 2; }
work=$(mktemp -d)
xvfb='' show=''
cleanup() {
  [ -n "$show" ] && kill "$show" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$build/bench/presented_album" "$album" "$work/EveryScreen.scr" --every-screen
chmod +x "$work/EveryScreen.scr"
printf '[ScreenSaver]\nPhotoDelay=1\nEffectDelay=2\nPlay Sound=0\n' > "$work/Lumenfold ScreenSaver.INI"
unset QT_QPA_PLATFORM

# One run: prints the player's peak resident size in KiB after 9 slide
# changes (two transitions each, the frame log's 100 % steps).
#   peak SCREEN MONITORS ALBUM MODE [PLAYER]
peak() {
  local screen=$1 monitors=$2 file=$3 mode=$4 player=${5:-} display
  exec 3< <(exec Xvfb -displayfd 1 -screen 0 "${screen}x24" -nolisten tcp -noreset 2>/dev/null)
  xvfb=$!
  read -r -u 3 display
  if [ "$monitors" = 2 ]; then
    DISPLAY=:$display xrandr --setmonitor A 3840/600x2160/340+0+0 screen >/dev/null
    DISPLAY=:$display xrandr --setmonitor B 3840/600x2160/340+3840+0 none >/dev/null
  fi
  local command=("$file" "$mode")
  [ -n "$player" ] && command=("$player" --album "$file" "$mode")
  rm -f "$work/frames"
  DISPLAY=:$display XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work SDL_AUDIODRIVER=dummy \
    LUMENFOLD_FRAME_LOG=$work/frames "${command[@]}" 2>"$work/stderr" & show=$!
  local deadline=$((SECONDS + 120))
  until [ -f "$work/frames" ] && [ "$(grep -c ' 100$' "$work/frames")" -ge 18 ]; do
    kill -0 "$show" 2>/dev/null || { echo "the show ended early:" >&2; cat "$work/stderr" >&2; exit 1; }
    [ $SECONDS -lt $deadline ] || { echo "no 9 slide changes within 120 s" >&2; exit 1; }
    sleep 0.2
  done
  awk '/^VmHWM:/ { print $2 }' "/proc/$show/status"
  kill -TERM "$show"; wait "$show" 2>/dev/null || true; show=''
  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true; xvfb=''
}

mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
one=$(peak 3840x2160 1 "$album" /s)
root=$(peak 3840x2160 1 "$album" --root)
two=$(peak 7680x2160 2 "$work/EveryScreen.scr" /s)
if [ -n "$other" ]; then
  o_one=$(peak 3840x2160 1 "$album" /s "$other")
  o_root=$(peak 3840x2160 1 "$album" --root "$other")
  o_two=$(peak 7680x2160 2 "$work/EveryScreen.scr" /s "$other")
  printf '%-44s %12s   other player: %s\n' "/s, one 4K monitor:" "$(mib "$one")" "$(mib "$o_one")"
  printf '%-44s %12s   other player: %s\n' "--root, a 4K root window:" "$(mib "$root")" "$(mib "$o_root")"
  printf '%-44s %12s   other player: %s (as it plays it)\n' "/s, every screen, two 4K monitors:" "$(mib "$two")" \
    "$(mib "$o_two")"
else
  printf '%-44s %12s\n' "/s, one 4K monitor:" "$(mib "$one")" "--root, a 4K root window:" "$(mib "$root")" \
    "/s, every screen, two 4K monitors:" "$(mib "$two")"
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v one="$one" -v two="$two" 'BEGIN {
  a = one / 1024; r = two / one
  printf "/s at 4K: %.1f MiB (target <= 150 MiB) %s\n", a, (a <= 150 ? "ok" : "MISSED")
  printf "every screen, two outputs against one: %.2fx (target <= 1.60x) %s\n", r, (r <= 1.6 ? "ok" : "MISSED")
  exit (a <= 150 && r <= 1.6) ? 0 : 1 }'
