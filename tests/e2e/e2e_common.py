"""Shared helpers of the end-to-end tests: the program's location, runs, tree dumps, Xvfb."""

import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import time
import unittest

ARGS = None


def parse_args():
    """Reads --program, --assets and --work; the rest goes to unittest."""
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    return [sys.argv[0]] + rest


def main():
    argv = parse_args()
    unittest.main(argv=argv, verbosity=2)


def fresh_dir(name):
    """An empty folder under the work folder (left in place after the test for inspection)."""
    path = os.path.join(ARGS.work, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan_system.supp")


def base_env():
    """The environment of the program under test: no sound card, no video driver override, and
    (in a sanitizer build) the leak suppressions for system libraries."""
    env = dict(os.environ)
    env.pop("SDL_VIDEODRIVER", None)
    env["SDL_AUDIODRIVER"] = "dummy"
    lsan = env.get("LSAN_OPTIONS", "")
    env["LSAN_OPTIONS"] = (lsan + ":" if lsan else "") + "print_suppressions=0:suppressions=" + SUPPRESSIONS
    return env


def run(args, cwd, env=None, timeout=240):
    """Runs the program to its end; returns (exit code, stdout, stderr)."""
    proc = subprocess.run([ARGS.program] + args, cwd=cwd, env=env if env is not None else base_env(),
                          capture_output=True, text=True, timeout=timeout)
    return proc.returncode, proc.stdout, proc.stderr


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def load_tree(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def walk(nodes):
    """Every node of a tree dump, depth first."""
    for node in nodes:
        yield node
        yield from walk(node.get("children") or [])


def pictures(tree):
    return [n.get("picture") for n in walk(tree["nodes"]) if n.get("picture")]


def png_size(path):
    """Width and height from a PNG file's header."""
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError(path + " is not a PNG file")
    return struct.unpack(">II", head[16:24])


def wait_for(predicate, timeout, what):
    """Waits for something the program does in real time (a window, a file), up to `timeout` s."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out after %.0f s waiting for %s" % (timeout, what))


class Xvfb:
    """A virtual X server on a display number it picks itself (-displayfd), for one test."""

    def __init__(self, width=1280, height=1024):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            byte = os.read(read_end, 1)
            if not byte:
                break
            number += byte
        os.close(read_end)
        if not number.strip():
            self.proc.kill()
            raise AssertionError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def env(self):
        env = base_env()
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
