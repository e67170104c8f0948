#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The idle service at rest: lumenfold-saver waiting for idle on each desktop
# (private and headless, bench/desktops.py: Xvfb, sway, Mutter, KWin, all at
# once), its wake-ups and its memory over a span without input, then over a
# span with a key every few seconds (a user at work).
#
#   bench/saver_rest.sh [--build DIR] [--seconds 60] [--idle-time 300]
#                       [--desktops "x11 sway mutter kwin"]
#
# Wake-ups are the times the kernel ran one of the service's threads
# (/proc/PID/task/*/schedstat, third field), summed over its threads, and
# its voluntary context switches beside them; memory is VmRSS and VmHWM.
# Targets: at most 1 wake-up a minute at rest, RSS at most 15 MiB; missed,
# the script exits 1.
set -euo pipefail
build=build/release seconds=60 idle=300 kinds="x11 sway mutter kwin"
while (($#)); do
    case $1 in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --idle-time) idle=$2; shift 2 ;;
    --desktops) kinds=$2; shift 2 ;;
    -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) echo "saver_rest: unknown argument $1" >&2; exit 2 ;;
    esac
done
build=$(realpath "$build")
for f in "$build/saver/lumenfold-saver" "$build/player/lumenfold" "$build/tests/saver/lumenfold-session-double" \
    "$build/tests/saver/lumenfold-kwin-key" "$build/demo/Lumenfold-Demo.scr"; do
    [ -e "$f" ] || { echo "saver_rest: $f is missing: build the release preset first" >&2; exit 2; }
done
LF_BENCH=$(dirname "$(realpath "$0")") exec python3 - "$build" "$seconds" "$idle" "$kinds" <<'PYEOF'
import glob, os, signal, sys, time
build, seconds, idle, kinds = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4].split()
sys.path.insert(0, os.environ["LF_BENCH"])
import desktops

def wakeups(pid):
    """(times run, voluntary switches) summed over the process's threads."""
    runs = switches = 0
    for task in glob.glob("/proc/%d/task/*" % pid):
        try:
            runs += int(open(task + "/schedstat").read().split()[2])
            for line in open(task + "/status"):
                if line.startswith("voluntary_ctxt_switches:"):
                    switches += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError, IndexError):
            pass
    return runs, switches

def memory(pid):
    fields = dict(line.split(":", 1) for line in open("/proc/%d/status" % pid))
    kib = lambda k: int(fields[k].split()[0])
    return kib("VmRSS"), kib("VmHWM"), int(fields["Threads"])

services, started = {}, []
try:
    for kind in kinds:
        desktop = desktops.make(kind, build, "1280x720")
        started.append(desktop)
        saver, _, album = desktop.give(build + "/saver/lumenfold-saver", build + "/player/lumenfold",
                                       build + "/demo/Lumenfold-Demo.scr")
        log = desktop.dir + "/saver.log"
        proc = desktop.spawn([saver, "--idle-time", idle, "--album", album], log, {"XDG_CONFIG_HOME": desktop.dir})
        services[kind] = (desktop, proc, log)
    for kind, (desktop, proc, log) in services.items():
        desktops.wait_until(lambda: "idle source" in open(log).read(), 20, "the service on " + kind)
    time.sleep(2)  # its start-up done
    # The service's own pid: under sway it runs through setpriv, which execs it.
    results = {}
    for phase in ("at rest (no input)", "a key every 5 s"):
        before = {k: wakeups(p.pid) for k, (_, p, _) in services.items()}
        t0 = time.monotonic()
        while time.monotonic() - t0 < seconds:
            if phase != "at rest (no input)":
                for desktop, _, _ in services.values():
                    desktop.key()
                time.sleep(5)
            else:
                time.sleep(min(1, seconds - (time.monotonic() - t0)))
        span = time.monotonic() - t0
        for k, (_, p, log) in services.items():
            if p.poll() is not None:
                sys.exit("saver_rest: the service on %s ended: %s" % (k, open(log).read()))
            runs, switches = (a - b for a, b in zip(wakeups(p.pid), before[k]))
            results.setdefault(k, {})[phase] = (runs * 60 / span, switches * 60 / span)
    missed = False
    print("lumenfold-saver --idle-time %s, %.0f s a phase; load average (1 min) at the end: %.1f on %d cores"
          % (idle, seconds, os.getloadavg()[0], os.cpu_count()))
    for k, (_, p, log) in services.items():
        rss, hwm, threads = memory(p.pid)
        source = open(log).read().split("idle source ")[1].split(":")[0]
        rest = results[k]["at rest (no input)"][0]
        for phase, (runs, switches) in results[k].items():
            print("%-6s (%s) %-20s %5.1f wake-ups a minute (%5.1f voluntary switches)" % (k, source, phase, runs, switches))
        print("%-6s RSS %.1f MiB (peak %.1f MiB), %d threads; at rest: %s, memory: %s"
              % (k, rss / 1024, hwm / 1024, threads, "met" if rest <= 1 else "NOT met",
                 "met" if hwm <= 15 * 1024 else "NOT met"))
        missed |= rest > 1 or hwm > 15 * 1024
        if "starts (pid" in open(log).read():
            sys.exit("saver_rest: a show started on %s during the measure (the idle time is too short)" % k)
finally:
    for desktop in started:
        desktop.stop()
sys.exit(1 if missed else 0)
PYEOF
