#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start latency of the show: from the start of the player's process to its
# first fitted photo on the screen, against decoding that photo alone, both
# measured in the same run. The target: at most 0.3 s more than the decode.
#
#   bench/show_start.sh [--build DIR] [--modes "s root"] [--runs N]
#                       [--photo FILE.jpg] [--size WxH]
#
# Each run starts the album on a private Xvfb with a black root window and
# polls the screen (three rows of the root window, read through xcb) until
# they hold the first photo, as a first run with time to settle showed it,
# then checks the whole screen; the time counted is the end of the poll that
# saw it, so a figure is late by at most one poll (the mean poll time is
# printed).
# Modes: "s" is `ALBUM /s`; "root" is `ALBUM --root` drawing into the root
# window, as xscreensaver runs it; "wayland" is `ALBUM /s` native on a
# private headless sway of the same size (bench/wayland_show.sh), measured
# against "s" in the same runs (it adds "s"). There the compositor's screen
# copy renders a whole frame for each look (a quarter of a second here), too
# slow and too costly to poll with: both figures are then taken from the
# player's own note of its first present (LUMENFOLD_START_LOG, on the
# monotonic clock), the screen checked to hold the photo right after it. The
# X11 poll's figure is printed beside, to show how far the note stands from
# the screen. The note is the player's hand-over of the frame: the
# compositor's (or the X server's) step after it is in neither figure.
# Target: the Wayland figure at most 100 ms over X11's; missed, the script
# exits 1.
# Modes "idle-x11", "idle-sway", "idle-mutter", "idle-kwin" ("idle": all
# four) time the idle service, lumenfold-saver, on that desktop (private and
# headless, bench/desktops.py): a key on the seat, then the idle time
# (2 s), then the album's first photo, from the key to the player's note of
# its first present, less the idle time. The service is started afresh for
# each run (and a key pressed before, so that the counter starts then), so
# the figure holds the desktop's idle notice, the service's decision, the
# player's start and its first photo; the key's own program is counted in
# it (its median time is printed). The player and the service run stripped,
# as the package installs them. Target: at most the X11 `/s` start (the
# player's note, measured in the same runs) + 150 ms; missed, the script
# exits 1.
# The decode alone is libjpeg-turbo's
# (libturbojpeg) full-size decode of the same file in this process, the
# decoder the player uses; `lumenfold-frames fit` (process start, decode,
# fit and a PNG write) is printed beside it for reference.
# The album plays its MIDI tune ("Play Sound" on, SDL's dummy output), so a
# soundfont loaded before the first picture would show in the figure.
set -euo pipefail
build=build/release modes=s runs=9 photo= size=1920x1080
while (($#)); do
    case $1 in
    --build) build=$2; shift 2 ;;
    --modes) modes=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --photo) photo=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) echo "show_start: unknown argument $1" >&2; exit 2 ;;
    esac
done
build=$(realpath "$build")
for f in "$build/player/lumenfold" "$build/tools/lumenfold-pack" "$build/tools/lumenfold-frames" "$build/demo/Lumenfold-Demo.mid"; do
    [ -e "$f" ] || { echo "show_start: $f is missing: build the release preset first" >&2; exit 2; }
done

work=$(mktemp -d)
. "$(dirname "$0")/wayland_show.sh"
trap 'kill "${xvfb:-}" 2>/dev/null || true; wayland_cleanup; rm -rf "$work"' EXIT
# The programs as the package installs them, stripped (an album packed by
# the installed lumenfold-pack carries the stripped player): KWin was seen
# to read the whole executable of each client that connects, which for the
# unstripped player (18 MB) took it 140 ms a connection.
mkdir "$work/bin"
strip -o "$work/bin/lumenfold" "$build/player/lumenfold"
[ ! -x "$build/saver/lumenfold-saver" ] || strip -o "$work/bin/lumenfold-saver" "$build/saver/lumenfold-saver"
if [ -z "$photo" ]; then
    # A 12-megapixel photo as a phone takes it: the demo's first photo
    # scaled up, with a camera's grain so that it is as large as one
    # (a few MB), stored at quality 90.
    photo=$work/photo.jpg
    convert "$build/demo/photos/01-dusk-mountains.jpg" -resize '4000x3000!' \
        -attenuate 0.4 +noise Gaussian -quality 90 "$photo"
fi
"$build/tools/lumenfold-pack" -o "$work/Start.scr" --music "$build/demo/Lumenfold-Demo.mid" \
    "$work/bin/lumenfold" "$photo" >/dev/null
# Settings of our own: a long photo delay, so that the first photo stays.
printf '[ScreenSaver]\nPhotoDelay=10\nEffectDelay=4\nPlay Sound=1\n' > "$work/Lumenfold ScreenSaver.INI"

