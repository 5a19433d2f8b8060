"""The program's command line: clear one-line errors with exit code 2, --help (and -h), --version,
the one line printed when no display can be opened, and a log file that cannot be written."""

import os
import re
import unittest

import e2e_common as e2e


class CommandLineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = e2e.fresh_dir("cli")

    def run_program(self, args, env=None):
        return e2e.run(args, cwd=self.dir, env=env, timeout=60)

    def assert_one_line_error(self, args, expected, code=2):
        rc, out, err = self.run_program(args)
        self.assertEqual(rc, code, err)
        self.assertEqual(err, expected + "\n")
        self.assertEqual(out, "")

    def test_bad_options_name_themselves(self):
        cases = [
            (["--bogus"], "pianogame: unknown option '--bogus' (see --help)"),
            (["--headless", "--fixed-dt"], "pianogame: option '--fixed-dt' needs a value"),
            (["--headless", "--fixed-dt", "fast"],
             "pianogame: option '--fixed-dt' needs a number of seconds from 0.0001 up to 1, not 'fast'"),
            (["--headless", "--fixed-dt", "1e9"],
             "pianogame: option '--fixed-dt' needs a number of seconds from 0.0001 up to 1, not '1e9'"),
            (["--audio-wav", "x.wav"], "pianogame: option '--audio-wav' needs --headless"),
            (["--headless", "--assets", "/nonexistent/package"],
             "pianogame: assets folder '/nonexistent/package' not found (see --assets)"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assert_one_line_error(args, expected)

    def test_bad_scripts_name_file_and_line(self):
        script = os.path.join(self.dir, "bad.txt")
        cases = [
            ("at 1 tap 10 20\nat 2 tap 10\n", "line 2: 'tap' needs X Y"),
            ("# fine\nat 5 quit\nat 4 quit\n", "line 3: time 4 is earlier than the line before (5)"),
            ("at 1 dance\n", "line 1: unknown command 'dance'"),
        ]
        for text, expected in cases:
            with self.subTest(script=text):
                e2e.write(script, text)
                self.assert_one_line_error(["--headless", "--script", script],
                                           "pianogame: script %s %s" % (script, expected))
        missing = os.path.join(self.dir, "missing.txt")
        self.assert_one_line_error(["--headless", "--script", missing],
                                   "pianogame: cannot read script '%s': No such file or directory" % missing)

    def test_an_unusable_writable_folder_is_reported_once_and_the_game_runs(self):
        blocker = os.path.join(self.dir, "plain-file")
        e2e.write(blocker, "not a folder")
        writable = os.path.join(blocker, "data")
        script = os.path.join(self.dir, "short.txt")
        e2e.write(script, "at 0.5 tree short.json\nat 0.5 quit\n")
        log = os.path.join(self.dir, "unwritable.log")
        rc, out, err = self.run_program(["--headless", "--fixed-dt", "0.1", "--script", script, "--assets",
                                         e2e.ARGS.assets, "--writable", writable, "--log", log])
        self.assertEqual(rc, 0, err)
        expected = "W/engine: writable folder %s/ cannot be used (cannot create it: Not a directory): " \
                   "the game runs but saves nothing" % writable
        self.assertEqual([line for line in err.splitlines() if "writable folder" in line], [expected])
        self.assertEqual(e2e.load_tree(os.path.join(self.dir, "short.json"))["scene"], "LoadingScene")
        with open(log, encoding="utf-8") as f:
            self.assertEqual([line.rstrip("\n") for line in f if "writable folder" in line], [expected])

    def test_a_log_file_that_cannot_be_written_is_said_once_on_stderr(self):
        script = os.path.join(self.dir, "log_quit.txt")
        e2e.write(script, "at 0.5 quit\n")
        for log, says in [("/nonexistent/folder/debug.log", "cannot open log file /nonexistent/folder/debug.log"),
                          ("/dev/full", "cannot write log file /dev/full: No space left on device")]:
            rc, out, err = self.run_program(["--headless", "--fixed-dt", "0.1", "--script", script, "--assets",
                                             e2e.ARGS.assets, "--writable", os.path.join(self.dir, "log_writable"),
                                             "--log", log])
            self.assertEqual(rc, 0, err)
            self.assertEqual([line for line in err.splitlines() if "log file" in line], [says], err)

    def test_help(self):
        rc, out, err = self.run_program(["--help"])
        self.assertEqual(rc, 0, err)
        for option in ["--headless", "--fixed-dt", "--script", "--audio-log", "--audio-wav", "--assets",
                       "--writable", "--log", "--version"]:
            self.assertIn(option, out)
        self.assertTrue(out.startswith("Usage: pianogame [options]\n"), out)  # help2man's synopsis
        self.assertEqual(self.run_program(["-h"]), (0, out, ""))

    def test_version_is_the_projects(self):
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt"),
                  encoding="utf-8") as f:
            version = re.search(r"project\(pianogame VERSION (\S+)", f.read()).group(1)
        self.assertEqual(self.run_program(["--version"]), (0, "pianogame %s\n" % version, ""))
        self.assertEqual(self.run_program(["--headless", "--version"])[1], "pianogame %s\n" % version)

    def test_no_display_says_so_in_one_line(self):
        env = e2e.base_env()
        for name in ["DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"]:
            env.pop(name, None)
        rc, out, err = self.run_program(["--writable", self.dir], env=env)
        self.assertNotEqual(rc, 0)
        self.assertEqual(err, "pianogame: no display available; use --headless, or run under xvfb-run\n")

        # A display that names no running X server fails in SDL: still one line, with the advice.
        env["DISPLAY"] = ":4077"
        rc, out, err = self.run_program(["--writable", self.dir], env=env)
        self.assertNotEqual(rc, 0)
        self.assertEqual(len(err.splitlines()), 1, err)
        self.assertTrue(err.startswith("pianogame: no display available ("), err)
        self.assertTrue(err.endswith("; use --headless, or run under xvfb-run\n"), err)


if __name__ == "__main__":
    e2e.main()
