"""The real program, headless with a fixed step: the splash and then the menu, the tutorial
picture after a tap, a run that repeats byte for byte and matches the golden files in golden/,
and a background that stops the clock."""

import json
import os
import unittest

import e2e_common as e2e

STEP = "0.0166666667"

FLOW = """\
# splash at 1 s, menu at 12 s, then the tutorial button (525, 525)
at 1 tree splash.json
at 1 shot splash.png
at 12 tree menu.json
at 12 shot menu.png
at 12.5 tap 525 525
at 13 tree tutorial.json
at 13 shot tutorial.png
at 13 quit
"""


# What the flow's run is pinned by: its tree dumps, screenshots and audio log (the WAV file is
# left out for its size; two runs' WAV files are compared with each other below).
GOLDEN = ["splash.json", "splash.png", "menu.json", "menu.png", "tutorial.json", "tutorial.png", "audio.jsonl"]


def run_flow(name):
    folder = e2e.fresh_dir(name)
    e2e.write(os.path.join(folder, "flow.txt"), FLOW)
    rc, out, err = e2e.run(["--headless", "--fixed-dt", STEP, "--script", "flow.txt", "--assets", e2e.ARGS.assets,
                            "--writable", os.path.join(folder, "writable"), "--audio-log", "audio.jsonl",
                            "--audio-wav", "audio.wav", "--log", "debug.log"], cwd=folder)
    return folder, rc, err


class HeadlessRunTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.first, cls.rc1, cls.err1 = run_flow("headless_a")
        cls.second, cls.rc2, cls.err2 = run_flow("headless_b")

    def tree(self, name):
        return e2e.load_tree(os.path.join(self.first, name))

    def test_runs_end_cleanly(self):
        self.assertEqual(self.rc1, 0, self.err1)
        self.assertEqual(self.rc2, 0, self.err2)

    def test_splash_then_menu(self):
        splash = self.tree("splash.json")
        self.assertEqual(splash["scene"], "LoadingScene")
        self.assertAlmostEqual(splash["time"], 1.0, places=6)
        self.assertIn("splash.png", e2e.pictures(splash))
        self.assertIn("xuanzhuan1.png", e2e.pictures(splash))

        menu = self.tree("menu.json")
        self.assertEqual(menu["scene"], "MainScene")
        self.assertAlmostEqual(menu["time"], 12.0, places=6)
        buttons = [n for n in e2e.walk(menu["nodes"]) if n.get("picture") == "jiaocheng.png"]
        self.assertEqual(len(buttons), 1)
        x0, y0, x1, y1 = buttons[0]["box"]
        self.assertTrue(x0 < 525 < x1 and y0 < 525 < y1, buttons[0]["box"])
        self.assertNotIn("jiaocheng1.png", e2e.pictures(menu))

        for shot in ["splash.png", "menu.png", "tutorial.png"]:
            self.assertEqual(e2e.png_size(os.path.join(self.first, shot)), (1280, 720), shot)
        with open(os.path.join(self.first, "splash.png"), "rb") as a, \
                open(os.path.join(self.first, "menu.png"), "rb") as b:
            self.assertNotEqual(a.read(), b.read())

    def test_tap_opens_the_tutorial_picture(self):
        tutorial = self.tree("tutorial.json")
        self.assertEqual(tutorial["scene"], "MainScene")
        self.assertIn("jiaocheng1.png", e2e.pictures(tutorial))

    def test_a_run_repeats_byte_for_byte(self):
        files = ["splash.json", "splash.png", "menu.json", "menu.png", "tutorial.json", "tutorial.png",
                 "audio.jsonl", "audio.wav"]
        for name in files:
            with self.subTest(file=name):
                with open(os.path.join(self.first, name), "rb") as a, open(os.path.join(self.second, name), "rb") as b:
                    first, second = a.read(), b.read()
                self.assertGreater(len(first), 0)
                self.assertTrue(first == second, name + " differs between two runs of the same script")
        with open(os.path.join(self.first, "audio.wav"), "rb") as f:
            self.assertEqual(f.read(4), b"RIFF")

    def test_the_run_matches_the_golden_files(self):
        self.assertEqual(self.rc1, 0, self.err1)
        if e2e.regenerating():
            e2e.regenerate_golden(self.first, GOLDEN)
        reports = e2e.golden_differences(self.first, GOLDEN)
        if reports:
            self.fail("\n" + "\n".join(reports))

    def test_audio_log_preloads_every_sample_in_order_before_the_first_frame(self):
        # The expected order is written out here independently of the game's own list: piano notes
        # by letter a..g, octave 1..7 with each raised note after its plain note, c8 after c7m,
        # then the drums in the kit's order. The count-in is not preloaded.
        piano = []
        for letter in "abcdefg":
            for octave in range(1, 8):
                piano.append(f"1111/{letter}{octave}.mp3")
                if letter in "cdfga":
                    piano.append(f"1111/{letter}{octave}m.mp3")
            if letter == "c":
                piano.append("1111/c8.mp3")
        drums = ["closehh", "crash1", "crash2", "floor", "kick", "openhh", "ride", "snare", "splash",
                 "tom1", "tom2", "tom3", "bell"]
        expected = piano + [f"jzg/{name}.ogg" for name in drums]
        self.assertEqual(len(expected), 98)

        with open(os.path.join(self.first, "audio.jsonl"), encoding="utf-8") as f:
            requests = [json.loads(line) for line in f]
        preloads = [r for r in requests if r["op"] == "preload"]
        self.assertEqual([r["path"] for r in preloads], expected)
        self.assertTrue(all(r["t"] == 0 for r in preloads), "a preload was logged after the first frame")
        self.assertEqual(requests[:98], preloads)  # nothing else comes between them
        for path in expected:  # every preloaded sample is in the package
            self.assertTrue(os.path.isfile(os.path.join(e2e.ARGS.assets, path)), path)


