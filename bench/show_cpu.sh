#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CPU share of the show: the demo album full-screen on a private 1920x1080
# Xvfb; the player's and the X server's user+system time (/proc/PID/stat)
# as a percentage of one core, over a whole number of slide changes (35 by
# default: every transition of the demo album once), from the start of one
# transition to the start of the transition 35 changes later, after a
# warm-up change; beside it the bytes the player presented per slide change
# (LUMENFOLD_PRESENT_LOG: the rectangles handed to the X server), in full
# frames. Two settings: PhotoDelay 2 / EffectDelay 4 (a transition most of
# the time) and PhotoDelay 10 / EffectDelay 4 (mostly resting), each with
# the music off and on (Play Sound 1, on SDL's dummy output, which keeps
# time as a sound card would). Targets, together: music off at most 1 % and
# 0.4 %, music on at most 2.5 % and 1.2 % of one core; at most 3 full frames
# presented per slide change. With music on, the looping tune is rendered
# once in the background at the start: the measurement begins once that is
# done (its cost is printed apart), as the steady cost is what a show
# running for hours pays. The load average is printed first: on a busy
# machine the figures mean little. With BASE_BUILD set to another build
# tree, every measurement runs that build's player too, right after this
# one's, and prints both (a build without the present log prints no bytes).
# CPU_MUSIC_OFF_ONLY=1 leaves out the runs with music; CPU_PD10_ONLY=1 also
# the PhotoDelay 2 one.
#   bench/show_cpu.sh [BUILD_DIR] [CHANGES] [SECONDS_PD10] [MODE]
# CHANGES: slide changes per measurement (35); SECONDS_PD10 is no longer
# used by the default mode (kept for the modes below, as SECONDS).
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
# screen with its first photo), and on the Xvfb (for information). Targets:
# native at most through XWayland, and at most 2.0 % of one core (medians
# of the rounds). In those modes
# the second argument is SECONDS_PD2 (40).
# Or pairs, every-screen or motion: the demo album against a copy of it
# presented so (bench/presented_album), music off, in three rounds of
# alternating runs over CHANGES slide changes (12 here) each, so that a
# change in the machine's load falls on both. pairs: every two neighbours
# paired (the demo album holds one portrait), PhotoDelay 2 / EffectDelay 4;
# target: at most 1.10x the plain album (player and X server together).
# every-screen: a 3840x1080 Xvfb made two RandR monitors, the plain album
# on the first (black on the other) against every screen on both,
# PhotoDelay 2 / EffectDelay 4; target: per output at most 1.10x the plain
# show. motion: PhotoDelay 10 / EffectDelay 4 (the pan runs while a slide
# rests); targets: at most 1.5 points of one core more than the plain
# album, and the frames' pacing p95 (over the 40 ms delay, as
# bench/show_pacing.sh) at most 5 ms in every run.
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
    printf "  native Wayland against its own target: %.2f %% (target <= 2.0 %%) %s\n", n, (n <= 2.0 ? "ok" : "MISSED")
    exit(n <= x && n <= 2.0 ? 0 : 1) }'
  exit
fi

# Transitions begun so far by the frame log: a frame whose progress is below
# the one before starts one.
transitions() { awk 'NR == 1 || $2 < prev { n++ } { prev = $2 } END { print n + 0 }' "$1" 2>/dev/null || echo 0; }
# The tick (ms) of the frame that starts transition N.
transition_tick() {
  awk -v n="$2" 'NR == 1 || $2 < prev { if (++k == n) { print $1; exit } } { prev = $2 }' "$1"
}

