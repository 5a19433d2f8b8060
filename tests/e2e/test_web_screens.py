"""Every screen of the browser build, walked in headless Chromium with the page's own touches, mouse
clicks and keys (raw DevTools events): the menu with its settings panel and tutorial picture, the song
list with each category, a challenge run's first seconds with pause and resume, a one-bar practice
run to its result, free play's two keyboards with a key held by a finger, the score library's list,
and the drum kit. Each screen must open (its scene and named widgets), draw (frames advance and the
canvas shows a picture, not one flat colour) and leave no error in the browser's console."""

import os
import time

import e2e_common as e2e
import web_page
from web_page import WebPage

ESCAPE = ("Escape", "Escape", 27)
SPACE = (" ", "Space", 32)


def named(tree, name):
    return [n for n in e2e.walk(tree["nodes"]) if n.get("name") == name]


def with_picture(tree, picture):
    return [n for n in e2e.walk(tree["nodes"]) if n.get("picture") == picture]


def colours(rows):
    """The distinct colours on a grid of every 16th pixel of every 8th row."""
    return {bytes(row[x:x + 3]) for row in rows[::8] for x in range(0, len(row), 64)}


def box_difference(rows_a, rows_b, box):
    """Mean difference of the colour values of two canvases inside a canvas box (origin bottom-left)."""
    x0, y0, x1, y1 = (int(v) for v in box)
    total = count = 0
    for y in range(720 - y1, 720 - y0):
        a, b = rows_a[y], rows_b[y]
        for x in range(x0 * 4, x1 * 4, 4):
            total += abs(a[x] - b[x]) + abs(a[x + 1] - b[x + 1]) + abs(a[x + 2] - b[x + 2])
            count += 3
    return total / max(count, 1)


