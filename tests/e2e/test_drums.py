"""The drum kit through the real program, headless with a fixed step: the menu's drum button opens
it, it looks like its golden picture, a bell tap plays only the bell and pulses the ride, two
fingers sound together, and the back button returns to the menu.

PIANO_UPDATE_GOLDEN=1 rewrites the golden picture from this run (look at it before committing)."""

import json
import os
import shutil
import unittest

import e2e_common as e2e

STEP = "0.0166666667"
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden", "drum_kit.png")

FLOW = """\
at 12 tap 675 375
at 13 shot kit.png
at 13 tree kit.json
at 14 tap 1110 480
at 14.05 tree bell_pulse.json
at 14.3 tree bell_after.json
at 15 down 0 430 142
at 15 down 1 635 260
at 15.1 up 0 430 142
at 15.1 up 1 635 260
at 16 tap 1180 680
at 16.5 tree back.json
at 16.5 quit
"""


class DrumKitRunTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir, cls.rc, cls.err = e2e.run_flow("drums", FLOW, STEP)

    def tree(self, name):
        return e2e.load_tree(os.path.join(self.dir, name))

    def plays(self):
        with open(os.path.join(self.dir, "audio.jsonl"), encoding="utf-8") as f:
            return [r for r in map(json.loads, f) if r["op"] == "play"]

    def pad(self, tree, tag):
        found = [n for n in e2e.walk(tree["nodes"]) if n.get("kind") == "Button" and n.get("tag") == tag]
        self.assertEqual(len(found), 1, tag)
        return found[0]

    def test_the_run_ends_cleanly(self):
        self.assertEqual(self.rc, 0, self.err)

    def test_the_kit_looks_like_its_golden_picture(self):
        shot = os.path.join(self.dir, "kit.png")
        self.assertEqual(self.tree("kit.json")["scene"], "Jiazigu")
        if os.environ.get("PIANO_UPDATE_GOLDEN") == "1":
            shutil.copyfile(shot, GOLDEN)
        with open(shot, "rb") as a, open(GOLDEN, "rb") as b:
            if a.read() == b.read():
                return
        # Not byte for byte: allow only what a different zlib or a rounding could change, tile by
        # tile, so one pad drawn at the wrong place or size still fails.
        actual, golden = e2e.png_rows(shot, 720), e2e.png_rows(GOLDEN, 720)
        for y in range(0, 720, 80):
            for x in range(0, 1280, 80):
                difference = e2e.mean_difference(actual, golden, x, x + 80, y, y + 80)
                self.assertLess(difference, 1.0, "%s differs from %s in the tile at (%d, %d) from the top left: "
                                "mean %.2f per channel" % (shot, GOLDEN, x, y, difference))

    def test_bell_plays_only_the_bell_and_pulses_the_ride(self):
        bell_plays = [p for p in self.plays() if 14 <= p["t"] < 15]
        self.assertEqual([p["path"] for p in bell_plays], ["jzg/bell.ogg"])
        self.assertEqual((bell_plays[0]["loop"], bell_plays[0]["pitch"], bell_plays[0]["pan"], bell_plays[0]["gain"]),
                         (False, 1, 0, 1))
        pulse, after = self.tree("bell_pulse.json"), self.tree("bell_after.json")
        self.assertGreater(self.pad(pulse, 5)["scale"][0], 1.0)
        self.assertEqual(self.pad(pulse, 55)["scale"], [20, 20])
        self.assertEqual(self.pad(after, 5)["scale"], [1, 1])
        self.assertEqual(self.pad(after, 55)["scale"], [20, 20])

    def test_two_fingers_sound_in_the_same_frame(self):
        together = [p for p in self.plays() if 15 <= p["t"] < 16]
        self.assertEqual(sorted(p["path"] for p in together), ["jzg/kick.ogg", "jzg/snare.ogg"])
        self.assertEqual(together[0]["t"], together[1]["t"])

    def test_back_returns_to_the_menu(self):
        self.assertEqual(self.tree("back.json")["scene"], "MainScene")
        self.assertEqual([p for p in self.plays() if p["t"] >= 16], [])


if __name__ == "__main__":
    e2e.main()
