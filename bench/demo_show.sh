# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the show benchmarks: the demo album on a private 1920x1080 Xvfb
# with settings of the benchmark's own, cleaned up on exit.
#   demo_show_setup BUILD_DIR      sets album, work, xvfb (the server's pid), display
#   demo_show_settings PD ED SOUND writes the show's settings file
#   demo_show_start PD ED SOUND    writes them and starts the show; sets show
#                                  (its pid); LUMENFOLD_FRAME_LOG set for the
#                                  call reaches the player
#   demo_show_pacing LABEL         the pacing of the frames in $work/frames
# show_mode picks how: "/s" (the default), or "--root" as a screen-saver
# daemon starts a hack (into the root window here, at nice 10).
demo_show_setup() {
  album=$1/demo/Lumenfold-Demo.scr
  [ -x "$album" ] || { echo "no demo album at $album (build the release preset first)"; exit 2; }
  work=$(mktemp -d)
  xvfb='' show=''
  trap demo_show_cleanup EXIT
  exec 3< <(exec Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
  xvfb=$! # the X server itself: the substitution's shell became it
  read -r -u 3 display
  [ -r "/proc/$xvfb/stat" ] || { echo "Xvfb did not start"; exit 2; }
}

demo_show_cleanup() {
  [ -n "$show" ] && kill "$show" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}

demo_show_settings() {
  printf '[ScreenSaver]\nPhotoDelay=%s\nEffectDelay=%s\nPlay Sound=%s\n' "$1" "$2" "$3" \
    > "$work/Lumenfold ScreenSaver.INI"
}

demo_show_start() {
  demo_show_settings "$1" "$2" "$3"
  DISPLAY=:$display XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work SDL_AUDIODRIVER=dummy \
    ${show_nice:+nice -n "$show_nice"} "$album" "${show_mode:-/s}" 2>"$work/stderr" & show=$!
}

# How much longer than the 40 ms frame delay each transition frame took
# (consecutive frames of one transition, progress rising), from the frame log
# $work/frames: the median, p95 and worst, in ms.
demo_show_pacing() {
  awk -v delay=40 'NR > 1 && $2 > prev && $2 - prev <= 4 { print $1 - t - delay } { t = $1; prev = $2 }' \
    "$work/frames" | sort -n > "$work/over"
  local n p95
  n=$(wc -l < "$work/over")
  [ "$n" -gt 0 ] || { echo "$1: no frames logged"; return 1; }
  p95=$(( n * 95 / 100 )); [ "$p95" -gt 0 ] || p95=1
  pick() { sed -n "$1p" "$work/over"; }
  printf '%-6s frames: %4d  over the 40 ms delay (ms): median %s  p95 %s  worst %s\n' \
    "$1" "$n" "$(pick $(( (n + 1) / 2 )))" "$(pick $p95)" "$(pick "$n")"
}
