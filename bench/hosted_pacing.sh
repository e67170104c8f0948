#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The hosted show (--root, as xscreensaver starts a hack: into the root
# window when XSCREENSAVER_WINDOW is unset, at nice 10) against the
# full-screen show (/s), measured in the same run on a private 1920x1080
# Xvfb with the demo album and 40 ms frames:
# - frame pacing: how much longer than the frame delay each transition
#   frame took (target: p95 at most 5 ms over, as for /s);
# - start: from the process's start to photo 0 on the screen, against the
#   load of photo 0 alone (file, album, decode and fit) in the same process
#   (target: at most 300 ms more).
#   bench/hosted_pacing.sh [BUILD_DIR] [SECONDS] [STARTS]
set -euo pipefail
build=${1:-build/release}
seconds=${2:-12}
starts=${3:-5}
. "$(dirname "$0")/demo_show.sh"
demo_show_setup "$build"
album=$(realpath "$album")
# Both modes at nice 10, as the daemon starts a hack, so that they compare.
show_nice=10
export DISPLAY=:$display XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work TMPDIR=$work/ SDL_AUDIODRIVER=dummy
unset XSCREENSAVER_WINDOW QT_QPA_PLATFORM

# Runs the player in Mode for Seconds and prints its pacing.
pace() {
  show_mode=$1
  rm -f "$work/frames"
  LUMENFOLD_FRAME_LOG=$work/frames demo_show_start 1 4 1
  sleep "$seconds"
  kill -TERM "$show"; wait "$show" || true; show=''
  demo_show_pacing "$1"
}

# Starts the player Starts times; prints the medians of start-to-screen and
# of photo 0's load, in ms.
start() {
  local args=$1 i
  : > "$work/starts"
  for ((i = 0; i < starts; i++)); do
    rm -f "$work/start"
    # The launcher notes the monotonic clock (the player's tick source) and
    # becomes the player.
    LUMENFOLD_START_LOG=$work/start python3 -c \
      'import os, sys, time; print(int(time.monotonic() * 1000) % 2**32, flush=True); os.execvp(sys.argv[1], sys.argv[1:])' \
      nice -n 10 "$album" $args > "$work/t0" 2>/dev/null & local pid=$!
    for ((w = 0; w < 200; w++)); do grep -q shown "$work/start" 2>/dev/null && break; sleep 0.05; done
    kill -TERM "$pid"; wait "$pid" || true
    local t0 load shown main create
    t0=$(cat "$work/t0"); load=$(awk '$1 == "load" { print $2 }' "$work/start")
    shown=$(awk '$1 == "shown" { print $2 }' "$work/start")
    [ -n "$shown" ] || { echo "$args: photo 0 never shown"; return 1; }
    main=$(awk '$1 == "main" { print $2 }' "$work/start"); create=$(awk '$1 == "create" { print $2 }' "$work/start")
    echo "$(( shown - t0 )) $load $(( main - t0 )) $(( create - main )) $(( shown - create - load ))" >> "$work/starts"
  done
  local mid=$(( (starts + 1) / 2 ))
  med() { cut -d' ' -f"$1" "$work/starts" | sort -n | sed -n "${mid}p"; }
  local total load
  total=$(med 1); load=$(med 2)
  printf '%-6s start to photo 0 on screen: median %s ms; photo 0 load alone: median %s ms; more: %s ms (%s starts)\n' \
    "$args" "$total" "$load" "$(( total - load ))" "$starts"
  printf '%-6s   of which: exec and libraries to our code %s ms, to the album opening %s ms, after the load to the screen %s ms\n' \
    "" "$(med 3)" "$(med 4)" "$(med 5)"
}

pace /s
pace --root
start /s
start --root