class WebScreensTest(WebPage):
    def setUp(self):
        self.console = []

    def tearDown(self):
        with open(os.path.join(web_page.WORK, "screens-console.txt"), "a") as out:
            for entry in self.console:
                out.write("%s %s %s\n" % (self.id(), entry["level"], entry["message"]))

    # --- what every screen must show --------------------------------------------------------

    def assert_no_console_errors(self):
        entries = self.browser.get_log("browser")
        self.console += entries
        errors = [e["message"] for e in entries if e["level"] == "SEVERE"]
        self.assertEqual(errors, [], "errors in the browser's console")

    def assert_screen(self, scene, names=(), pictures=(), shot=None, seconds=10):
        """Waits for `scene` with every widget named in `names` and every picture in `pictures`;
        checks that frames go on being drawn and that the canvas is a picture; keeps the canvas as
        WORK/web_SHOT.png. Returns the tree and the canvas rows."""
        def ready():
            tree = self.tree()
            if tree["scene"] != scene:
                return None
            if any(not named(tree, n) for n in names) or any(not with_picture(tree, p) for p in pictures):
                return None
            return tree
        tree = self.wait_for(ready, seconds)
        if not tree:
            tree = self.tree()
            self.fail("%s with %s %s did not open (the scene is %s, named: %s)" % (
                scene, list(names), list(pictures), tree["scene"],
                sorted({n["name"] for n in e2e.walk(tree["nodes"]) if n.get("name")})))
        drawn = self.frames()
        self.assertTrue(self.wait_for(lambda: self.frames() >= drawn + 3, 5), "%s draws no frames" % scene)
        rows = self.canvas_rows()
        self.assertGreater(len(colours(rows)), 40, "%s: the canvas is (almost) one colour" % scene)
        if shot:
            web_page.write_png(os.path.join(web_page.WORK, "web_%s.png" % shot), rows)
        self.assert_no_console_errors()
        return tree, rows

    # --- input as a player gives it ---------------------------------------------------------

    def click_node(self, node):
        x0, y0, x1, y1 = node["box"]
        self.click((x0 + x1) / 2, (y0 + y1) / 2)

    def press(self, key):
        self.key(*key)

    def centre(self, node):
        x0, y0, x1, y1 = node["box"]
        return (x0 + x1) / 2, (y0 + y1) / 2

    def open_menu(self):
        self.open_page()
        self.assert_no_console_errors()
        # A key once the splash's pictures are in goes on to the menu.
        self.wait_for(lambda: self.tree()["scene"] != "LoadingScene" or self.press(SPACE), 30)
        return self.assert_screen("MainScene", names=["settings_button"],
                                  pictures=["back_ground.png", "chaungguanmodel.png", "tanzoumodel.png",
                                            "jianpumodel.png", "studymodel.png", "jiaocheng.png"])

    def tap_first_song(self, button):
        """From a fresh page: the challenge button, then the first song's `button` ("1212" starts
        it, "practice" opens its sheet)."""
        menu, _ = self.open_menu()
        self.tap_node(with_picture(menu, "chaungguanmodel.png")[0])
        songs, _ = self.assert_screen("SelectScene", names=[button])
        self.tap_node([n for n in named(songs, button) if n.get("tag") == 0][0])

    # --- the screens ------------------------------------------------------------------------

    def test_menu_settings_panel_and_tutorial(self):
        menu, menu_rows = self.open_menu()

        self.click_node(named(menu, "settings_button")[0])
        panel, panel_rows = self.assert_screen(
            "MainScene", names=["settings_panel", "settings_close", "dampers_switch", "volume_slider",
                                "volume_value", "input_offset_value", "input_offset_reset"], shot="settings")
        self.assertGreater(box_difference(menu_rows, panel_rows, named(panel, "settings_panel")[0]["box"]), 10)
        # The dampers switch answers a tap, the volume slider a click on its left end.
        switch = lambda: named(self.tree(), "dampers_switch")[0]["picture"]
        before = switch()
        self.tap_node(named(panel, "dampers_switch")[0])
        self.assertTrue(self.wait_for(lambda: switch() != before, 5), "the dampers switch did not change")
        volume = lambda: named(self.tree(), "volume_value")[0]["text"]
        before = volume()
        x0, y0, x1, y1 = named(panel, "volume_slider")[0]["box"]
        self.click(x0 + (x1 - x0) * 0.2, (y0 + y1) / 2)
        self.assertTrue(self.wait_for(lambda: volume() != before, 5), "the volume stayed at %s" % before)
        self.tap_node(named(panel, "settings_close")[0])
        self.assertTrue(self.wait_for(lambda: not named(self.tree(), "settings_panel"), 5))

        tutorial_button = with_picture(self.tree(), "jiaocheng.png")[0]
        self.tap_node(tutorial_button)
        tutorial, rows = self.assert_screen("MainScene", pictures=["jiaocheng1.png"], shot="tutorial")
        self.assertGreater(box_difference(menu_rows, rows, [0, 0, 1280, 720]), 10)
        # Escape is the tutorial picture's back button.
        self.press(ESCAPE)
        self.assertTrue(self.wait_for(lambda: not with_picture(self.tree(), "jiaocheng1.png"), 5))
        self.assert_screen("MainScene", names=["settings_button"], shot="menu")

    def test_song_list_with_each_category(self):
        menu, _ = self.open_menu()
        self.tap_node(with_picture(menu, "chaungguanmodel.png")[0])
        tree, rows = self.assert_screen("SelectScene", names=["chosenCategory", "1212", "practice"],
                                        shot="song_list")
        songs = lambda tree: [n["text"] for n in e2e.walk(tree["nodes"]) if n.get("tag") == 11111]
        seen = [songs(tree)]
        categories = ["fenleibtn%d.png" % i for i in range(1, 7)]
        for number, picture in enumerate(categories[1:] + categories[:1], start=2):
            button = with_picture(self.tree(), picture)[0]
            # Half the categories by touch, half by the mouse.
            (self.tap_node if number % 2 else self.click_node)(button)
            on_button = lambda: abs(self.centre(named(self.tree(), "chosenCategory")[0])[1]
                                    - self.centre(button)[1]) < 5
            self.assertTrue(self.wait_for(on_button, 5), "the marker did not move to %s" % picture)
            tree, new_rows = self.assert_screen("SelectScene", names=["chosenCategory"])
            if picture == "fenleibtn6.png":
                # The player's own list starts empty, with a line on how to fill it.
                self.assertEqual(songs(tree), [])
                self.assertTrue(named(tree, "importNotice")[0]["text"])
            else:
                self.assertTrue(songs(tree), "no songs in %s" % picture)
                seen.append(songs(tree))
            self.assertGreater(box_difference(rows, new_rows, [420, 70, 1170, 550]), 0.5,
                               "the list did not redraw for %s" % picture)
            rows = new_rows
        # Five lists of songs of their own, and back on the first one.
        self.assertEqual(len({tuple(s) for s in seen[:-1]}), 5)
        self.assertEqual(seen[-1], seen[0])
        self.press(ESCAPE)
        self.assert_screen("MainScene", names=["settings_button"])

    def test_challenge_run_pauses_and_resumes(self):
        self.tap_first_song("1212")
        run, _ = self.assert_screen("GameScene", names=["pauseButton", "songName", "progress", "score"],
                                    shot="play")
        self.assertEqual(named(run, "songName")[0]["text"], "奇异恩典")

        # A run changes its tree every frame (the count-in, the falling notes): a paused one does not,
        # but for the engine's own clock.
        def dump():
            tree = self.tree()
            del tree["time"]
            return tree
        first = dump()
        self.assertTrue(self.wait_for(lambda: dump() != first, 5), "the run does not go on")
        self.tap_node(named(self.tree(), "pauseButton")[0])
        paused, _ = self.assert_screen("GameScene", names=["pauseOverlay", "resumeButton", "restartButton",
                                                           "listButton"], shot="pause")
        still = dump()
        drawn = self.frames()
        self.wait_for(lambda: self.frames() > drawn + 20, 5)
        self.assertEqual(dump(), still, "the paused run moved on")
        self.press(ESCAPE)  # resumes
        self.assertTrue(self.wait_for(lambda: not named(self.tree(), "pauseOverlay"), 5))
        self.assertTrue(self.wait_for(lambda: dump() != still, 5), "the resumed run stands still")
        self.assert_screen("GameScene", names=["pauseButton"])

        # The pause overlay's list button ends the run.
        self.tap_node(named(self.tree(), "pauseButton")[0])
        self.assert_screen("GameScene", names=["listButton"])
        self.click_node(named(self.tree(), "listButton")[0])
        self.assert_screen("SelectScene", names=["1212"])

    def test_one_bar_practice_run_reaches_its_result(self):
        self.tap_first_song("practice")
        sheet, _ = self.assert_screen("SelectScene", names=["practice-sheet", "practice-to", "practice-start"],
                                      shot="practice_sheet")
        # The end bar's slider at its left end: bar 1 only.
        x0, y0, x1, y1 = named(sheet, "practice-to")[0]["box"]
        self.tap(x0 + 2, (y0 + y1) / 2)
        texts = lambda: [n.get("text") for n in e2e.walk(named(self.tree(), "practice-sheet")) if n.get("text")]
        self.assertTrue(self.wait_for(lambda: texts().count("第 1 小节") == 2, 5), texts())
        self.tap_node(named(self.tree(), "practice-start")[0])
        self.assert_screen("GameScene", names=["pauseButton"])
        self.assert_screen("TiShi", seconds=40, shot="result")

    def test_free_play_keyboards_answer_a_finger(self):
        menu, _ = self.open_menu()
        self.tap_node(with_picture(menu, "tanzoumodel.png")[0])
        tree, rows = self.assert_screen("Tanzoumoshi", names=["c1", "c4", "c8"], shot="free_play")
        # Two keyboards of 85 keys each, one over the other.
        for key in ["c1", "c4", "c8", "c4m"]:
            self.assertEqual(len(named(tree, key)), 2, key)
        lower = min(named(tree, "c4"), key=lambda n: n["box"][1])
        if lower["box"][0] < 0 or lower["box"][2] > 1280:
            lower = min(named(tree, "c1"), key=lambda n: n["box"][1])
        box = lower["box"]
        on_screen = [max(box[0], 0), max(box[1], 0), min(box[2], 1280), min(box[3], 720)]
        # A finger held on a key draws it pressed; lifted, the key is drawn as before.
        x, y = (on_screen[0] + on_screen[2]) / 2, on_screen[1] + 20
        self.fingers_down((x, y))
        drawn = self.frames()
        self.wait_for(lambda: self.frames() > drawn + 3, 5)
        held = self.canvas_rows()
        self.fingers_up()
        drawn = self.frames()
        self.wait_for(lambda: self.frames() > drawn + 3, 5)
        released = self.canvas_rows()
        self.assertGreater(box_difference(rows, held, on_screen), 5, "the key did not go down")
        self.assertLess(box_difference(rows, released, on_screen), 1, "the key did not come back up")
        self.assert_no_console_errors()
        self.press(ESCAPE)
        self.assert_screen("MainScene", names=["settings_button"])

    def test_score_library_list(self):
        menu, _ = self.open_menu()
        self.tap_node(with_picture(menu, "jianpumodel.png")[0])
        # The menu turns its spinner while the index is asked for, and opens the list two seconds on.
        self.assert_screen("MainScene", pictures=["xuanzhuan1.png"])
        # Its rows come from the score site served beside the page.
        self.assert_screen("SelectPuzi", pictures=["bg1.png", "back.png", "cell.png"], shot="score_list")
        self.press(ESCAPE)
        self.assert_screen("MainScene", names=["settings_button"])

    def test_drum_kit_plays_a_touched_pad(self):
        menu, _ = self.open_menu()
        self.tap_node(with_picture(menu, "studymodel.png")[0])
        pads = ["kick1.png", "snare.png", "tom1.png", "tom2.png", "tom3.png", "floorr.png", "crash1.png",
                "ride.png"]
        tree, _ = self.assert_screen("Jiazigu", pictures=pads, shot="drum_kit")
        self.assertEqual(self.wait_for(lambda: self.audio_state() == "running", 5), True)
        self.browser.execute_script("Module._piano_web_audio_peak()")
        self.tap_node(with_picture(tree, "snare.png")[0])
        heard = self.wait_for(lambda: self.browser.execute_script("return Module._piano_web_audio_peak()") > 0.05, 5)
        self.assertTrue(heard, "the snare was not heard")
        self.assert_no_console_errors()
        self.click_node(with_picture(tree, "back2.png")[0])
        self.assert_screen("MainScene", names=["settings_button"])


if __name__ == "__main__":
    web_page.main()
