"""The challenge mode through the real program, headless on a fixed step: every song of the package
played by the perfect player, list by list (the next-song button of the result screen leads from
one song to the next), scores 100 and unlocks the song after it; a second program run on the same
writable folder shows every result in the song list, and a song played with no tap scores 0 with
each of its lead notes counted as a miss. The lists are shared between two programs running at the
same time on one writable folder (and so one store file)."""

import math
import os
import re
import sqlite3
import subprocess
import sys
import threading
import unittest

import e2e_common as e2e

# A 30 Hz step halves the frames of these long runs; the 60 Hz timing is covered by the scene tests.
STEP = "0.0333333333"
DT = float(STEP)
PERFECT_PLAYER = None

LISTS = ["liuxingyinyue.txt", "ershihuiyi.txt", "gudian.txt", "dongman.txt", "minyue.txt"]
CATEGORY_Y = {name: y for name, y in zip(LISTS, [460, 380, 300, 220, 140])}
# The start button of row i of the song table (rows 80 points tall from the table's top at 550).
START_X, START_Y0, ROW_HEIGHT = 1050, 515, 80
CHALLENGE_BUTTON = (900, 450)
NEXT_BUTTON, LIST_BUTTON = (640, 170), (940, 170)
SCORE_TAG, LOCK_TAG, NAME_TAG = 1000, 1214, 11111


def songs_of(list_file):
    """(path, name) of every line of a package list file, in order."""
    with open(os.path.join(e2e.ARGS.assets, list_file), encoding="utf-8") as f:
        lines = f.read().split("\n")
    songs = []
    for line in lines:
        if not line:
            continue
        path = line.split("-", 1)[1].split("=", 1)[0]
        name = line.split("=", 1)[1].split("-", 1)[0]
        songs.append((path, name))
    return songs


def at_frame(frame, command):
    return (frame, "at %.10f %s" % (frame * DT, command))


def frame_at(seconds):
    return int(math.ceil(seconds / DT - 1e-6))


class Plan:
    """The perfect player's taps for a score whose play scene is built in frame `build`."""

    def __init__(self, path, build, offset=0.0):
        out = subprocess.run([PERFECT_PLAYER, os.path.join(e2e.ARGS.assets, "gangxml", path), "--dt", STEP,
                              "--build-time", "%.10f" % (build * DT), "--offset", str(offset)],
                             capture_output=True, text=True, check=True).stdout
        self.lines = []
        for line in out.splitlines():
            if line.startswith("at "):
                self.lines.append((round(float(line.split()[1]) / DT), line))
            elif line.startswith("# result "):
                self.result = round(float(line.split()[2]) / DT)
            elif line.startswith("# taps "):
                words = line.split()
                self.taps, self.skipped = int(words[2]), int(words[4])
        self.build = build


def labels(tree):
    return [n["text"] for n in e2e.walk(tree["nodes"]) if n["kind"] == "Label"]


def table_rows(tree):
    """{row number: (name, score text, locked, start enabled)} of the rows in sight."""
    tables = [n for n in e2e.walk(tree["nodes"]) if n["kind"] == "Table"]
    rows = {}
    for view in tables[0]["children"] or []:
        kids = view["children"] or []
        by_tag = {c["tag"]: c for c in kids}
        start = [c for c in kids if c["name"] == "1212"][0]
        rows[start["tag"]] = (by_tag[NAME_TAG]["text"], by_tag[SCORE_TAG]["text"], by_tag[LOCK_TAG]["visible"],
                              start["enabled"], start["box"])
    return rows


def run_program(work, writable, script_lines, timeout):
    script_lines = [line for _, line in sorted(script_lines, key=lambda item: item[0])]
    e2e.write(os.path.join(work, "run.txt"), "\n".join(script_lines) + "\n")
    return e2e.run(["--headless", "--fixed-dt", STEP, "--script", "run.txt", "--assets", e2e.ARGS.assets,
                    "--writable", writable, "--audio-log", "audio.jsonl", "--log", "debug.log"], cwd=work,
                   timeout=timeout)


