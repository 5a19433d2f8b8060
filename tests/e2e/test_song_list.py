"""The song list through the real program, headless with a fixed step: the menu's challenge button
opens it with the results stored in the writable folder's "store.sqlite", a category button shows
another list, the mouse wheel scrolls it, the back button returns to the menu, a start button
opens the play scene; a broken store file is kept aside and the game goes on with a fresh one; a
store locked by another program at start gets the run's result once the lock is gone."""

import os
import sqlite3
import subprocess
import time
import unittest

import e2e_common as e2e

STEP = "0.0166666667"

FLOW = """\
at 11 tap 900 450
at 12 tree list.json
at 12 shot list.png
at 12.2 tap 250 380
at 12.3 wheel 800 300 -2
at 12.4 tree wheel.json
at 12.5 tap 250 140
at 13 tree minyue.json
at 13.5 tap 1180 680
at 14 tree back.json
at 14.5 tap 900 450
at 15 tree again.json
at 15.5 tap 1050 510
at 16 tree game.json
at 16 quit
"""

NUMBER_TAG, NAME_TAG, SCORE_TAG, LOCK_TAG = 1132, 11111, 1000, 1214


def song_names(list_file):
    """The name field of each line of a package list file."""
    with open(os.path.join(e2e.ARGS.assets, list_file), encoding="utf-8") as f:
        return [line.split("=", 1)[1].split("-", 1)[0] for line in f.read().split("\n") if line]


def rows(tree):
    """Each row view of the song table as {number, name, score, locked, open}, by row number."""
    tables = [n for n in e2e.walk(tree["nodes"]) if n["kind"] == "Table"]
    assert len(tables) == 1, "one table on the song list"
    found = {}
    for view in tables[0]["children"] or []:
        by_tag = {c["tag"]: c for c in view["children"] or []}
        start = [c for c in view["children"] or [] if c["name"] == "1212"]
        row = {"name": by_tag[NAME_TAG]["text"], "score": by_tag[SCORE_TAG]["text"],
               "locked": by_tag[LOCK_TAG]["visible"], "open": start[0]["enabled"]}
        found[int(by_tag[NUMBER_TAG]["text"])] = row
    return found


def run_flow(name, prepare_store):
    work = e2e.fresh_dir(name)
    writable = os.path.join(work, "writable")
    os.makedirs(writable)
    prepare_store(os.path.join(writable, "store.sqlite"))
    e2e.write(os.path.join(work, "flow.txt"), FLOW)
    rc, _, err = e2e.run(["--headless", "--fixed-dt", STEP, "--script", "flow.txt", "--assets", e2e.ARGS.assets,
                          "--writable", writable, "--log", "debug.log"], cwd=work)
    return work, writable, rc, err


class StoredResultsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pop = song_names("liuxingyinyue.txt")

        def store_one_result(path):
            db = sqlite3.connect(path)
            db.execute("CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)")
            db.execute("INSERT INTO entries VALUES (?, ?)", (cls.pop[1], "85"))
            db.commit()
            db.close()

        cls.work, cls.writable, cls.rc, cls.err = run_flow("song_list", store_one_result)

    def tree(self, name):
        return e2e.load_tree(os.path.join(self.work, name))

    def test_the_run_ends_cleanly(self):
        self.assertEqual(self.rc, 0, self.err)

    def test_the_list_shows_the_stored_result_and_opens_that_song(self):
        tree = self.tree("list.json")
        self.assertEqual(tree["scene"], "SelectScene")
        shown = rows(tree)
        self.assertEqual(sorted(shown), list(range(min(6, len(self.pop)))))
        for number, row in shown.items():
            self.assertEqual(row["name"], self.pop[number])
        self.assertEqual(shown[0], {"name": self.pop[0], "score": "0", "locked": False, "open": True})
        self.assertEqual(shown[1], {"name": self.pop[1], "score": "85", "locked": False, "open": True})
        for number in range(2, len(shown)):
            self.assertEqual((shown[number]["score"], shown[number]["locked"], shown[number]["open"]),
                             ("", True, False), number)

    def test_a_category_button_shows_its_list_from_the_top(self):
        shown = rows(self.tree("minyue.json"))
        folk = song_names("minyue.txt")
        self.assertEqual([shown[n]["name"] for n in sorted(shown)], folk[:len(shown)])
        self.assertEqual(shown[0]["score"], "0")

    def test_the_wheel_scrolls_the_list_to_its_end(self):
        # Seven childhood songs, six in sight: two notches down scroll past the first row (60 points
        # a notch, held at the end, 80 points down).
        shown = rows(self.tree("wheel.json"))
        childhood = song_names("ershihuiyi.txt")
        self.assertEqual(len(childhood), 7)
        self.assertEqual(sorted(shown), list(range(1, 7)))
        self.assertEqual(shown[6]["name"], childhood[6])

    def test_the_back_button_returns_to_the_menu(self):
        self.assertEqual(self.tree("back.json")["scene"], "MainScene")

    def test_opened_again_it_shows_the_first_category_and_a_start_button_starts_the_song(self):
        again = rows(self.tree("again.json"))
        self.assertEqual(again[0]["name"], self.pop[0])
        self.assertEqual(self.tree("game.json")["scene"], "GameScene")


class BrokenStoreTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        def break_store(path):
            with open(path, "wb") as f:
                f.write(b"not a database at all\n" * 10)

        cls.work, cls.writable, cls.rc, cls.err = run_flow("song_list_broken_store", break_store)

    def test_the_broken_file_is_kept_aside_and_a_fresh_store_made(self):
        self.assertEqual(self.rc, 0, self.err)
        with open(os.path.join(self.writable, "store.sqlite.broken-1"), "rb") as f:
            self.assertEqual(f.read(), b"not a database at all\n" * 10)
        db = sqlite3.connect(os.path.join(self.writable, "store.sqlite"))
        self.assertEqual(db.execute("PRAGMA integrity_check").fetchone()[0], "ok")
        db.close()
        with open(os.path.join(self.work, "debug.log"), encoding="utf-8") as f:
            self.assertIn("kept as", f.read())

    def test_the_list_starts_from_nothing_stored(self):
        shown = rows(e2e.load_tree(os.path.join(self.work, "list.json")))
        self.assertFalse(shown[0]["locked"])
        self.assertTrue(all(row["locked"] for number, row in shown.items() if number > 0))


# The menu's challenge button, the first song's start button, and the result screen of that run
# without a tap (the song ends 99.1 s in at this step).
PLAYED_FLOW = """\
at 11 tap 900 450
at 12 tap 1050 515
at 100 tree result.json
at 100.5 quit
"""


class LockedStoreTest(unittest.TestCase):
    """Another program (a backup, the sqlite3 shell) holds the store's lock for 8 s while the game
    starts: the game waits out its busy time, plays on, and the run's result is on disk afterwards."""

    def test_the_runs_result_is_written_once_the_lock_is_gone(self):
        pop = song_names("liuxingyinyue.txt")
        work = e2e.fresh_dir("song_list_locked_store")
        writable = os.path.join(work, "writable")
        os.makedirs(writable)
        path = os.path.join(writable, "store.sqlite")
        db = sqlite3.connect(path, isolation_level=None)
        db.execute("CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)")
        db.execute("INSERT INTO entries VALUES (?, ?)", (pop[0], "55"))
        db.execute("BEGIN EXCLUSIVE")
        e2e.write(os.path.join(work, "flow.txt"), PLAYED_FLOW)
        game = subprocess.Popen([e2e.ARGS.program, "--headless", "--fixed-dt", "0.0333333333", "--script",
                                 "flow.txt", "--assets", e2e.ARGS.assets, "--writable", writable, "--log",
                                 "debug.log"], cwd=work, env=e2e.base_env(), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        time.sleep(8)
        db.execute("COMMIT")
        db.close()
        _, err = game.communicate(timeout=240)
        self.assertEqual(game.returncode, 0, err)
        self.assertEqual(e2e.load_tree(os.path.join(work, "result.json"))["scene"], "TiShi")
        db = sqlite3.connect(path)
        self.assertEqual(dict(db.execute("SELECT key, value FROM entries")).get(pop[0]), "0")
        db.close()
        with open(os.path.join(work, "debug.log"), encoding="utf-8") as f:
            self.assertIn("locked by another program", f.read())


if __name__ == "__main__":
    e2e.main()