class BackgroundTest(unittest.TestCase):
    def test_engine_clock_stands_still_in_the_background(self):
        folder = e2e.fresh_dir("headless_background")
        # Ten seconds away during the splash: at host time 12 the engine has run only 2 s, so the
        # splash is still up; by host time 21 (engine 11 s) the menu has come.
        e2e.write(os.path.join(folder, "bg.txt"), """\
at 1 background
at 6 shot away.png
at 11 foreground
at 12 tree back.json
at 21 tree later.json
at 21 quit
""")
        rc, out, err = e2e.run(["--headless", "--fixed-dt", STEP, "--script", "bg.txt", "--assets", e2e.ARGS.assets,
                                "--writable", os.path.join(folder, "writable")], cwd=folder)
        self.assertEqual(rc, 0, err)
        back = e2e.load_tree(os.path.join(folder, "back.json"))
        self.assertEqual(back["scene"], "LoadingScene")
        self.assertAlmostEqual(back["time"], 2.0, delta=0.02)
        later = e2e.load_tree(os.path.join(folder, "later.json"))
        self.assertEqual(later["scene"], "MainScene")
        self.assertAlmostEqual(later["time"], 11.0, delta=0.02)
        self.assertEqual(e2e.png_size(os.path.join(folder, "away.png")), (1280, 720))


class BrokenPictureTest(unittest.TestCase):
    def test_broken_pictures_are_skipped_and_the_run_ends_cleanly(self):
        # A package whose splash preloads meet a PNG cut short (its decoder fails on the loader
        # thread) and a PPM named .png that claims 60000 x 60000 pixels in 3 KB. Under a sanitizer
        # build the run must end without a leak report: the loader thread frees SDL's error text.
        folder = e2e.fresh_dir("headless_broken_picture")
        package = os.path.join(folder, "package")
        os.makedirs(package)
        for name in os.listdir(e2e.ARGS.assets):
            os.symlink(os.path.join(e2e.ARGS.assets, name), os.path.join(package, name))
        os.remove(os.path.join(package, "drop.png"))
        with open(os.path.join(e2e.ARGS.assets, "drop.png"), "rb") as f:
            cut = f.read(300)
        with open(os.path.join(package, "drop.png"), "wb") as f:
            f.write(cut)
        os.remove(os.path.join(package, "drop1.png"))
        with open(os.path.join(package, "drop1.png"), "wb") as f:
            f.write(b"P6\n60000 60000\n255\n" + b"\x80" * 3000)
        e2e.write(os.path.join(folder, "run.txt"), "at 12 tree menu.json\nat 12 quit\n")
        env = e2e.base_env()
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=1:abort_on_error=1"
        rc, out, err = e2e.run(["--headless", "--fixed-dt", STEP, "--script", "run.txt", "--assets", package,
                                "--writable", os.path.join(folder, "writable"), "--log", "debug.log"],
                               cwd=folder, env=env)
        self.assertEqual(rc, 0, err)
        self.assertNotIn("Sanitizer", err)
        self.assertEqual(e2e.load_tree(os.path.join(folder, "menu.json"))["scene"], "MainScene")
        with open(os.path.join(folder, "debug.log"), encoding="utf-8") as f:
            log = f.read()
        self.assertIn("cannot load drop.png", log)
        self.assertIn("cannot load drop1.png: unknown picture format or damaged header", log)


