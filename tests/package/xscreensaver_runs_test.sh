#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The line that lumenfold-xscreensaver-add writes, read by the real
# xscreensaver: on -activate it runs the album by its path with --root, in
# its window, at nice 10, and ends it with SIGTERM on -deactivate. A stand-in
# album records how it was run. xscreensaver refuses to run as root, so as
# root the daemon runs as nobody with a private HOME.
#   tests/package/xscreensaver_runs_test.sh scripts/xscreensaver-add.sh
set -euo pipefail
add=$(realpath "${1:?usage: xscreensaver_runs_test.sh XSCREENSAVER_ADD}")
home=$(mktemp -d)
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$home"' EXIT
fail() {
    echo "FAIL: $*" >&2
    # Whether the daemon was still there tells a hang from a death.
    if [ -n "${daemon:-}" ]; then
        if kill -0 "$daemon" 2>/dev/null; then echo "the daemon still runs" >&2
        else status=0; wait "$daemon" || status=$?; echo "the daemon ended with status $status" >&2; fi
    fi
    [ -f "$home/xscreensaver.log" ] && tail -20 "$home/xscreensaver.log" >&2
    exit 1
}
for tool in xscreensaver xscreensaver-command Xvfb; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh installs it)"
done

# A name with a blank, so that the path is quoted in the line.
album="$home/My Holiday.scr"
cat > "$album" <<END
#!/bin/sh
echo "args: \$*" > "$home/ran.txt.new"
echo "window: \${XSCREENSAVER_WINDOW:-none}" >> "$home/ran.txt.new"
echo "nice: \$(nice)" >> "$home/ran.txt.new"
mv "$home/ran.txt.new" "$home/ran.txt"
# Ends as the player does: clean-up, then death by the signal itself.
trap 'echo terminated > "$home/ended.txt"; trap - TERM; kill -TERM \$\$' TERM
while :; do sleep 0.1; done
END
chmod 0755 "$album"
HOME=$home "$add" "$album" >/dev/null
printf 'mode:\tone\nselected:\t0\nsplash:\tFalse\nlock:\tFalse\nfade:\tFalse\nunfade:\tFalse\n' >> "$home/.xscreensaver"

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "$home"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
exec 3< <(Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r -u 3 display
run() { env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY=":$display" "${as_user[@]}" "$@"; }
start_daemon() {
    run xscreensaver -no-splash -verbose >>"$home/xscreensaver.log" 2>&1 &
    daemon=$!
}
start_daemon

# Wait for events, with generous limits: the daemon to answer, the album to
# run, the album to end.
wait_for() { # SECONDS WHAT COMMAND...
    local end=$((SECONDS + $1)) what=$2; shift 2
    until "$@"; do
        ((SECONDS < end)) || fail "timed out waiting for $what"
        sleep 0.2
    done
}
# Under a loaded test run, xscreensaver 6.06 now and then ends with status
# 1 right after its start line, before it takes any command and before it
# could run the album: that start is tried again (twice at most), since it
# is the daemon's own and not what this test is about.
restarts=0
activate() {
    run xscreensaver-command -activate >/dev/null 2>&1 && return 0
    if ! kill -0 "$daemon" 2>/dev/null && ((restarts < 2)); then
        status=0; wait "$daemon" || status=$?
        restarts=$((restarts + 1))
        echo "note: xscreensaver ended at its start with status $status; started again" >&2
        start_daemon
    fi
    return 1
}
wait_for 30 "xscreensaver to take -activate" activate
wait_for 30 "xscreensaver to run the album" test -f "$home/ran.txt"
grep -qx 'args: --root' "$home/ran.txt" || fail "the album ran with: $(cat "$home/ran.txt")"
grep -qx 'window: 0x[0-9a-fA-F]*' "$home/ran.txt" || fail "no XSCREENSAVER_WINDOW: $(cat "$home/ran.txt")"
grep -qx 'nice: 10' "$home/ran.txt" || fail "not at nice 10: $(cat "$home/ran.txt")"
# Asked again until the album has ended: under load a first request can
# fail, and a failure here must say so rather than end the script unseen.
deactivated() { run xscreensaver-command -deactivate >/dev/null 2>&1 || true; test -f "$home/ended.txt"; }
wait_for 30 "the album to end on SIGTERM" deactivated
run xscreensaver-command -exit >/dev/null 2>&1 || kill "$daemon" 2>/dev/null || true
wait "$daemon" || true
echo "ok: $(tr '\n' ' ' < "$home/ran.txt")"
