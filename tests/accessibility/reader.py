"""Bastovin as a screen reader meets it: the program's AT-SPI tree on the test desktop.

Each test starts its own copy of the program (the fixture build, with its line-by-line control
surface) with a home and settings of its own, and reads and presses its controls through the
test desktop's accessibility bus alone. Every wait is for
a condition or an event, with a generous limit for a loaded machine under the sanitizers.
"""

import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

import pyatspi  # noqa: E402

# Limits for one condition on a loaded machine; a healthy run meets each in well under a second.
START_LIMIT = 120.0
STEP_LIMIT = 60.0


class TimedOut(AssertionError):
    pass


def wait_until(condition, limit=STEP_LIMIT, what="the condition"):
    """Calls condition until it returns something true, which it returns; fails after limit."""
    deadline = time.monotonic() + limit
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimedOut(f"timed out waiting for {what}")
        time.sleep(0.05)


def fresh(node):
    """The node as the program has it now, not as an earlier read left it in the cache."""
    try:
        node.clearCache()
    except Exception:
        pass
    return node


def role(node):
    return fresh(node).getRoleName()


def states(node):
    return fresh(node).getState()


def children(node):
    node = fresh(node)
    out = []
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            child = None
        if child is not None:
            out.append(child)
    return out


def walk(node, depth=0, limit=40, showing_only=False):
    """The node and everything under it, depth first; with showing_only, nothing under a node
    that is not on screen."""
    yield node
    if depth >= limit:
        return
    if showing_only and depth > 0:
        try:
            if not node.getState().contains(pyatspi.STATE_SHOWING):
                return
        except Exception:
            return
    for child in children(node):
        yield from walk(child, depth + 1, limit, showing_only)


def find_all(root, name=None, role_name=None, showing_only=False, depth=40):
    found = []
    for node in walk(root, limit=depth, showing_only=showing_only):
        try:
            if name is not None and node.name != name:
                continue
            if role_name is not None and node.getRoleName() != role_name:
                continue
            if showing_only and not node.getState().contains(pyatspi.STATE_SHOWING):
                continue
        except Exception:
            continue
        found.append(node)
    return found


def find(root, name=None, role_name=None, showing_only=True, limit=STEP_LIMIT, depth=40):
    """The first node with that name and role, once the program has it."""
    what = f"{role_name or 'a node'} named {name!r}"
    return wait_until(lambda: (find_all(root, name, role_name, showing_only, depth) or [None])[0], limit, what)


def find_where(root, test, what, limit=STEP_LIMIT, depth=40):
    """The first node on screen for which test(node) holds, once the program has it."""
    def first():
        for node in walk(root, limit=depth, showing_only=True):
            try:
                if node.getState().contains(pyatspi.STATE_SHOWING) and test(node):
                    return node
            except Exception:
                continue
        return None

    return wait_until(first, limit, what)


def press(node, action_names=("Press", "press", "click", "Toggle", "toggle", "ShowMenu", "showMenu")):
    """Runs the node's press action, as a screen reader's user would."""
    node = fresh(node)
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    for wanted in action_names:
        if wanted in names:
            actions.doAction(names.index(wanted))
            return
    raise AssertionError(f"{node.name!r} ({node.getRoleName()}) has no press action, only {names}")


class Events:
    """AT-SPI events of some kinds, heard from the moment this is made. They are delivered while
    wait_for turns the main loop, and kept until then."""

    def __init__(self, *kinds):
        self._heard = []
        self._listener = Atspi.EventListener.new(self._hear)
        for kind in kinds:
            self._listener.register(kind)
        self._kinds = kinds

    def _hear(self, event):
        try:
            self._heard.append((event.type, event.source.get_name(), event.source.get_role_name(), event.detail1))
        except Exception:
            pass

    def wait_for(self, match, limit=STEP_LIMIT, what="the event"):
        """The first event heard that matches (type, source name, source role, detail1)."""
        context = GLib.MainContext.default()
        deadline = time.monotonic() + limit
        looked = 0
        while True:
            while context.iteration(False):
                pass
            for event in self._heard[looked:]:
                looked += 1
                if match(*event):
                    return event
            if time.monotonic() > deadline:
                others = [e for e in self._heard if e[2] != "label"][-60:]
                raise TimedOut(f"timed out waiting for {what}; heard {others}")
            time.sleep(0.02)

    def close(self):
        for kind in self._kinds:
            self._listener.deregister(kind)


def application_of(pid):
    """The node of the program with that process id in the accessibility tree, once it is there."""
    def found():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() == pid:
                    return app
            except Exception:
                continue
        return None

    return wait_until(found, START_LIMIT, "the program in the accessibility tree")


def end(process):
    """Asks the program to quit, as the desktop's session end does, and waits for it to have ended."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Program:
    """Bastovin with its control surface and a home of its own, with accessibility on. It runs on
    the test desktop's session bus, as a user's copy does, which is how it finds the
    accessibility bus: the tests that start it never run at the same time (one copy per session)."""

    def __init__(self, fixture_dir, settings=None):
        self._folder = tempfile.mkdtemp(prefix="bastovin-reader.")
        self.home = os.path.join(self._folder, "home")
        config = os.path.join(self.home, "config", "Bastovin")
        os.makedirs(config)
        self.save_folder = os.path.join(self.home, "Videos", "Bastovin")
        os.makedirs(self.save_folder)
        stored = {"notifyOnFinish": False, "floatingControls": False}
        stored.update(settings or {})
        with open(os.path.join(config, "settings.json"), "w") as out:
            json.dump(stored, out)

        environment = dict(os.environ)
        environment.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "BASTOVIN_NO_MOTION": "1",
        })
        self._process = subprocess.Popen([os.path.join(fixture_dir, "fixture_app")], env=environment,
                                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self._lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.wait_for_line(lambda line: line == "ready", START_LIMIT, "the program to start")

    def _read(self):
        for line in self._process.stdout:
            self._lines.put(line.rstrip("\n"))
        self._lines.put(None)

    def say(self, command):
        self._process.stdin.write(command + "\n")
        self._process.stdin.flush()

    def wait_for_line(self, match, limit=STEP_LIMIT, what="a line"):
        deadline = time.monotonic() + limit
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimedOut(f"timed out waiting for {what}")
            try:
                line = self._lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise AssertionError(f"the program ended while waiting for {what}")
            if match(line):
                return line

    def application(self):
        """The program's node in the accessibility tree, once it is there."""
        return application_of(self._process.pid)

    def close(self):
        end(self._process)
        shutil.rmtree(self._folder, ignore_errors=True)


class FixtureWindow:
    """A plain window of the fixtures, to be listed and recorded."""

    def __init__(self, fixture_dir, title, extra=()):
        self.title = title
        self._process = subprocess.Popen([os.path.join(fixture_dir, "fixture_window"), "--title", title,
                                          *extra], stdout=subprocess.DEVNULL)
        wait_until(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                                          capture_output=True).returncode == 0,
                   START_LIMIT, f"the window {title!r}")

    def close(self):
        self._process.terminate()
        self._process.wait()


def make_recording(path, seconds=4):
    """A short H.264 recording with sound, as the library lists them."""
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", f"testsrc=size=320x240:rate=30:duration={seconds}",
                    "-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}",
                    "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path],
                   check=True, timeout=START_LIMIT)