def sanitizer_report(text):
    return any(mark in text for mark in ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"))


def perfect_script(lists, tag):
    """The script that plays every song of `lists` perfectly, one list after the other, and the
    plans by (list, song index)."""
    lines = [at_frame(frame_at(11.0), "tap %d %d" % CHALLENGE_BUTTON)]
    frame = frame_at(12.0)
    plans = {}
    for list_file in lists:
        songs = songs_of(list_file)
        lines.append(at_frame(frame, "tap 250 %d" % CATEGORY_Y[list_file]))
        frame += 60
        lines.append(at_frame(frame, "tree %s_%s_before.json" % (tag, list_file)))
        frame += 30
        # The start button switches on the finger's first touch: the play scene is built in that frame.
        lines.append(at_frame(frame, "tap %d %d" % (START_X, START_Y0)))
        build = frame
        for i, (path, _) in enumerate(songs):
            plan = Plan(path, build)
            plans[(list_file, i)] = plan
            lines += plan.lines
            lines.append(at_frame(plan.result + 18, "tree %s_%s_%d.json" % (tag, list_file, i)))
            button = NEXT_BUTTON if i + 1 < len(songs) else LIST_BUTTON
            lines.append(at_frame(plan.result + 30, "tap %d %d" % button))
            build = plan.result + 31  # a click comes with the finger's lift, one frame later
        frame = build + 60
        lines.append(at_frame(frame, "tree %s_%s_after.json" % (tag, list_file)))
        frame += 30
    lines.append(at_frame(frame, "quit"))
    return lines, plans


class ChallengeRunsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = e2e.fresh_dir("challenge")
        cls.writable = os.path.join(cls.work, "writable")
        os.makedirs(cls.writable)
        # Two programs at once, each on about half of the music, sharing the writable folder.
        length = {name: sum(Plan(path, 0).result for path, _ in songs_of(name)) for name in LISTS}
        groups = [[], []]
        for name in sorted(LISTS, key=lambda n: -length[n]):
            min(groups, key=lambda g: sum(length[n] for n in g)).append(name)
        cls.groups = groups
        cls.plans, cls.results = {}, {}
        threads = []
        for index, group in enumerate(groups):
            work = os.path.join(cls.work, "perfect%d" % index)
            os.makedirs(work, exist_ok=True)
            lines, plans = perfect_script(group, "p")
            cls.plans.update(plans)

            def play(work=work, lines=lines, index=index):
                cls.results[index] = (work,) + run_program(work, cls.writable, lines, timeout=1500)

            threads.append(threading.Thread(target=play))
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        db = sqlite3.connect(os.path.join(cls.writable, "store.sqlite"))
        cls.stored_after_perfect = dict(db.execute("SELECT key, value FROM entries"))
        db.close()
        cls.second_run()

    @classmethod
    def second_run(cls):
        """A new program on the same writable folder: the song lists, then the shortest song of
        the first rows played without a tap."""
        cls.second = os.path.join(cls.work, "second")
        os.makedirs(cls.second, exist_ok=True)
        lines = [at_frame(frame_at(11.0), "tap %d %d" % CHALLENGE_BUTTON)]
        frame = frame_at(12.0)
        for list_file in LISTS:
            lines.append(at_frame(frame, "tap 250 %d" % CATEGORY_Y[list_file]))
            lines.append(at_frame(frame + 60, "tree list_%s.json" % list_file))
            frame += 90
        candidates = [(list_file, i, path, name) for list_file in LISTS
                      for i, (path, name) in enumerate(songs_of(list_file)) if i < 6]
        cls.silent = min(candidates, key=lambda c: Plan(c[2], 0).result)
        list_file, row, path, _ = cls.silent
        lines.append(at_frame(frame, "tap 250 %d" % CATEGORY_Y[list_file]))
        frame += 60
        lines.append(at_frame(frame, "tap %d %d" % (START_X, START_Y0 - ROW_HEIGHT * row)))
        cls.silent_plan = Plan(path, frame)
        lines.append(at_frame(cls.silent_plan.result + 18, "tree silent.json"))
        lines.append(at_frame(cls.silent_plan.result + 30, "quit"))
        cls.second_rc, _, cls.second_err = run_program(cls.second, cls.writable, lines, timeout=600)

    def tree(self, work, name):
        return e2e.load_tree(os.path.join(work, name))

    def work_of(self, list_file):
        return self.results[[i for i, g in enumerate(self.groups) if list_file in g][0]][0]

    def test_the_runs_end_cleanly_without_a_sanitizer_report(self):
        for work, rc, _, err in self.results.values():
            self.assertEqual(rc, 0, err[-3000:])
            self.assertFalse(sanitizer_report(err), err[-3000:])
        self.assertEqual(self.second_rc, 0, self.second_err[-3000:])
        self.assertFalse(sanitizer_report(self.second_err), self.second_err[-3000:])

    def test_the_start_button_of_the_first_row_is_where_the_script_taps(self):
        tree = self.tree(self.work_of(LISTS[0]), "p_%s_before.json" % LISTS[0])
        box = table_rows(tree)[0][4]
        self.assertTrue(box[0] <= START_X <= box[2] and box[1] <= START_Y0 <= box[3], box)

    def test_each_song_starts_once_on_the_planned_frame(self):
        for index, group in enumerate(self.groups):
            work = self.results[index][0]
            with open(os.path.join(work, "audio.jsonl"), encoding="utf-8") as f:
                count_ins = [line for line in f if '"1111/go.mp3"' in line and '"play"' in line]
            planned = sorted(plan.build for (name, _), plan in self.plans.items() if name in group)
            self.assertEqual(len(count_ins), len(planned))
            for line, build in zip(count_ins, planned):
                t = float(line.split('"t":')[1].split(",")[0])
                self.assertAlmostEqual(t, build * DT, places=6)

    def test_every_song_played_perfectly_scores_100_and_opens_the_next(self):
        for list_file in LISTS:
            songs = songs_of(list_file)
            work = self.work_of(list_file)
            for i, (_, name) in enumerate(songs):
                with self.subTest(list=list_file, song=name):
                    plan = self.plans[(list_file, i)]
                    self.assertGreater(plan.taps, 0)
                    self.assertEqual(plan.skipped, 0)
                    tree = self.tree(work, "p_%s_%d.json" % (list_file, i))
                    self.assertEqual(tree["scene"], "TiShi")
                    # Score, best so far, then perfect, miss, good and early, then the taps' timing: on
                    # the nearest frame to the middle of the band, so within half a 30 Hz frame of it
                    # on average.
                    shown = labels(tree)
                    self.assertEqual(shown[:9], [name, "歌曲得分:", "100", "最高分:", "100", str(plan.taps), "0",
                                                 "0", "0"])
                    timing = re.match(r"平均 ([+-]\d+) ms", shown[9])
                    self.assertIsNotNone(timing, shown[9])
                    self.assertLessEqual(abs(int(timing.group(1))), 17)
                    self.assertIn("Ratings_4.png", e2e.pictures(tree))
                    next_button = [n for n in e2e.walk(tree["nodes"]) if n["picture"] == "xuanyao.png"][0]
                    self.assertEqual(next_button["visible"], i + 1 < len(songs))
                    self.assertEqual(self.stored_after_perfect.get(name), "100")

    def test_a_second_run_shows_every_result_in_the_song_list(self):
        for list_file in LISTS:
            with self.subTest(list=list_file):
                rows = table_rows(self.tree(self.second, "list_%s.json" % list_file))
                songs = songs_of(list_file)
                self.assertGreaterEqual(len(rows), min(len(songs), 6))
                for row, (name, score, locked, enabled, _) in rows.items():
                    self.assertEqual(name, songs[row][1])
                    self.assertEqual((score, locked, enabled), ("100", False, True), name)

    def test_a_song_without_taps_scores_0_with_every_lead_note_a_miss(self):
        _, _, _, name = self.silent
        tree = self.tree(self.second, "silent.json")
        self.assertEqual(tree["scene"], "TiShi")
        notes = self.silent_plan.taps + self.silent_plan.skipped
        self.assertGreater(notes, 0)
        # The best stays the perfect run's of the first program.
        self.assertEqual(labels(tree), [name, "歌曲得分:", "0", "最高分:", "100", "0", str(notes), "0", "0"])
        self.assertIn("Ratings_7.png", e2e.pictures(tree))
        db = sqlite3.connect(os.path.join(self.writable, "store.sqlite"))
        self.assertEqual(dict(db.execute("SELECT key, value FROM entries")).get(name), "0")
        # Every run went to the run table: this one and the perfect one before it.
        runs = db.execute("SELECT mode, score FROM runs WHERE song = ? ORDER BY id", (name,)).fetchall()
        self.assertEqual(runs, [("challenge", 100), ("challenge", 0)])
        db.close()


if __name__ == "__main__":
    if "--perfect-player" in sys.argv:
        at = sys.argv.index("--perfect-player")
        PERFECT_PLAYER = sys.argv[at + 1]
        del sys.argv[at:at + 2]
    e2e.main()
