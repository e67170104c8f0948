#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configure mode as a user meets it, on a private X server: the dialog opens
# as the main window; Escape leaves without writing and Enter writes the
# defaults; the program ends with exit code 0 either way.
set -euo pipefail
exe=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool"; exit 77; }

tmp=$(mktemp -d)
xvfb=
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display") QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$tmp/cfg
ini="$XDG_CONFIG_HOME/Lumenfold ScreenSaver.INI"

# Runs the program with argument $1, presses key $2 in its dialog, and
# checks that it ends with exit code 0.
press() {
  "$exe" "$1" & local pid=$!
  local wid
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Screen Saver$' | head -1)
  xdotool windowfocus --sync "$wid"
  xdotool key "$2"
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill "$pid"; echo "FAIL: $1 $2: still running"; exit 1; fi
  local rc=0; wait "$pid" || rc=$?
  [ "$rc" = 0 ] || { echo "FAIL: $1 $2: exit code $rc"; exit 1; }
}

press /c:1234 Escape
[ ! -e "$ini" ] || { echo "FAIL: Escape wrote $ini"; exit 1; }
press -C Return
expected=$'[ScreenSaver]\nEffect Seq=1\nPhoto Seq=1\nPhotoDelay=3\nEffectDelay=4\nPlay Sound=1'
[ "$(cat "$ini")" = "$expected" ] || { echo "FAIL: Enter wrote:"; cat "$ini"; exit 1; }
echo "configure mode: Escape and Enter behave"
