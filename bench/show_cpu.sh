#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CPU share of the show: the demo album full-screen on a private 1920x1080
# Xvfb; the player's and the X server's user+system time (/proc/PID/stat)
# over a fixed stretch of the show, after a warm-up, as a percentage of one
# core. Two settings: PhotoDelay 2 / EffectDelay 4 (a transition most of the
# time) and PhotoDelay 10 / EffectDelay 4 (mostly resting), each with the
# music off and on (Play Sound 1, on SDL's dummy output, which keeps time as
# a sound card would). Targets, together: music off at most 2 % and 0.8 %,
# music on at most 2.5 % and 1.2 % of one core. With music on, the looping
# tune is rendered once in the background at the start: the measurement
# begins once that is done (its cost is printed apart), as the steady cost
# is what a show running for hours pays. The load average is printed first:
# on a busy machine the figures mean little.
#   bench/show_cpu.sh [BUILD_DIR] [SECONDS_PD2] [SECONDS_PD10] [MODE]
# MODE: /s (default), or --root for the hosted show at nice 10; or
# presentation: the demo album against a copy packed with a blurred backdrop
# and name captions, PhotoDelay 2 / EffectDelay 4, music off, in alternating
# runs (three of SECONDS_PD2 each) so that a change in the machine's load
# falls on both. Target: the copy within 10 % of the plain album (player and
# X server together). Or wayland: PhotoDelay 2 / EffectDelay 4, music off,
# the demo album's /s three ways, in three rounds of SECONDS_PD2 each, each
# round in a turned order: natively on a private headless 1920x1080 sway
# (bench/wayland_show.sh; the player and the compositor), as an X11 client of
# that sway's Xwayland (the player, Xwayland and the compositor: the show on
# a Wayland desktop without its native support; checked once to cover the
# screen with its first photo), and on the Xvfb (for information). Target:
# native at most through XWayland (medians of the rounds).
set -euo pipefail
build=${1:-build/release}
seconds_short=${2:-40}
seconds_long=${3:-60}
show_mode=${4:-/s}
[ "$show_mode" = --root ] && show_nice=10
. "$(dirname "$0")/demo_show.sh"
demo_show_setup "$build"
hz=$(getconf CLK_TCK)