# One run over CHANGES slide changes: prints "player% server% frames/change
# seconds" (frames/change: "-" without a present log).
measure_changes() { # PHOTO_DELAY EFFECT_DELAY CHANGES PLAY_SOUND
  local frames=$work/frames presents=$work/presents
  rm -f "$frames" "$presents" "$work/start"
  LUMENFOLD_FRAME_LOG=$frames LUMENFOLD_PRESENT_LOG=$presents LUMENFOLD_START_LOG=$work/start \
    demo_show_start "$1" "$2" "$4"
  local deadline=$((SECONDS + 30))
  until grep -qs '^shown' "$work/start"; do
    [ $SECONDS -lt $deadline ] || { echo "the show noted no first photo within 30 s" >&2; exit 1; }
    sleep 0.05
  done
  [ "$4" = 1 ] && wait_for_render >&2
  # From the first transition of the second change on (the first is
  # warm-up), to the same point CHANGES changes later.
  local first=$(($(transitions "$frames") + 1))
  [ "$first" -ge 3 ] || first=3
  local last=$((first + 2 * $3)) pid before=() used=() t0 t1
  deadline=$((SECONDS + 40 * $3 + 60))
  until [ "$(transitions "$frames")" -ge "$first" ]; do
    [ $SECONDS -lt $deadline ] || { echo "no transition began" >&2; exit 1; }
    sleep 0.02
  done
  for pid in "$show" $xvfb; do before+=("$(ticks "$pid")"); done
  t0=$(awk '{ print $1 }' /proc/uptime)
  until [ "$(transitions "$frames")" -ge "$last" ]; do
    [ $SECONDS -lt $deadline ] || { echo "the show stopped changing slides" >&2; exit 1; }
    sleep 0.02
  done
  for pid in "$show" $xvfb; do used+=($(($(ticks "$pid") - before[${#used[@]}]))); done
  t1=$(awk '{ print $1 }' /proc/uptime)
  kill -TERM "$show"; wait "$show" 2>/dev/null || true; show=''
  local from to bytes=-
  from=$(transition_tick "$frames" "$first")
  to=$(transition_tick "$frames" "$last")
  if [ -s "$presents" ]; then
    bytes=$(awk -v a="$from" -v b="$to" -v n="$3" '$1 >= a && $1 < b { s += $2 }
      END { printf "%.2f", s / n / (1920 * 1080 * 4) }' "$presents")
  fi
  awk -v hz="$hz" -v s="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" -v p="${used[0]}" -v x="${used[1]}" \
    -v f="$bytes" 'BEGIN { printf "%.2f %.2f %s %.1f\n", 100 * p / hz / s, 100 * x / hz / s, f, s }'
}

status=0
report() { # LABEL TARGET "player server frames seconds" BUILD
  read -r player server frames secs <<< "$3"
  awk -v l="$1" -v t="$2" -v p="$player" -v x="$server" -v f="$frames" -v s="$secs" -v b="$4" 'BEGIN {
    total = p + x
    ok = total <= t && (f == "-" || f <= 3)
    printf "%-40s %-8s over %6.1fs: player %5.2f %%  X server %5.2f %%  together %5.2f %% of one core (target <= %s %%);",
      l, b, s, p, x, total, t
    printf "  presented %s full frames per slide change (target <= 3) %s\n", f, (ok ? "ok" : "MISSED")
    exit(ok ? 0 : 1) }' || { [ "$4" = base ] || status=1; }
}
presented_modes() {
  local mode=$show_mode option pd=2 rounds=3 copy=$work/Presented.scr
  show_mode=/s
  changes=${changes_given:-12}
  case $mode in
  pairs) option=--pair-all ;;
  every-screen) option=--every-screen ;;
  motion) option=--motion pd=10 ;;
  esac
  "$build/bench/presented_album" "$album" "$copy" "$option"
  chmod +x "$copy"
  if [ "$mode" = every-screen ]; then
    kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
    # -noreset: the monitors would go with the server reset as xrandr leaves.
    exec 3< <(exec Xvfb -displayfd 1 -screen 0 3840x1080x24 -nolisten tcp -noreset 2>/dev/null)
    xvfb=$!
    read -r -u 3 display
    DISPLAY=:$display xrandr --setmonitor A 1920/508x1080/286+0+0 screen >/dev/null
    DISPLAY=:$display xrandr --setmonitor B 1920/508x1080/286+1920+0 none >/dev/null
    [ "$(DISPLAY=:$display xrandr --listmonitors | head -1)" = "Monitors: 2" ] ||
      { echo "the Xvfb did not take two monitors" >&2; exit 2; }
  fi
  local plain=$album total_plain=0 total_copy=0 pacing_ok=1 p x f s p95
  # p95 of the last run's frames over the 40 ms delay, in ms.
  run_p95() {
    awk -v delay=40 'NR > 1 && $2 > prev && $2 - prev <= 4 { print $1 - t - delay } { t = $1; prev = $2 }' \
      "$work/frames" | sort -n | awk '{ v[NR] = $1 } END { i = int(NR * 95 / 100); if (i < 1) i = 1; print v[i] + 0 }'
  }
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); $changes slide changes per run, PhotoDelay $pd"
  for ((round = 1; round <= rounds; round++)); do
    album=$plain; read -r p x f s <<< "$(measure_changes "$pd" 4 "$changes" 0)"
    total_plain=$(awk -v a="$total_plain" -v p="$p" -v x="$x" 'BEGIN { print a + p + x }')
    local plain_p95 copy_p95
    plain_p95=$(run_p95)
    printf '  round %s: plain, without %s: player %5.2f %% + X server %5.2f %% over %ss, pacing p95 %s ms\n' \
      "$round" "$mode" "$p" "$x" "$s" "$plain_p95"
    album=$copy; read -r p x f s <<< "$(measure_changes "$pd" 4 "$changes" 0)"
    total_copy=$(awk -v a="$total_copy" -v p="$p" -v x="$x" 'BEGIN { print a + p + x }')
    copy_p95=$(run_p95)
    printf '  round %s: with %s: player %5.2f %% + X server %5.2f %% over %ss, pacing p95 %s ms\n' \
      "$round" "$mode" "$p" "$x" "$s" "$copy_p95"
    [ "$copy_p95" -le 5 ] || pacing_ok=0
  done
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  awk -v a="$total_plain" -v b="$total_copy" -v r="$rounds" -v m="$mode" -v pacing="$pacing_ok" 'BEGIN {
    if (m == "motion") {
      d = (b - a) / r
      ok = d <= 1.5 && pacing
      printf "motion against none, PhotoDelay 10: %.2f %% against %.2f %% of one core, %+.2f points (target <= +1.5); pacing p95 <= 5 ms in every run: %s; %s\n",
        b / r, a / r, d, (pacing ? "yes" : "no"), (ok ? "ok" : "MISSED")
    } else {
      outputs = m == "every-screen" ? 2 : 1
      q = b / outputs / a
      ok = q <= 1.10
      printf "%s against the plain album: %.2f %% against %.2f %% of one core, %.3fx per output (target <= 1.10x) %s\n",
        m, b / r, a / r, q, (ok ? "ok" : "MISSED")
    }
    exit(ok ? 0 : 1) }'
}
changes_given=${2:-}
case $show_mode in
pairs | every-screen | motion) presented_modes; exit ;;
esac
changes=${2:-35}
base_album=''
if [ -n "${BASE_BUILD:-}" ]; then
  base_album=$BASE_BUILD/demo/Lumenfold-Demo.scr
  [ -x "$base_album" ] || { echo "no demo album at $base_album" >&2; exit 2; }
fi
new_album=$album
# Each setting: this build, then the base build if one is given.
run_both() { # LABEL TARGET PD ED SOUND
  album=$new_album; report "$1" "$2" "$(measure_changes "$3" "$4" "$changes" "$5")" this
  if [ -n "$base_album" ]; then
    album=$base_album; report "$1" "$2" "$(measure_changes "$3" "$4" "$changes" "$5")" base
  fi
  album=$new_album
}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); $changes slide changes per measurement"
[ -n "${CPU_PD10_ONLY:-}" ] || run_both "PhotoDelay 2, EffectDelay 4, music off" 1 2 4 0
run_both "PhotoDelay 10, EffectDelay 4, music off" 0.4 10 4 0
if [ -z "${CPU_MUSIC_OFF_ONLY:-}" ]; then
  run_both "PhotoDelay 2, EffectDelay 4, music on" 2.5 2 4 1
  run_both "PhotoDelay 10, EffectDelay 4, music on" 1.2 10 4 1
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
