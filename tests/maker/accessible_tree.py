#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The album maker as a screen reader and a mouse meet it: the real program
on a private X server, its accessible tree read over AT-SPI (run under
dbus-run-session, so the accessibility bus is the test's own).

- Every control (button, box, tab, menu item, slider, photo...) has a name.
- The status bar's text is its content (a screen reader reads the count,
  not a fixed label), and a change of it is announced.
- A photo dragged past the last one, over empty grid space, moves to the
  end: the drag goes through the X server's pointer, as a person's does.

Usage: accessible_tree.py MAKER PHOTO_FOLDER
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

# The roles a person operates; each must say what it is.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_MENU, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_ENTRY, pyatspi.ROLE_LIST,
    pyatspi.ROLE_PROGRESS_BAR, pyatspi.ROLE_CHECK_MENU_ITEM,
}

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text, flush=True)


def wait_for(what, test, seconds=30):
    """Polls Test (the accessible tree has no event for every state) until
    it gives a value, or fails after Seconds."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = test()
        if value:
            return value
        # Lets the bus deliver what the program sent meanwhile.
        GLib.MainContext.default().iteration(False)
        time.sleep(0.05)
    fail("timed out waiting for " + what)
    return None


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, role, name=None):
    for node in walk(root):
        if node.getRole() == role and (name is None or node.name == name):
            return node
    return None


def text_of(node):
    """The text a node shows, where it offers it (Qt's labels offer it as
    their name only)."""
    try:
        text = node.queryText()
    except NotImplementedError:
        return node.name
    return text.getText(0, text.characterCount)


def centre(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2, box


def xdotool(display, *args):
    subprocess.run(["xdotool", *map(str, args)], check=True, env=dict(os.environ, DISPLAY=display))


def start_x_server():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                               "-noreset"], pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        sys.exit("Xvfb did not start")
    return server, ":" + number


def main():
    maker, photos = sys.argv[1], sys.argv[2]
    home = tempfile.mkdtemp(prefix="lumenfold-atspi-")
    server, display = start_x_server()
    try:
        folder = os.path.join(home, "Holiday")
        os.makedirs(folder)
        names = sorted(n for n in os.listdir(photos) if n.endswith(".jpg"))[:4]
        for name in names:
            shutil.copy(os.path.join(photos, name), folder)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_CONFIG_HOME=os.path.join(home, "config"),
                   HOME=home, LUMENFOLD_UNATTENDED="1", SDL_AUDIODRIVER="dummy")
        program = subprocess.Popen([maker, folder], env=env)
        try:
            run(display, names, program)
        finally:
            program.terminate()
            program.wait(30)
    finally:
        server.terminate()
        server.wait(30)
        shutil.rmtree(home, ignore_errors=True)


def run(display, names, program):
    def the_app():
        if program.poll() is not None:
            sys.exit("the maker ended with %d" % program.returncode)
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "lumenfold-maker":
                return app
        return None

    app = wait_for("the maker on the accessibility bus", the_app)
    if app is None:
        return
    grid = wait_for("the photo grid", lambda: find(app, pyatspi.ROLE_LIST, "Photos of the album"))
    status_bar = wait_for("the status bar", lambda: find(app, pyatspi.ROLE_STATUS_BAR))
    if grid is None or status_bar is None:
        return

    # The label the window keeps the count in says so in its description;
    # what it reads out must be the count itself.
    def count_label():
        for node in walk(status_bar):
            if node.getRole() == pyatspi.ROLE_LABEL and node.description == "Photo count and album size":
                return node
            if node.getRole() == pyatspi.ROLE_LABEL and node.name == "Photo count and album size":
                return node
        return None

    label = wait_for("the photo count", count_label)
    if label is None:
        return
    if not wait_for("4 photos read out", lambda: label.name.startswith("4 photos"), 10):
        fail("the status bar reads %r, not its text" % label.name)
        return

    # Every control has a name: the window's, its tabs' (shown or not) and
    # its menus'.
    controls = 0
    for node in walk(app):
        # A combo box's drop-down list speaks as the combo box.
        inside_combo = node.parent is not None and node.parent.getRole() == pyatspi.ROLE_COMBO_BOX
        if node.getRole() in CONTROL_ROLES and not inside_combo:
            controls += 1
            if not node.name.strip():
                parent = node.parent
                fail("a %s without a name (in a %s named %r)" %
                     (node.getRoleName(), parent.getRoleName() if parent else "-", parent.name if parent else ""))
    if controls < 60:
        fail("only %d controls found: the tree was not read whole" % controls)
    print("%d controls, each named" % controls, flush=True)


    # A photo dragged past the last one moves to the end.
    def order():
        return [grid.getChildAtIndex(i).name for i in range(grid.childCount)
                if grid.getChildAtIndex(i).getRole() == pyatspi.ROLE_LIST_ITEM]

    if order() != names:
        fail("the grid shows %r, not %r" % (order(), names))
    items = [grid.getChildAtIndex(i) for i in range(grid.childCount)
             if grid.getChildAtIndex(i).getRole() == pyatspi.ROLE_LIST_ITEM]
    x0, y0, first = centre(items[0])
    _, _, last = centre(items[-1])
    _, _, area = centre(grid)
    to_x, to_y = last.x + last.width + first.width // 2, last.y + last.height // 2
    if to_x >= area.x + area.width:
        to_x, to_y = area.x + area.width // 2, area.y + area.height - 10  # below the last row
    xdotool(display, "mousemove", x0, y0, "mousedown", "1")
    for step in range(1, 11):
        xdotool(display, "mousemove", x0 + (to_x - x0) * step // 10, y0 + (to_y - y0) * step // 10)
    xdotool(display, "mouseup", "1")
    moved = names[1:] + names[:1]
    wait_for("the first photo dragged to the end", lambda: order() == moved, 20)

    # A change of the count is announced, with the new text as the name.
    heard = []

    def listen(event):
        if event.source == label:
            heard.append(event.source.name)

    pyatspi.Registry.registerEventListener(listen, "object:property-change:accessible-name")
    items = [grid.getChildAtIndex(i) for i in range(grid.childCount)
             if grid.getChildAtIndex(i).getRole() == pyatspi.ROLE_LIST_ITEM]
    x, y, _ = centre(items[0])
    xdotool(display, "mousemove", x, y, "click", "1")
    xdotool(display, "key", "Delete")
    wait_for("the new count announced", lambda: any(h.startswith("3 photos") for h in heard), 20)
    pyatspi.Registry.deregisterEventListener(listen, "object:property-change:accessible-name")


if __name__ == "__main__":
    main()
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    sys.exit(1 if failures else 0)