exec 3< <(Xvfb -displayfd 1 -br -screen 0 "${size}x24" -nolisten tcp 2>/dev/null)
xvfb=$!
read -r -u 3 display
modes=${modes/idle-all/idle}
[[ " $modes " != *" idle "* ]] || modes=${modes/idle/idle-x11 idle-sway idle-mutter idle-kwin}
if [[ " $modes " = *" idle-"* ]]; then
    [[ " $modes " = *" s "* ]] || modes="s $modes"
    [ -x "$build/saver/lumenfold-saver" ] && [ -x "$build/tests/saver/lumenfold-session-double" ] ||
        { echo "show_start: the idle modes need lumenfold-saver and its test helpers: build the release preset" >&2; exit 2; }
fi
if [[ " $modes " = *" wayland "* ]]; then
    [[ " $modes " = *" s "* ]] || modes="s $modes"
    wayland_setup "$size"
    wayland_give "$work/Start.scr" "$work/Lumenfold ScreenSaver.INI"
fi

LF_BUILD=$build LF_BIN=$work/bin LF_BENCH=$(dirname "$(realpath "$0")") LF_SWAY_DIR=$sway_dir LF_SWAY_AS="${sway_as[*]}" DISPLAY=:$display XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work TMPDIR=$work SDL_AUDIODRIVER=dummy \
    python3 - "$work/Start.scr" "$photo" "$size" "$runs" "$modes" "$build/tools/lumenfold-frames" <<'EOF'
import ctypes, ctypes.util, os, signal, statistics, subprocess, sys, time

album, photo, size, runs, modes, frames = sys.argv[1:7]
width, height = map(int, size.split("x"))
runs = int(runs)

# --- the screen, through xcb -------------------------------------------------
xcb = ctypes.CDLL("libxcb.so.1")
libc = ctypes.CDLL(ctypes.util.find_library("c"))
class Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]
class ScreenIter(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("rem", ctypes.c_int), ("index", ctypes.c_int)]
xcb.xcb_connect.restype = ctypes.c_void_p
xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
xcb.xcb_get_setup.restype = ctypes.c_void_p
xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]
xcb.xcb_setup_roots_iterator.restype = ScreenIter
xcb.xcb_setup_roots_iterator.argtypes = [ctypes.c_void_p]
xcb.xcb_get_image.restype = Cookie
xcb.xcb_get_image.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_int16, ctypes.c_int16,
                              ctypes.c_uint16, ctypes.c_uint16, ctypes.c_uint32]
xcb.xcb_get_image_reply.restype = ctypes.c_void_p
xcb.xcb_get_image_reply.argtypes = [ctypes.c_void_p, Cookie, ctypes.c_void_p]
xcb.xcb_get_image_data.restype = ctypes.c_void_p
xcb.xcb_get_image_data.argtypes = [ctypes.c_void_p]
xcb.xcb_get_image_data_length.restype = ctypes.c_int
xcb.xcb_get_image_data_length.argtypes = [ctypes.c_void_p]
xcb.xcb_clear_area.restype = Cookie
xcb.xcb_clear_area.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_int16, ctypes.c_int16,
                               ctypes.c_uint16, ctypes.c_uint16]
xcb.xcb_flush.argtypes = [ctypes.c_void_p]
libc.free.argtypes = [ctypes.c_void_p]

conn = xcb.xcb_connect(None, None)
root = ctypes.c_uint32.from_address(xcb.xcb_setup_roots_iterator(xcb.xcb_get_setup(conn)).data).value

def get_image(y, rows):
    reply = xcb.xcb_get_image_reply(conn, xcb.xcb_get_image(conn, 2, root, 0, y, width, rows, 0xFFFFFFFF), None)
    if not reply:
        sys.exit("show_start: cannot read the screen")
    data = ctypes.string_at(xcb.xcb_get_image_data(reply), xcb.xcb_get_image_data_length(reply))
    libc.free(reply)
    return data

def grab():
    return get_image(0, height)

