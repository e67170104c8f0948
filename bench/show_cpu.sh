#!/usr/bin/env bash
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
# X server together). Or wayland: the demo album's native Wayland show on a
# private headless 1920x1080 sway (bench/wayland_show.sh) against /s on the
# Xvfb, PhotoDelay 2 / EffectDelay 4, music off, in alternating runs (three
# of SECONDS_PD2 each). Target: the player and the compositor together at
# most the player and the X server together (medians of the runs).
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

# The show natively on the compositor instead of the Xvfb, when set.
on_wayland=''
wayland_show_start() { # PD ED SOUND
  demo_show_settings "$1" "$2" "$3"
  wayland_give "$work/Lumenfold ScreenSaver.INI"
  on_sway "$sway_dir/$(basename "$album")" /s 2>"$work/stderr" & show=$!
}

# One run: prints "player% server%" (the server: the X server, or the
# compositor).
measure() { # PHOTO_DELAY EFFECT_DELAY SECONDS PLAY_SOUND
  local server=$xvfb log=$work/start
  [ -n "$on_wayland" ] && server=$sway log=$sway_dir/start
  rm -f "$log"
  if [ -n "$on_wayland" ]; then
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
  sleep 3
  [ "$4" = 1 ] && wait_for_render >&2
  local p0 x0 p1 x1
  p0=$(ticks "$show"); x0=$(ticks "$server")
  sleep "$3"
  p1=$(ticks "$show"); x1=$(ticks "$server")
  kill -TERM "$show"; wait "$show" 2>/dev/null || true; show=''
  awk -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v hz="$hz" -v s="$3" \
    'BEGIN { printf "%.2f %.2f\n", 100 * p / hz / s, 100 * x / hz / s }'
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
  wayland_setup 1920x1080
  wayland_give "$album"
  show_mode=/s
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  : > "$work/x11"; : > "$work/wayland"
  rounds=3
  for ((round = 1; round <= rounds; round++)); do
    on_wayland='' measure 2 4 "$seconds_short" 0 >> "$work/x11"
    on_wayland=1 measure 2 4 "$seconds_short" 0 >> "$work/wayland"
    read -r xp xs < <(tail -1 "$work/x11")
    read -r wp ws < <(tail -1 "$work/wayland")
    printf '  round %s: X11 player %s %% + Xvfb %s %%; Wayland player %s %% + sway %s %%\n' \
      "$round" "$xp" "$xs" "$wp" "$ws"
  done
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  # The median run of each by its total.
  median() { awk '{ print $1 + $2 }' "$1" | sort -n | sed -n "$(((rounds + 1) / 2))p"; }
  awk -v x="$(median "$work/x11")" -v w="$(median "$work/wayland")" -v s="$seconds_short" -v n="$rounds" 'BEGIN {
    printf "PhotoDelay 2, EffectDelay 4, music off, over %ss, median of %d runs:\n", s, n
    printf "  X11 /s: player + X server %.2f %%; native Wayland: player + compositor %.2f %% of one core\n", x, w
    printf "  Wayland - X11: %+.2f points, ratio %.3fx (target <= 1.00x) %s\n", w - x, w / x, (w <= x ? "ok" : "MISSED")
    exit(w <= x ? 0 : 1) }'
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
