#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The idle service as the package installs it (cmake --install into a
# scratch root, the same rules cpack follows): the program with its man
# page, the autostart entry to copy and the systemd user unit, and the
# installed program finding the installed player beside it, its choice and
# its on/off state, as a user would see them with --status, then playing
# the chosen album with the installed player on an X server.
#   tests/saver/installed_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:?usage: installed_test.sh BUILD_DIR}")
scratch=$(mktemp -d)
xvfb=
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$scratch/root cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
usr=$scratch/root/usr
saver=$usr/bin/lumenfold-saver
[ -x "$saver" ] || fail "/usr/bin/lumenfold-saver is not installed"
page=$usr/share/man/man1/lumenfold-saver.1.gz
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$scratch/page.txt") || fail "man cannot render lumenfold-saver(1)"
[ -z "$warnings" ] || fail "lumenfold-saver(1) renders with warnings: $warnings"
grep -q "lumenfold-saver - play the chosen photo album" "$scratch/page.txt" || fail "lumenfold-saver(1) has no NAME line"

entry=$usr/share/applications/lumenfold-saver.desktop
[ -f "$entry" ] || fail "no autostart entry in /usr/share/applications"
desktop-file-validate "$entry" || fail "the autostart entry does not validate"
grep -qx 'Exec=lumenfold-saver' "$entry" || fail "the entry does not run lumenfold-saver"
grep -qx 'NoDisplay=true' "$entry" || fail "the entry would show in the menus"
[ ! -e "$scratch/root/etc/xdg/autostart/lumenfold-saver.desktop" ] || fail "the service is on for every user"
unit=$usr/lib/systemd/user/lumenfold-saver.service
[ -f "$unit" ] || fail "no systemd user unit"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ -x "$usr/bin/$exec_start" ] || fail "the unit's ExecStart=$exec_start is not an installed program"
grep -qx 'WantedBy=graphical-session.target' "$unit" || fail "the unit is not wanted by the graphical session"

# The installed program alone from here on, as a user with no choice yet.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM LUMENFOLD_PLAYER
export PATH=/usr/bin:/bin XDG_CONFIG_HOME=$scratch/config XDG_CONFIG_DIRS=$scratch/root/etc/xdg
export DBUS_SESSION_BUS_ADDRESS=disabled: HOME=$scratch SDL_AUDIODRIVER=dummy LUMENFOLD_UNATTENDED=1
status=$("$saver" --status)
demo=$usr/share/lumenfold/Lumenfold-Demo.scr
if [ -f "$demo" ]; then
    grep -qF "album:        $demo (the demo album: no album is chosen)" <<<"$status" ||
        fail "--status does not name the installed demo album:"$'\n'"$status"
else
    grep -qF 'album:        none: choose one with `lumenfold-saver --choose FILE`' <<<"$status" ||
        fail "--status does not say how to choose an album:"$'\n'"$status"
fi
grep -qF "service:      off (turned on by a copy of lumenfold-saver.desktop in $XDG_CONFIG_HOME/autostart/), not running" \
    <<<"$status" || fail "--status does not say the service is off:"$'\n'"$status"
grep -qF "shown by:     Lumenfold's own idle service (this session is " <<<"$status" ||
    fail "--status does not say the idle service shows the album, as the maker does:"$'\n'"$status"

# Turned on as the album maker does it: the entry copied into autostart.
mkdir -p "$XDG_CONFIG_HOME/autostart"
cp "$entry" "$XDG_CONFIG_HOME/autostart/"
"$saver" --status | grep -qF "service:      on ($XDG_CONFIG_HOME/autostart/lumenfold-saver.desktop)" ||
    fail "--status does not see the service turned on"

# An album packed with the installed tools, chosen without root.
cp "$build/demo/photos/01-dusk-mountains.jpg" "$scratch/photo.jpg"
"$usr/bin/lumenfold-pack" -o "$scratch/Holiday.scr" "$scratch/photo.jpg" >/dev/null || fail "lumenfold-pack failed"
"$saver" --choose "$scratch/Holiday.scr" --idle-time 60 >/dev/null || fail "--choose refused a packed album"
"$saver" --status | grep -qF "album:        $scratch/Holiday.scr (chosen)" || fail "--status does not name the chosen album"

# The service plays it with the installed player.
exec 3< <(exec Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r -u 3 number
export DISPLAY=:$number
"$saver" --idle-time 1 2>"$scratch/saver.log" &
service=$!
for _ in $(seq 200); do grep -q 'starts (pid' "$scratch/saver.log" && break; sleep 0.05; done
show=$(sed -n 's/.*starts (pid \([0-9]*\)).*/\1/p' "$scratch/saver.log")
[ -n "$show" ] || { kill "$service"; fail "the installed service started no show: $(cat "$scratch/saver.log")"; }
command=$(tr '\0' ' ' <"/proc/$show/cmdline")
kill "$service"
wait "$service" || true
[ "$command" = "$usr/bin/lumenfold --album $scratch/Holiday.scr /s " ] ||
    fail "the show is not the installed player's: $command"
echo "ok: the installed lumenfold-saver, its entry, unit and man page, and its show by the installed player"