class CaptureFailureTest(unittest.TestCase):
    def test_a_capture_that_cannot_be_written_fails_the_run(self):
        folder = e2e.fresh_dir("headless_capture_failure")
        e2e.write(os.path.join(folder, "bad.txt"), "at 0.1 shot /nonexistent/dir/x.png\nat 0.1 tree ok.json\n"
                                                  "at 0.2 quit\n")
        rc, out, err = e2e.run(["--headless", "--fixed-dt", STEP, "--script", "bad.txt", "--assets", e2e.ARGS.assets,
                                "--writable", os.path.join(folder, "writable")], cwd=folder)
        self.assertEqual(rc, 1, err)
        self.assertIn("pianogame: script line 1: cannot write '/nonexistent/dir/x.png'", err)
        self.assertTrue(os.path.exists(os.path.join(folder, "ok.json")))  # the run went on


class SettingsTest(unittest.TestCase):
    def test_settings_go_to_xdg_config_home_when_it_is_set_else_to_the_writable_folder(self):
        # A tap on no button (it skips the splash if that is still up); the gear opens the panel;
        # the switch turns the dampers on.
        script = "at 10 tap 1100 650\nat 11 tap 1190 95\nat 11.5 tap 860 420\nat 12 quit\n"
        for xdg in (True, False):
            folder = e2e.fresh_dir("headless_settings_" + ("xdg" if xdg else "writable"))
            e2e.write(os.path.join(folder, "run.txt"), script)
            env = e2e.base_env()
            if xdg:
                env["XDG_CONFIG_HOME"] = os.path.join(folder, "config")
            rc, out, err = e2e.run(["--headless", "--fixed-dt", STEP, "--script", "run.txt", "--assets",
                                    e2e.ARGS.assets, "--writable", os.path.join(folder, "writable")],
                                   cwd=folder, env=env)
            self.assertEqual(rc, 0, err)
            where = os.path.join(folder, "config", "pianogame") if xdg else os.path.join(folder, "writable")
            with open(os.path.join(where, "settings.json"), encoding="utf-8") as f:
                self.assertEqual(json.load(f), {"dampers": True, "volume": 100})
            self.assertEqual(os.path.exists(os.path.join(folder, "writable", "settings.json")), not xdg)

    def test_with_the_dampers_on_a_released_note_is_damped_or_held_by_the_sustain_pedal(self):
        # The dampers on and the panel closed; free play; C4 let go at once, then C4 held past its
        # release by the pedal, damped when the pedal comes up.
        script = ("at 10 tap 1100 650\nat 11 tap 1190 95\nat 11.5 tap 860 420\nat 12 tap 985 555\n"
                  "at 13 tap 600 225\nat 14 midi on 60 100\nat 14.5 midi off 60\n"
                  "at 15 midi pedal down\nat 15 midi on 60 100\nat 15.5 midi off 60\nat 16.5 midi pedal up\n"
                  "at 17 quit\n")
        folder = e2e.fresh_dir("headless_dampers")
        e2e.write(os.path.join(folder, "run.txt"), script)
        rc, out, err = e2e.run(["--headless", "--fixed-dt", STEP, "--script", "run.txt", "--assets",
                                e2e.ARGS.assets, "--writable", os.path.join(folder, "writable"), "--audio-log",
                                "audio.jsonl"], cwd=folder)
        self.assertEqual(rc, 0, err)
        with open(os.path.join(folder, "audio.jsonl"), encoding="utf-8") as f:
            records = [json.loads(line) for line in f]
        notes = [r for r in records if r["op"] == "play" and r["path"] == "1111/c4.mp3"]
        damps = [r for r in records if r["op"] == "damp"]
        self.assertEqual(len(notes), 2)
        self.assertEqual(len(damps), 2)
        self.assertAlmostEqual(damps[0]["t"] - notes[0]["t"], 0.5, delta=0.05)  # at its release
        self.assertAlmostEqual(damps[1]["t"] - notes[1]["t"], 1.5, delta=0.05)  # when the pedal came up


if __name__ == "__main__":
    e2e.main()
