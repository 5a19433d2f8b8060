"""Computer and MIDI keys through the real program, headless with a fixed step: a chord of three
keys held together in free play plays three samples in one frame and the auto-repeat of the held
keys nothing more; MIDI velocities give the gains of the velocity curve; the key letters show on
the keys in play (keys_free_play.png shows the chord held); on the play scene the keys judge exactly as taps on the same frames (the same
sounds and the same screens); Space plays the bass drum."""

import json
import os
import unittest

import e2e_common as e2e

STEP = "0.0166666667"
FRAME = 1 / 60

FREE_PLAY = """\
at 11.5 tap 600 225
at 13.00 key down A
at 13.00 key down D
at 13.00 key down G
at 13.10 key repeat A
at 13.10 key repeat D
at 13.20 key repeat G
at 13.30 shot keys_free_play.png
at 13.30 tree held.json
at 13.40 key up A
at 13.40 key up D
at 13.40 key up G
at 14.00 midi on 60 127
at 14.10 midi off 60
at 14.20 midi on 64 32
at 14.30 midi on 64 0
at 14.40 midi on 23 127
at 14.40 midi on 109 127
at 15.00 key down Escape
at 15.05 key up Escape
at 15.50 tree menu.json
at 16.00 tap 675 375
at 17.00 key down Space
at 17.05 key up Space
at 17.50 shot keys_drums.png
at 17.50 quit
"""

# The play scene through the song list's first start button, then presses on every white key in
# turn, ten a second, from the first notes on: as taps in one run and as computer keys in the other.
WHITE_KEYS = [("c", 189, "A"), ("d", 339, "S"), ("e", 489, "D"), ("f", 639, "F"), ("g", 789, "G"),
              ("a", 939, "H"), ("b", 1089, "J")]


def play_script(with_keys):
    lines = ["at 11 tap 900 450", "at 12.5 tap 1050 510"]
    for i in range(60):
        t = 20.0 + 0.1 * i
        _, x, letter = WHITE_KEYS[i % len(WHITE_KEYS)]
        if with_keys:
            lines += [f"at {t:.2f} key down {letter}", f"at {t + FRAME:.4f} key up {letter}"]
        else:
            lines.append(f"at {t:.2f} tap {x} 60")
        if i % 20 == 19:
            lines.append(f"at {t + 0.05:.2f} tree play{i // 20}.json")
    lines += ["at 26.5 quit"]
    return "\n".join(lines) + "\n"


def run(name, script):
    work = e2e.fresh_dir(name)
    e2e.write(os.path.join(work, "flow.txt"), script)
    rc, _, err = e2e.run(["--headless", "--fixed-dt", STEP, "--script", "flow.txt", "--assets", e2e.ARGS.assets,
                          "--writable", os.path.join(work, "writable"), "--audio-log", "audio.jsonl"], cwd=work)
    return work, rc, err


def plays(work):
    with open(os.path.join(work, "audio.jsonl"), encoding="utf-8") as f:
        return [r for r in map(json.loads, f) if r["op"] == "play"]


def without_letters(nodes):
    """The tree without the key letters (the labels, and the key caps on the falling notes, that only
    the keyboard run shows)."""
    out = []
    for node in nodes:
        if node.get("kind") == "Label" or node.get("name") == "noteKey":
            continue
        node = dict(node)
        node["children"] = without_letters(node.get("children") or [])
        out.append(node)
    return out


class KeysRunTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir, cls.rc, cls.err = run("keys", FREE_PLAY)

    def test_the_run_ends_cleanly(self):
        self.assertEqual(self.rc, 0, self.err)

    def test_a_chord_plays_three_samples_in_one_frame_and_auto_repeat_nothing_more(self):
        piano = [p for p in plays(self.dir) if p["path"].startswith("1111/") and p["t"] < 13.9]
        self.assertEqual([p["path"] for p in piano], ["1111/c4.mp3", "1111/e4.mp3", "1111/g4.mp3"])
        self.assertEqual(len({p["t"] for p in piano}), 1)
        held = e2e.load_tree(os.path.join(self.dir, "held.json"))
        letters = sorted(n["text"] for n in e2e.walk(held["nodes"]) if n.get("kind") == "Label"
                         and n.get("visible") and len(n.get("text") or "") == 1)
        self.assertEqual(letters, sorted("AWSEDFTGYHUJK" * 2))  # both keyboards

    def test_midi_velocities_give_the_gains_of_the_curve_and_notes_outside_c1_c8_nothing(self):
        midi = [p for p in plays(self.dir) if 13.9 < p["t"] < 14.9]
        self.assertEqual([p["path"] for p in midi], ["1111/c4.mp3", "1111/e4.mp3"])
        self.assertEqual(midi[0]["gain"], 1)
        self.assertAlmostEqual(midi[1]["gain"], (32 / 127) ** 2, places=6)

    def test_escape_goes_back_and_space_plays_the_bass_drum(self):
        self.assertEqual(e2e.load_tree(os.path.join(self.dir, "menu.json"))["scene"], "MainScene")
        self.assertIn("jzg/kick.ogg", [p["path"] for p in plays(self.dir) if p["t"] > 16.5])


class PlaySceneKeysTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.taps = run("keys_play_taps", play_script(False))
        cls.keys = run("keys_play_keys", play_script(True))

    def test_both_runs_end_cleanly(self):
        for _, rc, err in (self.taps, self.keys):
            self.assertEqual(rc, 0, err)

    def test_keys_are_judged_exactly_as_taps_on_the_same_frames(self):
        tap_plays, key_plays = plays(self.taps[0]), plays(self.keys[0])
        judged = [p for p in tap_plays if p["t"] >= 20 and p["path"].startswith("1111/")]
        self.assertTrue(judged)
        self.assertEqual(key_plays, tap_plays)
        for i in range(3):
            a = e2e.load_tree(os.path.join(self.taps[0], f"play{i}.json"))
            b = e2e.load_tree(os.path.join(self.keys[0], f"play{i}.json"))
            self.assertEqual(a["scene"], "GameScene")
            self.assertEqual(without_letters(b["nodes"]), without_letters(a["nodes"]), i)


if __name__ == "__main__":
    e2e.main()
