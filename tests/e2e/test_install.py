"""The installed game: `cmake --install` of the test build into a temporary prefix puts the programs,
the man page, the package and the score site in their places, and the installed tree, moved
elsewhere, starts from its own package (not the source tree's) through the start-up and the menu
exactly as the golden files pin them."""

import os
import shutil
import subprocess
import sys
import unittest

import e2e_common as e2e
from test_headless import FLOW, GOLDEN, STEP

BUILD = None
CMAKE = None


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        installed = os.path.join(e2e.ARGS.work, "prefix")
        cls.prefix = os.path.join(e2e.ARGS.work, "moved")
        for folder in [installed, cls.prefix]:
            shutil.rmtree(folder, ignore_errors=True)
        proc = subprocess.run([CMAKE, "--install", BUILD, "--prefix", installed], capture_output=True, text=True,
                              timeout=300)
        if proc.returncode != 0:
            raise AssertionError("cmake --install failed:\n" + proc.stdout + proc.stderr)
        os.rename(installed, cls.prefix)  # a moved tree must still find its data

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_files_are_in_their_places(self):
        for name in ["bin/pianogame", "bin/scoreserver"]:
            self.assertTrue(os.access(self.path(name), os.X_OK), name)
        for name in ["share/pianogame/assets/splash.png", "share/pianogame/assets/fonts/default.ttf",
                     "share/pianogame/scores/site.json", "share/pianogame/scores/korvel/image1.php"]:
            self.assertTrue(os.path.isfile(self.path(name)), name)
        with open(self.path("share/man/man6/pianogame.6"), encoding="utf-8") as f:
            man = f.read()
        for option in ["headless", "fixed\\-dt", "version"]:
            self.assertIn(option, man)

    def test_the_moved_program_starts_from_its_own_package(self):
        folder = e2e.fresh_dir("installed_run")
        e2e.write(os.path.join(folder, "flow.txt"), FLOW)
        proc = subprocess.run([self.path("bin", "pianogame"), "--headless", "--fixed-dt", STEP, "--script", "flow.txt",
                               "--writable", os.path.join(folder, "writable"), "--audio-log", "audio.jsonl",
                               "--log", "debug.log"], cwd=folder, env=e2e.base_env(), capture_output=True, text=True,
                              timeout=240)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        with open(os.path.join(folder, "debug.log"), encoding="utf-8") as f:
            log = f.read()
        self.assertIn("score site %s served at" % self.path("share", "pianogame", "scores"), log)
        reports = e2e.golden_differences(folder, GOLDEN)
        if reports:
            self.fail("\n" + "\n".join(reports))

    def test_the_moved_score_server_serves_its_own_site(self):
        proc = subprocess.run([self.path("bin", "scoreserver"), "--help"], capture_output=True, text=True, timeout=30,
                              env=e2e.base_env())
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn("(default: %s)" % self.path("share", "pianogame", "scores"), proc.stdout)


if __name__ == "__main__":
    # --build DIR and --cmake PROGRAM are this test's own; the rest is the common set.
    args = sys.argv[1:]
    BUILD = args[args.index("--build") + 1]
    CMAKE = args[args.index("--cmake") + 1]
    for name in ["--build", "--cmake"]:
        i = args.index(name)
        del args[i:i + 2]
    sys.argv = [sys.argv[0]] + args
    e2e.main()