# A poll reads three rows of the screen (top, middle, bottom), not the whole
# screen, so that polling takes little from the show it watches; a photo
# seen there is then checked on the whole screen.
ROWS = (0, height // 2, height - 1)
def rows_of(picture):
    stride = width * 4
    return [picture[y * stride:(y + 1) * stride] for y in ROWS]

poll_times = []
def poll():
    start = time.monotonic()
    rows = [get_image(y, 1) for y in ROWS]
    poll_times.append(time.monotonic() - start)
    return rows

def clear_root():
    # An album drawn into the root window leaves its picture there.
    xcb.xcb_clear_area(conn, 0, root, 0, 0, 0, 0)
    xcb.xcb_flush(conn)

def wait_for(predicate, seconds, what, grab=grab):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate(grab()):
            return
        time.sleep(0.005)
    sys.exit("show_start: timed out waiting for " + what)

black = grab()
if black.strip(b"\0"):
    sys.exit("show_start: the screen is not black before the show")

# --- the Wayland screen, through grim ------------------------------------------
sway_dir = os.environ.get("LF_SWAY_DIR", "")
sway_as = os.environ.get("LF_SWAY_AS", "").split()
grim_env = dict(os.environ, XDG_RUNTIME_DIR=sway_dir, WAYLAND_DISPLAY="wayland-1")

def grab_wayland():
    return subprocess.run(["grim", "-t", "ppm", "-"], env=grim_env, stdout=subprocess.PIPE, check=True).stdout

ARGS = {"s": ["/s"], "root": ["--root"], "wayland": ["/s"]}
IDLE_MODES = ("idle-x11", "idle-sway", "idle-mutter", "idle-kwin")
IDLE_SECONDS = 2
env = dict(os.environ)
env.pop("XSCREENSAVER_WINDOW", None)
env["LUMENFOLD_START_LOG"] = os.environ["TMPDIR"] + "/start"
if sway_dir:
    wayland_env = {k: v for k, v in env.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
    wayland_env.update(HOME=sway_dir, XDG_RUNTIME_DIR=sway_dir, XDG_CONFIG_HOME=sway_dir, TMPDIR=sway_dir,
                       WAYLAND_DISPLAY="wayland-1", LUMENFOLD_START_LOG=sway_dir + "/start")
    # What the compositor shows with no client: the screen between shows.
    empty = grab_wayland()
# Per mode: the command, its variables and how the screen is read and cleared.
SCREENS = {"s": (grab, black), "root": (grab, black)}
COMMANDS = {m: ([album] + ARGS[m], env) for m in ("s", "root")}
if sway_dir:
    SCREENS["wayland"] = (grab_wayland, empty)
    COMMANDS["wayland"] = (sway_as + [sway_dir + "/" + os.path.basename(album), "/s"], wayland_env)

def start(mode):
    argv, variables = COMMANDS[mode]
    try:
        os.remove(variables["LUMENFOLD_START_LOG"])
    except FileNotFoundError:
        pass
    t0 = time.monotonic()
    proc = subprocess.Popen(argv, env=variables, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return t0, proc

def noted(mode, t0):
    """Seconds from t0 to the player's note of its first present, or None."""
    try:
        with open(COMMANDS[mode][1]["LUMENFOLD_START_LOG"]) as log:
            fields = dict(line.split() for line in log if len(line.split()) == 2)
    except FileNotFoundError:
        return None
    if "shown" not in fields:
        return None
    return ((int(fields["shown"]) - int(t0 * 1000)) % 2**32) / 1000

def stop(proc, mode):
    proc.send_signal(signal.SIGTERM)
    try:
        _, err = proc.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        sys.exit("show_start: the player did not end on SIGTERM")
    # A clean end on SIGTERM ends by that signal, as a parent expects.
    if proc.returncode not in (0, -signal.SIGTERM):
        sys.exit("show_start: the player (%s) ended with %d: %s" % (mode, proc.returncode, err.decode(errors="replace")))
    grab_of, blank = SCREENS[mode]
    if mode != "wayland":
        clear_root()
    wait_for(lambda d: d == blank, 10, "an empty screen after the show", grab_of)

def settled(mode):
    # The first photo as it stays on the screen: not empty, and the same in
    # two grabs half a second apart.
    grab_of, blank = SCREENS[mode]
    t0, proc = start(mode)
    last, end = None, time.monotonic() + 20
    while time.monotonic() < end:
        time.sleep(0.5)
        shot = grab_of()
        if proc.poll() is not None:
            sys.exit("show_start: the player (%s) ended at once with %d: %s"
                     % (mode, proc.returncode, proc.stderr.read().decode(errors="replace")))
        if shot != blank and shot == last:
            stop(proc, mode)
            return shot
        last = shot
    stop(proc, mode)
    sys.exit("show_start: the first photo (%s) did not settle" % mode)

def first_photo(mode, picture):
    """(seconds to the photo seen on the screen, seconds to the player's note)"""
    wanted = rows_of(picture)
    t0, proc = start(mode)
    end = t0 + 20
    while time.monotonic() < end:
        if poll() == wanted:
            seen = time.monotonic() - t0
            # Whole, and still there: not a partly drawn or passing frame.
            time.sleep(0.2)
            if grab() != picture:
                sys.exit("show_start: the rows of the first photo (%s) showed, but not the whole photo" % mode)
            stop(proc, mode)
            return seen, noted(mode, t0)
        if proc.poll() is not None:
            sys.exit("show_start: the player (%s) ended with %d before its photo showed" % (mode, proc.returncode))
    stop(proc, mode)
    sys.exit("show_start: the first photo (%s) did not show within 20 s" % mode)

def first_photo_wayland(picture):
    """Seconds to the player's note of its first present, checked on the screen."""
    t0, proc = start("wayland")
    end = t0 + 20
    while time.monotonic() < end:
        seen = noted("wayland", t0)
        if seen is not None:
            wait_for(lambda d: d == picture, 10, "the first photo (wayland) on the screen after the player's note",
                     grab_wayland)
            stop(proc, "wayland")
            return seen
        if proc.poll() is not None:
            sys.exit("show_start: the player (wayland) ended with %d before its photo showed: %s"
                     % (proc.returncode, proc.stderr.read().decode(errors="replace")))
        time.sleep(0.005)
    stop(proc, "wayland")
    sys.exit("show_start: the player (wayland) noted no first photo within 20 s")

# --- the idle service ----------------------------------------------------------
build = os.environ["LF_BUILD"]
idle_desktops = {}
idle_starts = {m: [] for m in IDLE_MODES}
key_times = []
if any(m in IDLE_MODES for m in modes.split()):
    sys.path.insert(0, os.environ["LF_BENCH"])
    import desktops

def idle_setup(mode):
    desktop = desktops.make(mode[len("idle-"):], build, size)
    # The service finds the player beside itself; the show's settings in
    # the desktop's own folder, which its user can read.
    bin_dir = os.environ["LF_BIN"]
    saver, _, album_copy, _ = desktop.give(bin_dir + "/lumenfold-saver", bin_dir + "/lumenfold", album,
                                           os.environ["TMPDIR"] + "/Lumenfold ScreenSaver.INI")
    idle_desktops[mode] = (desktop, saver, album_copy)

def first_photo_idle(mode):
    """Seconds from the idle time's end to the player's note of its first present."""
    desktop, saver, album_copy = idle_desktops[mode]
    start_log, saver_log = desktop.dir + "/start", desktop.dir + "/saver.log"
    for f in (start_log, saver_log):
        if os.path.exists(f):
            os.remove(f)
    desktop.key()
    proc = desktop.spawn([saver, "--idle-time", str(IDLE_SECONDS), "--album", album_copy], saver_log,
                         {"LUMENFOLD_START_LOG": start_log, "XDG_CONFIG_HOME": desktop.dir})
    try:
        wait_for(lambda _: "idle source" in open(saver_log).read(), 20, "the service's start (%s)" % mode,
                 lambda: None)
        t0 = time.monotonic()
        desktop.key()
        key_times.append(time.monotonic() - t0)
        def shown(_):
            try:
                fields = dict(line.split() for line in open(start_log) if len(line.split()) == 2)
            except FileNotFoundError:
                return False
            return "shown" in fields and fields
        end = time.monotonic() + 20
        while time.monotonic() < end:
            fields = shown(None)
            if fields:
                # Where the time goes: to the player's start (the desktop's
                # notice and the service), and from there to its photo.
                idle_starts[mode].append(((int(fields["main"]) - int(t0 * 1000)) % 2**32) / 1000 - IDLE_SECONDS)
                return ((int(fields["shown"]) - int(t0 * 1000)) % 2**32) / 1000 - IDLE_SECONDS
            if proc.poll() is not None:
                break
            time.sleep(0.005)
        sys.exit("show_start: no first photo from the idle service (%s):\n%s" % (mode, open(saver_log).read()))
    finally:
        os.killpg(proc.pid, signal.SIGTERM)
        proc.wait(10)

# --- the decode alone ----------------------------------------------------------
tj = ctypes.CDLL("libturbojpeg.so.0")
tj.tjInitDecompress.restype = ctypes.c_void_p
tj.tjDecompressHeader3.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_ulong] + [ctypes.POINTER(ctypes.c_int)] * 4
tj.tjDecompress2.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_ulong, ctypes.c_void_p,
                             ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int]
tj.tjDestroy.argtypes = [ctypes.c_void_p]
jpeg = open(photo, "rb").read()

def decode_alone():
    t0 = time.monotonic()
    handle = tj.tjInitDecompress()
    w, h, sub, cs = (ctypes.c_int() for _ in range(4))
    if tj.tjDecompressHeader3(handle, jpeg, len(jpeg), w, h, sub, cs) != 0:
        sys.exit("show_start: libturbojpeg cannot read " + photo)
    pixels = ctypes.create_string_buffer(w.value * h.value * 4)
    TJPF_BGRX = 3
    if tj.tjDecompress2(handle, jpeg, len(jpeg), pixels, w.value, 0, h.value, TJPF_BGRX, 0) != 0:
        sys.exit("show_start: libturbojpeg cannot decode " + photo)
    tj.tjDestroy(handle)
    return time.monotonic() - t0, (w.value, h.value)

def fit_process():
    t0 = time.monotonic()
    subprocess.run([frames, "fit", photo, "--size", size, "--out", os.environ["TMPDIR"] + "/fit.png"], check=True)
    return time.monotonic() - t0

modes = modes.split()
for m in modes:
    if m not in ARGS and m not in IDLE_MODES:
        sys.exit("show_start: unknown mode " + m)
try:
    for m in modes:
        if m in IDLE_MODES:
            idle_setup(m)
    pictures = {m: settled(m) for m in modes if m not in IDLE_MODES}
except BaseException:
    for desktop, _, _ in idle_desktops.values():
        desktop.stop()
    raise
results = {m: [] for m in modes}  # seconds to the photo on the screen
notes = {m: [] for m in modes}  # seconds to the player's note of it
decodes, fits = [], []
_, dims = decode_alone()
# Interleaved, so that the machine's load falls on every figure alike.
try:
    for _ in range(runs):
        decodes.append(decode_alone()[0])
        fits.append(fit_process())
        for m in modes:
            if m == "wayland":
                notes[m].append(first_photo_wayland(pictures[m]))
            elif m in IDLE_MODES:
                notes[m].append(first_photo_idle(m))
            else:
                seen, note = first_photo(m, pictures[m])
                results[m].append(seen)
                notes[m].append(note)
finally:
    for desktop, _, _ in idle_desktops.values():
        desktop.stop()

ms = lambda s: "%.0f ms" % (s * 1000)
spread = lambda v: "median %s (min %s, max %s)" % (ms(statistics.median(v)), ms(min(v)), ms(max(v)))
decode = statistics.median(decodes)
print("photo %s: %dx%d, %d KiB; screen %s; %d runs; a poll of the screen takes %s on average"
      % (os.path.basename(photo), dims[0], dims[1], len(jpeg) // 1024, size, runs, ms(statistics.mean(poll_times))))
print("load average (1 min) at the end: %.1f on %d cores" % (os.getloadavg()[0], os.cpu_count()))
print("decode alone (libturbojpeg, full size): median %s" % ms(decode))
print("lumenfold-frames fit (process, decode, fit, PNG write): median %s" % ms(statistics.median(fits)))
for m in modes:
    if m == "wayland" or m in IDLE_MODES:
        continue
    med = statistics.median(results[m])
    over = med - decode
    print("%-7s start to first photo: %s; over the decode alone: %s, target at most 300 ms: %s"
          % ("/s" if m == "s" else "--root", spread(results[m]), ms(over), "met" if over <= 0.3 else "NOT met"))
missed = False
if "wayland" in modes or any(m in IDLE_MODES for m in modes):
    if None in notes["s"]:
        sys.exit("show_start: the player (s) noted no first present")
    x11 = statistics.median(notes["s"])
    print("/s on X11, start to the player's note of its first photo: %s (on the screen: median %s)"
          % (spread(notes["s"]), ms(statistics.median(results["s"]))))
if "wayland" in modes:
    native = statistics.median(notes["wayland"])
    print("/s native Wayland, start to the player's note of its first photo: %s" % spread(notes["wayland"]))
    print("native Wayland against X11: %+.0f ms, target at most +100 ms: %s"
          % ((native - x11) * 1000, "met" if native - x11 <= 0.1 else "NOT met"))
    missed |= native - x11 > 0.1
if key_times:
    print("the idle service, %d s idle: a key's own program takes median %s" % (IDLE_SECONDS, ms(statistics.median(key_times))))
for m in modes:
    if m in IDLE_MODES:
        idle = statistics.median(notes[m])
        print("%-11s idle to the player's note of its first photo: %s; against /s on X11: %+.0f ms, "
              "target at most +150 ms: %s" % (m, spread(notes[m]), (idle - x11) * 1000,
                                              "met" if idle - x11 <= 0.15 else "NOT met"))
        print("%-11s   of which idle to the player's start (the desktop's notice, the service): median %s"
              % ("", ms(statistics.median(idle_starts[m]))))
        missed |= idle - x11 > 0.15
sys.exit(1 if missed else 0)
EOF
