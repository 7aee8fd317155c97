"""A new user's first launch: the program itself, as installed, with a home of its own and not one
setting stored, on a desktop with one plain window and no browser. The Windows page shows All in
place of its default category; the window's card shows the window's picture, and so does the
record step's preview once the card is chosen. Both are read off the screen where the
accessibility tree says they are, as a person would see them.

    first_launch_test.py FIXTURES_DIR [unittest arguments]

The program is the one beside the fixtures' folder (bin/bastovin).
"""
# ctest: run alone

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import pyatspi

import reader

BIN = ""

CATEGORIES = {"All", "Browsers", "Video & Media", "Meetings & Calls", "Developer", "Productivity",
              "Design & Creative", "Other"}

# The plain window's colour, one the program's own look never paints in large areas.
COLOUR = (0xd0, 0x40, 0xd0)
# Per channel: room for scaling, smoothing and the picture's rounded corners.
TOLERANCE = 48
# A picture that shows the window covers much of its card or preview; a spinner covers none.
SHARE = 0.15


class FirstLaunch:
    """bin/bastovin started as a new user starts it: a fresh home, no settings file, accessibility
    on (as a screen reader turns it on)."""

    def __init__(self):
        self._folder = tempfile.mkdtemp(prefix="bastovin-first-launch.")
        self.home = os.path.join(self._folder, "home")
        os.makedirs(self.home)
        environment = dict(os.environ)
        environment.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        self.settings_file = os.path.join(environment["XDG_CONFIG_HOME"], "Bastovin", "settings.json")
        self._process = subprocess.Popen([os.path.join(BIN, "bastovin")], env=environment,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)

    def application(self):
        return reader.application_of(self._process.pid)

    def stored(self):
        """The settings the program has written, once it has ended."""
        if not os.path.exists(self.settings_file):
            return {}
        with open(self.settings_file) as stored:
            return json.load(stored)

    def quit(self):
        reader.end(self._process)

    def close(self):
        self.quit()
        shutil.rmtree(self._folder, ignore_errors=True)


def extents(node):
    box = reader.fresh(node).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def share_of_colour(box, colour=COLOUR):
    """The share of the screen's pixels inside box (x, y, width, height) within TOLERANCE of colour,
    read from the X screen itself."""
    x, y, width, height = box
    if width <= 0 or height <= 0:
        return 0.0
    grab = subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-video_size", f"{width}x{height}",
                           "-i", f"{os.environ['DISPLAY']}+{x},{y}", "-frames:v", "1",
                           "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          capture_output=True, timeout=reader.STEP_LIMIT)
    pixels = grab.stdout
    if grab.returncode != 0 or len(pixels) != width * height * 3:
        return 0.0
    near = 0
    for i in range(0, len(pixels), 3):
        if (abs(pixels[i] - colour[0]) <= TOLERANCE and abs(pixels[i + 1] - colour[1]) <= TOLERANCE
                and abs(pixels[i + 2] - colour[2]) <= TOLERANCE):
            near += 1
    return near / (width * height)


def window_box(title):
    """Where the window with that title is on screen, its frame's room included."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title, "getwindowgeometry", "--shell"],
                           capture_output=True, text=True, check=True, timeout=reader.STEP_LIMIT).stdout
    geometry = dict(line.split("=", 1) for line in found.split() if "=" in line)
    margin = 40
    return (int(geometry["X"]) - margin, int(geometry["Y"]) - margin,
            int(geometry["WIDTH"]) + 2 * margin, int(geometry["HEIGHT"]) + 2 * margin)


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def shows_colour(node, what):
    """Waits until the node's area on screen shows the window's colour."""
    shares = []

    def shown():
        shares.append(share_of_colour(extents(node)))
        return shares[-1] >= SHARE

    try:
        reader.wait_until(shown, reader.START_LIMIT, what)
    except reader.TimedOut as error:
        raise AssertionError(f"{error}; the colour covered at most {max(shares, default=0):.0%}") from None


class FirstLaunchTest(unittest.TestCase):
    def test_a_plain_window_shows_its_picture_on_its_card_and_in_the_record_steps_preview(self):
        # In the screen's corner, clear of the program's window: what is read off the screen
        # below is the program's picture of it, never the window itself.
        window = reader.FixtureWindow(os.path.join(BIN, "fixtures"), "First launch",
                                      ("--size", "300x200", "--pos", "0,0",
                                       "--color", "".join(f"{c:02x}" for c in COLOUR)))
        self.addCleanup(window.close)
        program = FirstLaunch()
        self.addCleanup(program.close)
        app = program.application()

        # No browser is open: the page shows All, and only the All chip says it is the chosen one.
        card = reader.find(app, name=window.title, role_name="push button", limit=reader.START_LIMIT)
        chips = [node for node in reader.find_all(app, role_name="check box") if node.name in CATEGORIES]
        self.assertIn("Browsers", [chip.name for chip in chips], "hidden chips are read too")
        checked = [chip.name for chip in chips if reader.states(chip).contains(pyatspi.STATE_CHECKED)]
        self.assertEqual(checked, ["All"], "the chips that report themselves chosen")

        self.assertFalse(overlap(extents(card), window_box(window.title)), "the card is clear of the window")
        shows_colour(card, "the card to show the window's picture")

        reader.press(card)
        preview = reader.find(app, name="Preview", limit=reader.START_LIMIT)
        self.assertFalse(overlap(extents(preview), window_box(window.title)), "the preview is clear of the window")
        shows_colour(preview, "the record step's preview to show the window")

        # Showing All in its place stored nothing: the default category is still the choice.
        program.quit()
        self.assertEqual(program.stored().get("windowCategory", "browsers"), "browsers")


if __name__ == "__main__":
    BIN = os.path.dirname(os.path.abspath(sys.argv.pop(1)))
    unittest.main()
