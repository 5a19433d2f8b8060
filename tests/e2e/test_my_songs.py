"""My songs through the real program: `--import FILE.mid` and a file dropped on the game (the
script's `drop`) add songs to the song list's 我的乐曲 and say so on standard output; a second run
on the same writable folder shows them, and the first, played by the perfect player, scores 100,
is stored and opens the second; a file that is no MIDI is refused with its reason and changes
nothing in the writable folder."""

import os
import sqlite3
import subprocess
import unittest

import e2e_common as e2e
from test_scorec_import import midi_file, notes

STEP = "0.0333333333"
DT = float(STEP)
PERFECT_PLAYER = None
CHALLENGE_BUTTON = (900, 450)
MY_SONGS_BUTTON = (250, 60)  # the sixth category button of the song list
START_X, START_Y0 = 1050, 515
NAME_TAG = 11111


def at_frame(frame, command):
    return "at %.10f %s" % (frame * DT, command)


def run_program(work, writable, lines, *options):
    e2e.write(os.path.join(work, "run.txt"), "\n".join(lines) + "\n")
    return e2e.run(["--headless", "--fixed-dt", STEP, "--script", "run.txt", "--assets", e2e.ARGS.assets,
                    "--writable", writable, "--log", "debug.log", *options], cwd=work)


def row_names(tree):
    return [n["text"] for n in e2e.walk(tree["nodes"]) if n.get("tag") == NAME_TAG and n["kind"] == "Label"]


def folder_contents(folder):
    """{relative path: bytes} of every file under `folder`."""
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


class MySongsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = e2e.fresh_dir("my_songs")
        cls.writable = os.path.join(cls.work, "writable")
        conductor = [(0, b"\xff\x51\x03\x07\xa1\x20"), (0, b"\xff\x58\x04\x04\x02\x18\x08")]
        cls.ode = os.path.join(cls.work, "Ode To Joy.mid")
        with open(cls.ode, "wb") as out:
            out.write(midi_file(1, [conductor, notes([64, 64, 65, 67, 67, 65, 64, 62, 60, 60, 62, 64, 64, 62, 62])]))
        cls.scale = os.path.join(cls.work, "scale.mid")
        with open(cls.scale, "wb") as out:
            out.write(midi_file(0, [conductor + notes([60, 62, 64, 65, 67, 69, 71, 72])]))
        # The import on the command line, then the song list's my songs, then a file dropped on
        # the list.
        cls.rc, cls.out, cls.err = run_program(cls.work, cls.writable, [
            at_frame(330, "tap %d %d" % CHALLENGE_BUTTON), at_frame(345, "tap %d %d" % MY_SONGS_BUTTON),
            at_frame(380, "tree imported.json"),
            at_frame(390, "drop " + cls.scale), at_frame(420, "tree dropped.json"), at_frame(430, "quit")],
            "--import", cls.ode)

    def test_imported_and_dropped_files_join_my_songs(self):
        self.assertEqual(self.rc, 0, self.err)
        said = [line for line in self.out.splitlines() if line.startswith("pianogame: ")]
        self.assertEqual(len(said), 2, self.out)
        self.assertIn("Ode To Joy", said[0])
        self.assertIn("scale", said[1])
        imported = e2e.load_tree(os.path.join(self.work, "imported.json"))
        self.assertEqual(imported["scene"], "SelectScene")
        self.assertEqual(row_names(imported), ["Ode To Joy"])
        dropped = e2e.load_tree(os.path.join(self.work, "dropped.json"))
        self.assertEqual(row_names(dropped), ["Ode To Joy", "scale"])

    def test_a_song_of_my_own_played_perfectly_scores_100_and_opens_the_next(self):
        self.assertEqual(self.rc, 0, self.err)
        with open(os.path.join(self.writable, "mysongs", "wodeyuequ.txt"), encoding="utf-8") as f:
            first = f.read().split("\n")[0]
        score = first.split("-", 1)[1].split("=", 1)[0]
        # A second program on the same writable folder: the challenge button, the category button
        # of my songs, and the first row's start button, which builds the play scene in its frame.
        build = 360
        out = subprocess.run([PERFECT_PLAYER, os.path.join(self.writable, "mysongs", score), "--dt", STEP,
                              "--build-time", "%.10f" % (build * DT)], capture_output=True, text=True,
                             check=True).stdout
        taps = [line for line in out.splitlines() if line.startswith("at ")]
        result = round(float([line for line in out.splitlines() if line.startswith("# result ")][0].split()[2]) / DT)
        work = e2e.fresh_dir("my_songs_play")
        rc, _, err = run_program(work, self.writable, [
            at_frame(330, "tap %d %d" % CHALLENGE_BUTTON), at_frame(345, "tap %d %d" % MY_SONGS_BUTTON),
            at_frame(build, "tap %d %d" % (START_X, START_Y0)),
            *taps, at_frame(result + 18, "tree result.json"), at_frame(result + 30, "quit")])
        self.assertEqual(rc, 0, err)
        result_tree = e2e.load_tree(os.path.join(work, "result.json"))
        self.assertEqual(result_tree["scene"], "TiShi")
        with sqlite3.connect(os.path.join(self.writable, "store.sqlite")) as db:
            stored = dict(db.execute("SELECT key, value FROM entries"))
        self.assertEqual(stored.get("Ode To Joy"), "100")
        self.assertEqual(stored.get("scale"), "0", "the next of my songs is open")

    def test_a_file_that_is_no_midi_is_refused_and_changes_nothing(self):
        self.assertEqual(self.rc, 0, self.err)
        bad = os.path.join(self.work, "notes.mid")
        with open(bad, "wb") as out:
            out.write(b"MThd\x00\x00\x00\x06\x00\x01\x00\x05" + b"\xff" * 40)
        before = folder_contents(os.path.join(self.writable, "mysongs"))
        work = e2e.fresh_dir("my_songs_refused")
        rc, out, err = run_program(work, self.writable, [at_frame(30, "quit")], "--import", bad)
        self.assertEqual(rc, 0, err)
        said = [line for line in out.splitlines() if line.startswith("pianogame: ")]
        self.assertEqual(len(said), 1, out)
        self.assertIn("notes.mid", said[0])
        self.assertEqual(folder_contents(os.path.join(self.writable, "mysongs")), before)


if __name__ == "__main__":
    PERFECT_PLAYER, = e2e.take_args("--perfect-player")
    e2e.main()