# utime + stime of a process, in clock ticks.
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# The tune's one-time render: waits (at most 60 s) until its thread is gone
# and says what it cost.
wait_for_render() {
  local task ticks_used='' deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $deadline ]; do
    task=$(grep -l '^lf-loop-render$' /proc/"$show"/task/*/comm 2>/dev/null | head -1) || true
    [ -z "$task" ] && break
    ticks_used=$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "${task%/comm}/stat" 2>/dev/null || echo "$ticks_used")
    sleep 0.2
  done
  if [ -z "$ticks_used" ]; then
    echo "  (the tune's loop was rendered before the measurement began)"
  else
    awk -v t="$ticks_used" -v hz="$hz" \
      'BEGIN { printf "  (the tune rendered once for its loop: %.2f s of CPU, not counted)\n", t / hz }'
  fi
}

# Where the show plays: on the Xvfb (empty), natively on the compositor
# (sway), or as an X11 client of the compositor's Xwayland (xwayland).
show_on=''
wayland_show_start() { # PD ED SOUND
  demo_show_settings "$1" "$2" "$3"
  wayland_give "$work/Lumenfold ScreenSaver.INI"
  local client=on_sway
  [ "$show_on" = xwayland ] && client=on_xwayland
  $client "$sway_dir/$(basename "$album")" /s 2>"$work/stderr" & show=$!
}

# Before the first measurement through Xwayland: the show is an X window
# covering the X screen, and what the compositor shows is the first photo
# fitted to the screen pixel for pixel ($work/first.rgb): not a window in a
# frame, nor a show gone native. The photo stays two seconds.
xwayland_checked=''
check_xwayland_show() {
  local windows deadline=$((SECONDS + 10))
  windows=$(on_xwayland xwininfo -root -children)
  grep -q " ${screen_size}+0+0 " <<< "$windows" ||
    { printf 'no full-screen X window of the show on Xwayland:\n%s\n' "$windows" >&2; exit 2; }
  until WAYLAND_DISPLAY=wayland-1 XDG_RUNTIME_DIR=$sway_dir grim -t ppm - |
    tail -c "$(stat -c %s "$work/first.rgb")" | cmp -s - "$work/first.rgb"; do
    [ $SECONDS -lt $deadline ] ||
      { echo "the compositor never showed the X11 show's first photo full screen" >&2; exit 2; }
  done
  echo "  (checked: the X11 show through Xwayland shows its first photo full screen)" >&2
  xwayland_checked=1
}

# One run: prints "player% server%" (the server: the X server, or the
# compositor), or "player% Xwayland% compositor%" through Xwayland.
measure() { # PHOTO_DELAY EFFECT_DELAY SECONDS PLAY_SOUND
  local servers=$xvfb log=$work/start
  [ -n "$show_on" ] && log=$sway_dir/start
  rm -f "$log"
  if [ -n "$show_on" ]; then
    LUMENFOLD_START_LOG=$log wayland_show_start "$1" "$2" "$4"
  else
    LUMENFOLD_START_LOG=$log demo_show_start "$1" "$2" "$4"
  fi
  # Start-up and the first paint are not the show's steady cost: from its
  # first photo on (the player notes it), after a few seconds more.
  local deadline=$((SECONDS + 30))
  until grep -qs '^shown' "$log"; do
    [ $SECONDS -lt $deadline ] || { echo "the show noted no first photo within 30 s" >&2; exit 1; }
    sleep 0.05
  done
  case $show_on in
  sway) servers=$sway ;;
  xwayland)
    servers=$(xwayland_pid) || true
    [ -n "$servers" ] || { echo "no Xwayland serving $xwayland_display" >&2; exit 2; }
    servers+=" $sway"
    [ -n "$xwayland_checked" ] || check_xwayland_show
    ;;
  esac
  sleep 3
  [ "$4" = 1 ] && wait_for_render >&2
  local pid before=() used=()
  for pid in "$show" $servers; do before+=("$(ticks "$pid")"); done
  sleep "$3"
  for pid in "$show" $servers; do used+=($(($(ticks "$pid") - before[${#used[@]}]))); done
  kill -TERM "$show"; wait "$show" 2>/dev/null || true; show=''
  awk -v hz="$hz" -v s="$3" 'BEGIN {
    for (i = 1; i < ARGC; i++) printf "%.2f%s", 100 * ARGV[i] / hz / s, (i < ARGC - 1 ? " " : "\n") }' "${used[@]}"
}

if [ "$show_mode" = presentation ]; then
  show_mode=/s
  plain=$album
  dressed=$work/Dressed.scr
  "$build/tools/lumenfold-pack" -o "$dressed" --backdrop blur --caption name "$plain" >/dev/null
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  total_plain=0 total_dressed=0
  for round in 1 2 3; do
    album=$plain; read -r p x <<< "$(measure 2 4 "$seconds_short" 0)"
    total_plain=$(awk -v a="$total_plain" -v p="$p" -v x="$x" 'BEGIN { print a + p + x }')
    album=$dressed; read -r p x <<< "$(measure 2 4 "$seconds_short" 0)"
    total_dressed=$(awk -v a="$total_dressed" -v p="$p" -v x="$x" 'BEGIN { print a + p + x }')
    echo "  round $round: plain and dressed so far $total_plain % / $total_dressed % (player + X server, summed)"
  done
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  awk -v a="$total_plain" -v b="$total_dressed" 'BEGIN {
    r = b / a
    printf "blurred backdrop and captions against none, PhotoDelay 2: %.3fx (target <= 1.10x) %s\n", r,
      (r <= 1.10 ? "ok" : "MISSED")
    exit(r <= 1.10 ? 0 : 1) }'
  exit
fi

if [ "$show_mode" = wayland ]; then
  . "$(dirname "$0")/wayland_show.sh"
  trap 'wayland_cleanup; demo_show_cleanup' EXIT
  screen_size=1920x1080
  [ -x "$build/tools/lumenfold-frames" ] ||
    { echo "no $build/tools/lumenfold-frames (build the release preset first)" >&2; exit 2; }
  # The first photo as the show fits it, for the check through Xwayland.
  photos=("$build"/demo/photos/*.jpg)
  "$build/tools/lumenfold-frames" fit "${photos[0]}" --size "$screen_size" --out "$work/first.png"
  convert "$work/first.png" -depth 8 "rgb:$work/first.rgb"
  wayland_setup "$screen_size" enable
  wayland_give "$album"
  show_mode=/s
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  # Each round takes the three in a turned order, so that no one of them is
  # always first after a pause or last in a busy stretch.
  ways=(sway xwayland xvfb)
  for way in "${ways[@]}"; do : > "$work/$way"; done
  rounds=3
  for ((round = 1; round <= rounds; round++)); do
    for ((i = 0; i < 3; i++)); do
      way=${ways[(round - 1 + i) % 3]}
      show_on=$way
      [ "$way" != xvfb ] || show_on=''
      measure 2 4 "$seconds_short" 0 >> "$work/$way"
    done
    read -r np ns < <(tail -1 "$work/sway")
    read -r xp xx xs < <(tail -1 "$work/xwayland")
    read -r vp vx < <(tail -1 "$work/xvfb")
    printf '  round %s: native: player %s + sway %s;' "$round" "$np" "$ns"
    printf ' XWayland: player %s + Xwayland %s + sway %s;' "$xp" "$xx" "$xs"
    printf ' Xvfb: player %s + Xvfb %s (%% of one core)\n' "$vp" "$vx"
  done
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  # The median run of each by its total.
  median() { awk '{ t = 0; for (i = 1; i <= NF; i++) t += $i; print t }' "$1" | sort -n | sed -n "$(((rounds + 1) / 2))p"; }
  awk -v n="$(median "$work/sway")" -v x="$(median "$work/xwayland")" -v v="$(median "$work/xvfb")" \
    -v s="$seconds_short" -v r="$rounds" 'BEGIN {
    printf "PhotoDelay 2, EffectDelay 4, music off, over %ss, median of %d runs, %% of one core:\n", s, r
    printf "  native Wayland, player + sway:                 %5.2f %%\n", n
    printf "  X11 through XWayland, player + Xwayland + sway: %5.2f %%\n", x
    printf "  X11 on a plain Xvfb, player + Xvfb (for information): %.2f %%\n", v
    printf "  native - XWayland: %+.2f points, ratio %.3fx (target <= 1.00x) %s\n", n - x, n / x, (n <= x ? "ok" : "MISSED")
    exit(n <= x ? 0 : 1) }'
  exit
fi

status=0
report() { # LABEL SECONDS TARGET "player server"
  read -r player server <<< "$4"
  awk -v l="$1" -v s="$2" -v t="$3" -v p="$player" -v x="$server" 'BEGIN {
    total = p + x
    printf "%-40s over %3ss: player %5.2f %%  X server %5.2f %%  together %5.2f %% of one core (target <= %s %%) %s\n",
      l, s, p, x, total, t, (total <= t ? "ok" : "MISSED")
    exit(total <= t ? 0 : 1) }' || status=1
}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
report "PhotoDelay 2, EffectDelay 4, music off" "$seconds_short" 2 "$(measure 2 4 "$seconds_short" 0)"
report "PhotoDelay 10, EffectDelay 4, music off" "$seconds_long" 0.8 "$(measure 10 4 "$seconds_long" 0)"
report "PhotoDelay 2, EffectDelay 4, music on" "$seconds_short" 2.5 "$(measure 2 4 "$seconds_short" 1)"
report "PhotoDelay 10, EffectDelay 4, music on" "$seconds_long" 1.2 "$(measure 10 4 "$seconds_long" 1)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
