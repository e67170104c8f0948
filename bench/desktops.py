# SPDX-License-Identifier: GPL-3.0-or-later
"""Private headless desktops for the idle service's benchmarks, as its
end-to-end tests start them (tests/saver/Desktops.h): an X server (Xvfb),
sway (as the unprivileged user scripts/setup.sh makes, when run as root),
Mutter and KWin, each on a session bus of its own, with a way to press a
key on its seat and to run a client of it.

    desktop = desktops.make("mutter", build, "1920x1080")
    proc = desktop.spawn([...], log_path, {"VAR": "value"})
    desktop.key()
    desktop.stop()
"""
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time

SWAY_USER = "lumenfold-test"
CLEARED = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP",
           "SWAYSOCK", "XSCREENSAVER_WINDOW")


def wait_until(predicate, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return
        time.sleep(0.02)
    raise SystemExit("desktops: timed out waiting for " + what)


class Desktop:
    name = ""

    def __init__(self, build, size):
        self.build = build
        self.width, self.height = map(int, size.split("x"))
        # Outside any folder of root's alone, so that another user can reach it.
        self.dir = tempfile.mkdtemp(prefix="lumenfold-bench-%s." % self.name, dir="/tmp")
        os.chmod(self.dir, 0o700)
        self.as_user = []
        self.client_env = {}
        self.procs = []

    def env(self, extra=None):
        env = {k: v for k, v in os.environ.items() if k not in CLEARED}
        env.update(HOME=self.dir, XDG_RUNTIME_DIR=self.dir, TMPDIR=self.dir, SDL_AUDIODRIVER="dummy")
        env.update(self.client_env)
        env.update(extra or {})
        return env

    def spawn(self, argv, log, extra=None):
        out = open(log, "w")
        proc = subprocess.Popen(self.as_user + argv, env=self.env(extra), stdout=out, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        self.procs.append(proc)
        return proc

    def give(self, *paths):
        """Copies Paths into the desktop's folder for its user; their new paths."""
        copies = []
        for path in paths:
            copy = os.path.join(self.dir, os.path.basename(path))
            shutil.copy2(path, copy)
            copies.append(copy)
        self.chown()
        return copies

    def chown(self):
        pass

    def start_bus(self):
        socket = os.path.join(self.dir, "bus")
        self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket],
                   os.path.join(self.dir, "dbus.log"))
        wait_until(lambda: os.path.exists(socket), 10, "dbus-daemon")
        self.client_env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + socket

    def run(self, argv):
        subprocess.run(self.as_user + argv, env=self.env(), check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=10)

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class Xvfb(Desktop):
    name = "x11"

    def __init__(self, build, size):
        super().__init__(build, size)
        self.start_bus()
        read, write = os.pipe()
        self.procs.append(subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", size + "x24",
                                            "-nolisten", "tcp", "-noreset"], pass_fds=[write],
                                           stderr=subprocess.DEVNULL, start_new_session=True))
        os.close(write)
        with os.fdopen(read) as f:
            self.client_env["DISPLAY"] = ":" + f.readline().strip()

    def key(self):
        self.run(["xdotool", "key", "a"])


class Sway(Desktop):
    name = "sway"

    def __init__(self, build, size):
        super().__init__(build, size)
        if os.geteuid() == 0:
            user = pwd.getpwnam(SWAY_USER)
            self.uid, self.gid = user.pw_uid, user.pw_gid
            self.as_user = ["setpriv", "--reuid=%d" % self.uid, "--regid=%d" % self.gid, "--clear-groups"]
        with open(os.path.join(self.dir, "config"), "w") as config:
            config.write("xwayland disable\noutput HEADLESS-1 mode %s position 0 0\n" % size)
        self.chown()
        self.start_bus()
        self.spawn(["sway", "-c", os.path.join(self.dir, "config")], os.path.join(self.dir, "sway.log"),
                   {"WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"})
        wait_until(lambda: os.path.exists(os.path.join(self.dir, "wayland-1")), 15, "sway")
        self.client_env.update(WAYLAND_DISPLAY="wayland-1", XDG_CURRENT_DESKTOP="sway")
        # A keyboard on the seat for the whole run, as on a desk.
        self.spawn(["wtype", "-s", "86400000"], os.path.join(self.dir, "keyboard.log"))
        time.sleep(0.2)

    def chown(self):
        if self.as_user:
            for root, dirs, files in os.walk(self.dir):
                for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                    os.lchown(name, self.uid, self.gid)

    def key(self):
        self.run(["wtype", "a"])


class Mutter(Desktop):
    name = "mutter"

    def __init__(self, build, size):
        super().__init__(build, size)
        self.start_bus()
        self.spawn(["mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor", size,
                    "--wayland-display", "wayland-lf"], os.path.join(self.dir, "mutter.log"))
        wait_until(lambda: os.path.exists(os.path.join(self.dir, "wayland-lf")), 20, "mutter")
        self.client_env.update(WAYLAND_DISPLAY="wayland-lf", XDG_CURRENT_DESKTOP="GNOME")
        self.double = os.path.join(build, "tests/saver/lumenfold-session-double")
        # Its idle monitor registered, and a remote desktop key answered.
        wait_until(lambda: subprocess.run([self.double, "mutter-key", "42"], env=self.env(),
                                          stdout=subprocess.DEVNULL).returncode == 0, 20, "mutter's D-Bus")

    def key(self):
        self.run([self.double, "mutter-key", "30"])


class KWin(Desktop):
    name = "kwin"

    def __init__(self, build, size):
        super().__init__(build, size)
        self.start_bus()
        # The packaged binary carries a file capability a sandbox may refuse to run.
        copy = os.path.join(self.dir, "kwin_wayland")
        shutil.copy("/usr/bin/kwin_wayland", copy)
        self.spawn([copy, "--virtual", "--width", str(self.width), "--height", str(self.height), "--socket",
                    "wayland-lf"], os.path.join(self.dir, "kwin.log"),
                   {"KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1", "XDG_CONFIG_HOME": os.path.join(self.dir, "config")})
        wait_until(lambda: os.path.exists(os.path.join(self.dir, "wayland-lf")), 20, "kwin_wayland")
        self.client_env.update(WAYLAND_DISPLAY="wayland-lf", XDG_CURRENT_DESKTOP="KDE")
        self.key_program = os.path.join(build, "tests/saver/lumenfold-kwin-key")
        wait_until(lambda: subprocess.run([self.key_program, "42"], env=self.env(), stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL).returncode == 0, 20, "kwin's fake input")

    def key(self):
        self.run([self.key_program, "30"])


KINDS = {"x11": Xvfb, "sway": Sway, "mutter": Mutter, "kwin": KWin}


def make(name, build, size):
    return KINDS[name](build, size)
