# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the show benchmarks' Wayland modes: a private headless sway (its
# output in memory, drawn by pixman, no input devices) with one output of the
# size asked for, for the show to play on natively (or, with its Xwayland, as
# an X11 client).
#   wayland_setup WxH [enable]  starts it; sets sway (its pid) and sway_dir
#                            (its runtime folder, where its clients' files
#                            go); with "enable", with Xwayland (started on
#                            the first X client) and sets xwayland_display
#   wayland_give FILE...     copies files into sway_dir for the compositor's
#                            user
#   on_sway PROGRAM ARGS...  runs a client of it as the compositor's user,
#                            with its variables (exec'ed: $! is the program's)
#   on_xwayland PROGRAM ARGS...  the same as an X11 client of its Xwayland
#   xwayland_pid             its Xwayland's pid, once an X client has come
#   wayland_cleanup          ends it and removes sway_dir (safe to call always)
# sway refuses to run as root: run as root, the compositor and its clients
# run as the unprivileged user scripts/setup.sh makes, as in the tests.
sway_user=lumenfold-test
sway='' sway_dir='' sway_as=() xwayland_display=''

wayland_setup() {
  command -v sway >/dev/null && command -v grim >/dev/null ||
    { echo "the Wayland mode needs sway and grim (scripts/setup.sh installs them)" >&2; exit 2; }
  [ "${2:-}" != enable ] || command -v Xwayland >/dev/null ||
    { echo "the XWayland comparison needs Xwayland (scripts/setup.sh installs it)" >&2; exit 2; }
  if [ "$(id -u)" = 0 ]; then
    id "$sway_user" >/dev/null 2>&1 ||
      { echo "no user $sway_user to run sway as (scripts/setup.sh makes it)" >&2; exit 2; }
    sway_as=(setpriv --reuid="$sway_user" --regid="$(id -g "$sway_user")" --clear-groups)
  fi
  # Outside any folder of root's alone, so that the compositor's user can
  # reach it.
  sway_dir=$(mktemp -d /tmp/lumenfold-bench-sway.XXXXXX)
  printf 'xwayland %s\noutput HEADLESS-1 mode %s position 0 0\n' "${2:-disable}" "$1" > "$sway_dir/config"
  [ ${#sway_as[@]} = 0 ] || chown -R "$sway_user:" "$sway_dir"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$sway_dir" XDG_RUNTIME_DIR="$sway_dir" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${sway_as[@]}" sway -c "$sway_dir/config" > "$sway_dir/sway.log" 2>&1 & sway=$!
  local i
  for ((i = 0; i < 300; i++)); do
    [ -S "$sway_dir/wayland-1" ] && WAYLAND_DISPLAY=wayland-1 XDG_RUNTIME_DIR=$sway_dir \
      grim -t ppm -g '0,0 1x1' - >/dev/null 2>&1 && { [ "${2:-}" != enable ] || find_xwayland_display; } && return
    kill -0 "$sway" 2>/dev/null || break
    sleep 0.05
  done
  echo "sway did not start:" >&2; cat "$sway_dir/sway.log" >&2
  exit 2
}

# The X display sway's Xwayland serves: its lock file holds the compositor's
# pid (it takes the display before Xwayland runs).
find_xwayland_display() {
  local lock
  for lock in /tmp/.X*-lock; do
    [ "$(tr -dc 0-9 < "$lock" 2>/dev/null)" = "$sway" ] || continue
    xwayland_display=${lock#/tmp/.X}
    xwayland_display=:${xwayland_display%-lock}
    return
  done
  return 1
}

wayland_give() {
  cp "$@" "$sway_dir/"
  [ ${#sway_as[@]} = 0 ] || chown -R "$sway_user:" "$sway_dir"
}

on_sway() {
  exec env -u DISPLAY -u QT_QPA_PLATFORM -u XSCREENSAVER_WINDOW HOME="$sway_dir" XDG_RUNTIME_DIR="$sway_dir" \
    XDG_CONFIG_HOME="$sway_dir" TMPDIR="$sway_dir" WAYLAND_DISPLAY=wayland-1 SDL_AUDIODRIVER=dummy \
    "${sway_as[@]}" "$@"
}

# WAYLAND_DISPLAY unset: on a Wayland display it can reach, the player goes
# native whatever QT_QPA_PLATFORM says.
on_xwayland() {
  on_sway env -u WAYLAND_DISPLAY DISPLAY="$xwayland_display" QT_QPA_PLATFORM=xcb "$@"
}

# Xwayland leaves the compositor (a double fork): found by its display.
xwayland_pid() {
  pgrep -x -f "Xwayland $xwayland_display .*" | head -1
}

wayland_cleanup() {
  if [ -n "$sway" ]; then
    kill "$sway" 2>/dev/null || true
    wait "$sway" 2>/dev/null || true
  fi
  [ -n "$sway_dir" ] && rm -rf "$sway_dir"
  sway='' sway_dir='' xwayland_display=''
}
