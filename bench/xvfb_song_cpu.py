#!/usr/bin/env python3
"""CPU of the program plus Xvfb while two minutes of challenge songs play in a real 1280 x 720
window under Xvfb, in real time, with the perfect player's taps (so the hit effects run too).
Prints the share of one core each process used over those two minutes and the frame statistics
the program logs. A measurement, not a test: run it by hand on a quiet machine with a Release build:

    bench/xvfb_song_cpu.py --program build/release/pianogame \\
        --perfect-player build/release/tools/perfect_player/perfect_player
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STEP = 1.0 / 60.0  # the planned taps assume 60 frames a second, which the window keeps
MEASURE = 120.0


def clock_ticks(pid):
    """utime + stime of a process, in clock ticks."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def songs_of(assets, list_file):
    with open(os.path.join(assets, list_file), encoding="utf-8") as f:
        return [(line.split("-", 1)[1].split("=", 1)[0]) for line in f.read().split("\n") if line]


def plan(perfect_player, assets, path, build_frame):
    out = subprocess.run([perfect_player, os.path.join(assets, "gangxml", path), "--dt", repr(STEP),
                          "--build-time", repr(build_frame * STEP)], capture_output=True, text=True,
                         check=True).stdout
    lines = [line for line in out.splitlines() if line.startswith("at ")]
    result = round(float([l for l in out.splitlines() if l.startswith("# result")][0].split()[2]) / STEP)
    return lines, result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--perfect-player", required=True)
    parser.add_argument("--assets", default=os.path.join(ROOT, "assets"))
    args = parser.parse_args()
    args.program, args.assets = os.path.abspath(args.program), os.path.abspath(args.assets)

    # The menu, the pop list, its first song and the next ones by the result screen's button.
    lines = ["at 11 tap 900 450", "at 12 tap 250 460"]
    build = round(13.0 / STEP)
    lines.append("at %.10f tap 1050 515" % (build * STEP))
    start = build * STEP
    for path in songs_of(args.assets, "liuxingyinyue.txt"):
        taps, result = plan(args.perfect_player, args.assets, path, build)
        lines += taps
        lines.append("at %.10f tap 640 170" % ((result + 30) * STEP))
        build = result + 31
        if build * STEP > start + MEASURE:
            break
    lines.append("at %.3f quit" % (start + MEASURE + 1))
    lines.sort(key=lambda line: float(line.split()[1]))

    work = tempfile.mkdtemp(prefix="pianogame-xvfb-")
    with open(os.path.join(work, "run.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    display = b""
    while not display.endswith(b"\n"):
        byte = os.read(read_end, 1)
        if not byte:
            sys.exit("Xvfb did not start")
        display += byte
    os.close(read_end)
    env = dict(os.environ, DISPLAY=":" + display.decode().strip(), SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)
    game = None
    try:
        game = subprocess.Popen([args.program, "--script", "run.txt", "--assets", args.assets, "--writable",
                                 os.path.join(work, "writable"), "--log", "debug.log"], cwd=work, env=env)
        began = time.monotonic()
        time.sleep(max(0.0, start - (time.monotonic() - began)))
        t0, g0, x0 = time.monotonic(), clock_ticks(game.pid), clock_ticks(xvfb.pid)
        time.sleep(MEASURE)
        t1, g1, x1 = time.monotonic(), clock_ticks(game.pid), clock_ticks(xvfb.pid)
        game.wait(timeout=60)
    finally:
        if game and game.poll() is None:
            game.kill()
        xvfb.terminate()
        xvfb.wait()
    hz = os.sysconf("SC_CLK_TCK")
    seconds = t1 - t0
    game_share = (g1 - g0) / hz / seconds * 100
    xvfb_share = (x1 - x0) / hz / seconds * 100
    print("over %.1f s of play: program %.1f %%, Xvfb %.1f %%, together %.1f %% of one core"
          % (seconds, game_share, xvfb_share, game_share + xvfb_share))
    with open(os.path.join(work, "debug.log"), encoding="utf-8", errors="replace") as f:
        stats = [line.strip() for line in f if re.search(r"frames in .* ms of work per frame", line)]
    for line in stats:
        print(line)


if __name__ == "__main__":
    main()
