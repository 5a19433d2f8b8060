"""The free-play keyboards through the real program, headless with a fixed step: the menu's
free-play button opens them, the screen and a glide look like their golden pictures, glides play
the keys the rules say (one finger right, left then right, two fingers on both keyboards sharing
the count, a black key that does not glide), the arrows and the slider move their own keyboard,
and the back button returns to the menu.

scripts/regenerate-golden.sh rewrites the golden pictures from this run (look at them first)."""

import json
import os
import unittest

import e2e_common as e2e

STEP = "0.0166666667"
GOLDEN = ["free_play.png", "free_play_glide.png"]

# Canvas points at the start: the lower strip's E4 spans x 639.5 ... 767, the upper strip's E5
# x 255.5 ... 383; y 60 and 370 lie on the white keys below the black ones; the lower F#4 body
# covers x 858 ... 926, y 128 ... 229.
FLOW = """\
at 11.5 tap 600 225
at 12.5 shot free_play.png
at 12.5 tree start.json
# one finger glides right from E4
at 13.00 down 0 700 60
at 13.05 move 0 828 60
at 13.10 move 0 829 60
at 13.15 tree glide1.json
at 13.20 move 0 957 60
at 13.25 tree glide2.json
at 13.30 up 0 957 60
at 13.35 tree released.json
# left, back towards the start, then right past it
at 14.00 down 0 700 60
at 14.05 move 0 571 60
at 14.10 move 0 680 60
at 14.15 move 0 960 60
at 14.20 up 0 960 60
# two fingers: three lower glide steps' worth of count before the upper finger moves
at 15.00 down 0 700 60
at 15.05 move 0 829 60
at 15.10 move 0 957 60
at 15.15 down 1 320 370
at 15.20 move 1 704 370
at 15.25 move 1 705 370
at 15.30 shot free_play_glide.png
at 15.30 tree shared.json
at 15.35 up 1 705 370
at 15.35 tree shared_released.json
at 15.40 up 0 957 60
# a black key does not glide
at 16.00 down 0 890 200
at 16.05 move 0 1190 200
at 16.10 up 0 1190 200
# the upper page-back arrow, then the slider dragged to its right end
at 17.00 tap 150 580
at 17.10 tree upper_arrow.json
at 17.50 down 0 640 270
at 17.55 move 0 1100 270
at 17.60 up 0 1100 270
at 17.70 tree slider.json
at 18.00 tap 1200 680
at 18.50 tree back.json
at 18.50 quit
"""


class FreePlayRunTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir, cls.rc, cls.err = e2e.run_flow("free_play", FLOW, STEP)
        if e2e.regenerating() and cls.rc == 0:
            e2e.regenerate_golden(cls.dir, GOLDEN)

    def tree(self, name):
        return e2e.load_tree(os.path.join(self.dir, name))

    def played(self, start, end):
        with open(os.path.join(self.dir, "audio.jsonl"), encoding="utf-8") as f:
            records = [json.loads(line) for line in f]
        return [r["path"] for r in records if r["op"] == "play" and start <= r["t"] < end]

    def strips(self, tree):
        """The lower and the upper keyboard strip, in the order the screen adds them."""
        layer = tree["nodes"][0]
        found = [n for n in layer["children"] if n["picture"] == "qintiao.png"]
        self.assertEqual(len(found), 2)
        return found

    def mark(self, tree, tag):
        found = [n for n in e2e.walk(tree["nodes"]) if n["tag"] == tag and n["picture"] == "white_down.png"]
        self.assertEqual(len(found), 1, tag)
        return found[0]

    def slider(self, tree):
        found = [n for n in e2e.walk(tree["nodes"]) if n["kind"] == "Slider"]
        self.assertEqual(len(found), 1)
        return found[0]

    def test_the_run_ends_cleanly(self):
        self.assertEqual(self.rc, 0, self.err)

    def test_the_screen_and_a_glide_look_like_their_golden_pictures(self):
        self.assertEqual(self.tree("start.json")["scene"], "Tanzoumoshi")
        reports = e2e.golden_differences(self.dir, GOLDEN)
        self.assertEqual(reports, [], "\n".join(reports))

    def test_glide_right_from_e4_plays_f4_then_g4_and_release_hides_the_mark(self):
        self.assertEqual(self.played(13, 14), ["1111/e4.mp3", "1111/f4.mp3", "1111/g4.mp3"])
        first, second = self.mark(self.tree("glide1.json"), 40000), self.mark(self.tree("glide2.json"), 40000)
        self.assertTrue(first["visible"])
        self.assertEqual((first["x"], first["y"]), (24 * 128, 0))
        self.assertEqual((second["x"], second["y"]), (25 * 128, 0))
        self.assertFalse(self.mark(self.tree("released.json"), 40000)["visible"])

    def test_glide_left_then_right_plays_the_key_left_then_the_second_right(self):
        self.assertEqual(self.played(14, 15), ["1111/e4.mp3", "1111/d4.mp3", "1111/g4.mp3"])

    def test_two_fingers_on_both_keyboards_share_the_count(self):
        # The upper finger's first glided key comes only past 384 and is the third key right of E5.
        self.assertEqual(self.played(15, 16),
                         ["1111/e4.mp3", "1111/f4.mp3", "1111/g4.mp3", "1111/e5.mp3", "1111/a5.mp3"])
        shared = self.tree("shared.json")
        upper = self.mark(shared, 40001)
        self.assertTrue(upper["visible"])
        self.assertEqual((upper["x"], upper["y"]), (33 * 128, 310))
        self.assertTrue(self.mark(shared, 40000)["visible"])
        released = self.tree("shared_released.json")
        self.assertFalse(self.mark(released, 40000)["visible"])
        self.assertFalse(self.mark(released, 40001)["visible"])

    def test_a_move_on_a_black_key_plays_nothing_more(self):
        self.assertEqual(self.played(16, 17), ["1111/f4m.mp3"])

    def test_upper_arrow_moves_only_the_upper_strip_and_the_slider_only_the_lower(self):
        lower, upper = self.strips(self.tree("upper_arrow.json"))
        self.assertEqual((lower["x"], upper["x"]), (-2304, -2304))
        self.assertEqual(self.slider(self.tree("upper_arrow.json"))["value"], 50)
        after = self.tree("slider.json")
        lower, upper = self.strips(after)
        self.assertEqual(self.slider(after)["value"], 100)
        self.assertEqual((lower["x"], upper["x"]), (-5120, -2304))
        self.assertEqual(self.played(17, 18), [])

    def test_back_returns_to_the_menu(self):
        self.assertEqual(self.tree("back.json")["scene"], "MainScene")


if __name__ == "__main__":
    e2e.main()
