"""Shared helpers of the end-to-end tests: the program's location, runs, tree dumps, golden files,
Xvfb."""

import argparse
import difflib
import json
import os
import shutil
import struct
import subprocess
import sys
import time
import unittest
import zlib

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


def take_args(*names):
    """Takes a test's own options (each NAME VALUE) out of the command line before main(); returns
    their values in the order named."""
    args = sys.argv[1:]
    values = []
    for name in names:
        i = args.index(name)
        values.append(args[i + 1])
        del args[i:i + 2]
    sys.argv = [sys.argv[0]] + args
    return values


def fresh_dir(name):
    """An empty folder under the work folder (left in place after the test for inspection)."""
    path = os.path.join(ARGS.work, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan_system.supp")


def base_env():
    """The environment of the program under test: no sound card, no video driver override, the
    settings in the run's own writable folder (a developer's own, dampers on say, would change the
    runs), and (in a sanitizer build) the leak suppressions for system libraries."""
    env = dict(os.environ)
    env.pop("SDL_VIDEODRIVER", None)
    env.pop("XDG_CONFIG_HOME", None)
    env["SDL_AUDIODRIVER"] = "dummy"
    lsan = env.get("LSAN_OPTIONS", "")
    env["LSAN_OPTIONS"] = (lsan + ":" if lsan else "") + "print_suppressions=0:suppressions=" + SUPPRESSIONS
    return env


def run(args, cwd, env=None, timeout=240):
    """Runs the program to its end; returns (exit code, stdout, stderr)."""
    proc = subprocess.run([ARGS.program] + args, cwd=cwd, env=env if env is not None else base_env(),
                          capture_output=True, text=True, timeout=timeout)
    return proc.returncode, proc.stdout, proc.stderr


def run_flow(name, flow, step="0.0166666667"):
    """Runs a script headless with a fixed step in a fresh work folder `name`, with the package
    assets, a writable folder and an audio log (audio.jsonl) inside it; returns (folder, exit
    code, stderr)."""
    folder = fresh_dir(name)
    write(os.path.join(folder, "flow.txt"), flow)
    rc, _, err = run(["--headless", "--fixed-dt", step, "--script", "flow.txt", "--assets", ARGS.assets,
                      "--writable", os.path.join(folder, "writable"), "--audio-log", "audio.jsonl"], cwd=folder)
    return folder, rc, err


def score_library_flow(row_y):
    """The menu's score-library button, the list, the row at `row_y` (a two-page score) and a
    swipe to its second page, with a shot and a tree of the list and of both pages."""
    return f"""\
at 12 tap 675 525
at 14.5 shot list.png
at 14.5 tree list.json
at 15 tap 640 {row_y}
at 15.5 shot page1.png
at 15.5 tree page1.json
at 16 down 0 900 460
at 16.05 move 0 700 460
at 16.1 move 0 450 460
at 16.12 up 0 400 460
at 16.6 shot page2.png
at 16.6 tree page2.json
"""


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


def png_rows(path, count):
    """The first `count` rows of an 8-bit RGBA PNG file (as written by the program), each as bytes."""
    with open(path, "rb") as f:
        data = f.read()
    width, height = struct.unpack(">II", data[16:24])
    if data[24] != 8 or data[25] != 6:
        raise AssertionError(path + " is not 8-bit RGBA")
    pos, packed = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT":
            packed += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw = zlib.decompressobj().decompress(packed, (width * 4 + 1) * count)
    rows, previous, stride = [], bytearray(width * 4), width * 4
    for y in range(min(count, height)):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 255
            elif kind == 4:
                corner = previous[i - 4] if i >= 4 else 0
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    return rows


def mean_difference(rows_a, rows_b, x0, x1, y0, y1):
    """Mean absolute difference of the R, G and B values in a region (pixels, top-left origin)."""
    total, n = 0, 0
    for y in range(y0, y1):
        a, b = rows_a[y], rows_b[y]
        for x in range(x0, x1):
            for c in range(3):
                total += abs(a[4 * x + c] - b[4 * x + c])
                n += 1
    return total / n


GOLDEN_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
REGENERATE_COMMAND = "scripts/regenerate-golden.sh"


def regenerating():
    """True when the run is to rewrite the golden files instead of checking them."""
    return os.environ.get("PIANO_UPDATE_GOLDEN") == "1"


def regenerate_golden(actual_dir, names):
    """Copies the named files of a run's folder over their golden copies."""
    os.makedirs(GOLDEN_DIR, exist_ok=True)
    for name in names:
        shutil.copyfile(os.path.join(actual_dir, name), os.path.join(GOLDEN_DIR, name))


def text_lines(path):
    """A trace file as lines to diff: a one-line JSON tree dump is spread over one line per value."""
    with open(path, "rb") as f:
        data = f.read().decode("utf-8", "replace")
    if path.endswith(".json"):
        try:
            return json.dumps(json.loads(data), indent=1, ensure_ascii=False).splitlines()
        except ValueError:
            pass
    return data.splitlines()


def short_diff(golden, actual, limit=30):
    lines = list(difflib.unified_diff(text_lines(golden), text_lines(actual), "golden", "actual", n=3,
                                      lineterm=""))
    if len(lines) > limit:
        lines = lines[:limit] + ["... (%d more diff lines)" % (len(lines) - limit)]
    return "\n".join("    " + line for line in lines)


def picture_difference(golden, actual):
    """What differs between two PNG files' pixels, or None when the pixels are the same (the files
    may still differ in their compression)."""
    size_g, size_a = png_size(golden), png_size(actual)
    if size_g != size_a:
        return "    %d x %d pixels, the golden picture is %d x %d" % (size_a + size_g)
    width, height = size_a
    rows_g, rows_a = png_rows(golden, height), png_rows(actual, height)
    count, box = 0, None
    for y in range(height):
        if rows_g[y] == rows_a[y]:
            continue
        for x in range(width):
            if rows_g[y][4 * x:4 * x + 4] != rows_a[y][4 * x:4 * x + 4]:
                count += 1
                box = (x, y, x, y) if box is None else (min(box[0], x), box[1], max(box[2], x), y)
    if count == 0:
        return None
    return "    %d of %d pixels differ, within x %d..%d, y %d..%d (pixels from the top left)" % (
        (count, width * height) + (box[0], box[2], box[1], box[3]))


def golden_differences(actual_dir, names):
    """One report per named file of a run that differs from its golden copy: the actual file's path
    and a short diff (text) or where the pixels differ (PNG). Empty when everything matches."""
    reports = []
    for name in names:
        golden, actual = os.path.join(GOLDEN_DIR, name), os.path.abspath(os.path.join(actual_dir, name))
        if not os.path.exists(golden):
            reports.append("%s: no golden file %s" % (actual, golden))
            continue
        with open(golden, "rb") as g, open(actual, "rb") as a:
            if g.read() == a.read():
                continue
        if name.endswith(".png"):
            detail = picture_difference(golden, actual)
            if detail is None:
                continue
        else:
            detail = short_diff(golden, actual)
        reports.append("%s differs from %s:\n%s" % (actual, golden, detail))
    if reports:
        reports.append("If the change is meant, regenerate the golden files with %s and commit them."
                       % REGENERATE_COMMAND)
    return reports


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
