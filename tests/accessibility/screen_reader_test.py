"""What a screen reader finds in Bastovin: the player's controls and its export choices, the record
step's option tabs, the category chips' names, windows that come up during a recording, and the
record step's controls as a recording starts and stops.

    screen_reader_test.py FIXTURE_DIR [unittest arguments]
"""

import os
import sys
import unittest

import pyatspi

import reader

FIXTURES = ""


def has(node, state):
    return reader.states(node).contains(state)


class ScreenReader(unittest.TestCase):
    def start(self, settings=None):
        program = reader.Program(FIXTURES, settings)
        self.addCleanup(program.close)
        return program

    def window(self, title, *extra):
        window = reader.FixtureWindow(FIXTURES, title, extra)
        self.addCleanup(window.close)
        return window

    def test_the_player_names_its_window_reads_its_time_and_reaches_the_export_choices(self):
        program = self.start()
        path = os.path.join(program.save_folder, "Take one.mp4")
        reader.make_recording(path, seconds=4)
        program.say("play " + path)
        program.wait_for_line(lambda line: line == "playing")
        app = program.application()

        sheet = reader.find(app, role_name="dialog", depth=1)
        self.assertEqual(sheet.name, "Take one", "the player's window is named after the recording")
        reader.find_where(sheet, lambda n: n.getRoleName() == "push button" and n.name in ("Play", "Pause"),
                          "the play button")
        for name in ("Position", "Volume"):
            reader.find(sheet, name=name, role_name="slider")

        # The time is read as it shows: position and length.
        time_label = reader.find_where(sheet, lambda n: n.getRoleName() == "label" and n.description == "Time",
                                       "the time label")
        reader.wait_until(lambda: reader.fresh(time_label).name.endswith(" / 00:04"), what="the time's value")
        self.assertRegex(time_label.name, r"^\d\d:\d\d / 00:04$")

        # The export choices are the button's menu, readable and pressable without opening it.
        button = reader.find(sheet, name="Export selection")
        self.assertIn(button.getRoleName(), ("push button", "push button menu"))
        menus = [child for child in reader.children(button) if child.getRoleName() in ("menu", "popup menu")]
        self.assertEqual(len(menus), 1, "the menu is the button's child")
        choices = [item.name for item in reader.children(menus[0]) if item.getRoleName() == "menu item"]
        self.assertIn("Trimmed MP4 \u2014 fast, cuts at keyframes", choices)
        self.assertIn("GIF \u2014 10 fps \u00b7 480 px (smallest)", choices)
        self.assertGreaterEqual(len(choices), 10)

        smallest = next(item for item in reader.children(menus[0]) if item.name.startswith("GIF \u2014 10 fps"))
        reader.press(smallest)
        saved = reader.find_where(sheet, lambda n: n.getRoleName() == "label" and n.name.startswith("Saved "),
                                  "the export to finish", reader.START_LIMIT)
        self.assertTrue(saved.name.endswith(".gif"), saved.name)

    def test_the_option_tabs_are_page_tabs_and_the_chosen_one_is_selected(self):
        target = self.window("Reader target", "--size", "400x300", "--pos", "40,40")
        program = self.start({"windowCategory": "all"})
        app = program.application()
        reader.press(reader.find(app, name=target.title, role_name="push button"))

        tabs = {name: reader.find(app, name=name) for name in ("Area", "Frame", "Capture", "Camera")}
        for name, tab in tabs.items():
            self.assertEqual(tab.getRoleName(), "page tab", name)
            self.assertEqual(reader.role(tab.parent), "page tab list", name)
        self.assertTrue(has(tabs["Area"], pyatspi.STATE_SELECTED))
        self.assertFalse(has(tabs["Frame"], pyatspi.STATE_SELECTED))

        # The choice moves with a press, and is announced.
        events = reader.Events("object:state-changed:selected", "object:state-changed:checked")
        self.addCleanup(events.close)
        reader.press(tabs["Frame"])
        events.wait_for(lambda kind, name, role, on: name == "Frame" and on == 1, what="Frame announced as chosen")
        reader.wait_until(lambda: has(tabs["Frame"], pyatspi.STATE_SELECTED) and not has(tabs["Area"], pyatspi.STATE_SELECTED),
                          what="Frame selected alone")

    def test_a_category_keeps_its_ampersand(self):
        self.window("Reader media", "--size", "300x200", "--pos", "40,40", "--class", "vlc,org.videolan.vlc")
        program = self.start({"windowCategory": "all"})
        app = program.application()
        # The section of that category has a heading of the same name, which may be on screen first.
        chip = reader.find_where(app, lambda n: n.name == "Video & Media" and n.getRoleName() != "label",
                                 "the category's chip")
        self.assertIn(chip.getRoleName(), ("check box", "toggle button", "push button"))

    def test_a_window_that_comes_up_during_a_recording_is_announced(self):
        target = self.window("Reader recording", "--size", "400x300", "--pos", "40,40")
        program = self.start({"windowCategory": "all", "floatingControls": True, "countdownEnabled": False})
        app = program.application()
        reader.press(reader.find(app, name=target.title, role_name="push button"))
        start = reader.find(app, name="Start Recording")

        # A screen reader learns of the quick-record bar from the event, not by reading the whole
        # program again.
        events = reader.Events("object:children-changed:add")
        self.addCleanup(events.close)
        reader.press(start)
        program.wait_for_line(lambda line: line == "state Recording", reader.START_LIMIT, "the recording")
        events.wait_for(lambda kind, name, role, index: role == "application", what="the new window announced")
        bar = reader.find(app, name="Quick Record", depth=1)
        elapsed = reader.find_where(bar, lambda n: n.getRoleName() == "label" and n.description == "Elapsed time",
                                    "the bar's time")
        self.assertRegex(elapsed.name, r"^\d\d:\d\d$", "read as the time it shows")
        reader.press(reader.find(bar, name="Stop recording", role_name="push button"))
        program.wait_for_line(lambda line: line.startswith("saved "), reader.START_LIMIT, "the recording to be saved")

    def test_the_record_steps_controls_are_announced_as_they_change(self):
        target = self.window("Reader stop", "--size", "400x300", "--pos", "40,40")
        program = self.start({"windowCategory": "all", "countdownEnabled": False})
        app = program.application()
        reader.press(reader.find(app, name=target.title, role_name="push button"))
        start = reader.find(app, name="Start Recording", role_name="push button")

        # The Stop button is announced as it comes on screen, not found later by reading again.
        events = reader.Events("object:state-changed:showing")
        self.addCleanup(events.close)
        reader.press(start)
        program.wait_for_line(lambda line: line == "state Recording", reader.START_LIMIT, "the recording")
        events.wait_for(lambda kind, name, role, on: name == "Stop" and role == "push button" and on == 1,
                        what="Stop announced as shown")
        stop = reader.find(app, name="Stop", role_name="push button")
        self.assertTrue(has(stop, pyatspi.STATE_SHOWING))

        # A stop after a while of recording: Start Recording comes back, announced, and Stop goes.
        program.wait_for_line(lambda line: line.startswith("elapsed "), reader.START_LIMIT, "a second recorded")
        reader.press(stop)
        program.wait_for_line(lambda line: line.startswith("saved "), reader.START_LIMIT, "the recording to be saved")
        events.wait_for(lambda kind, name, role, on: name == "Start Recording" and on == 1,
                        what="Start Recording announced as shown")
        events.wait_for(lambda kind, name, role, on: name == "Stop" and on == 0, what="Stop announced as gone")


if __name__ == "__main__":
    FIXTURES = sys.argv.pop(1)
    unittest.main()
