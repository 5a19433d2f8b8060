#!/usr/bin/env python3
"""Resident size and CPU of the real program on each screen, in a window under Xvfb and headless,
both on the real clock (60 frames a second at most), and the time from start to the end of the
first frame. Prints a Markdown table (the README's performance table comes from it).

    bench/screen_costs.py [--program build/release/pianogame] [--modes window,headless]

A script walks through the screens; for each one the program is left alone for a few seconds
after it settles, and the figures are read from /proc: resident size (VmRSS) at the end of that
span, CPU time (user + system, all threads) over it as a share of one core, and the thread count.
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import e2e_common  # noqa: E402  (its Xvfb helper)

# Each screen: its name, the script lines that bring it up (host seconds), and the span measured.
SCREENS = [
    ("splash (loading)", [], (2.0, 7.0)),
    ("menu, idle", [], (13.0, 20.0)),
    ("menu + tutorial picture", ["at 21 tap 525 525"], (23.0, 27.0)),
    ("drum kit, idle", ["at 28 tap 1200 680", "at 29 tap 675 375"], (31.0, 35.0)),
    ("song list, idle", ["at 36 tap 1180 680", "at 37 tap 900 450"], (39.0, 43.0)),
    ("free-play keyboards, idle", ["at 44 tap 1180 680", "at 45 tap 600 225"], (47.0, 51.0)),
    ("play scene, first seconds (no taps)", ["at 52 tap 1200 680", "at 53 tap 900 450", "at 54.5 tap 1050 515"],
     (58.0, 63.0)),
]
QUIT_AT = 64.0
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def status(pid):
    values = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            values[key] = value.split()[0] if value.split() else ""
    return values


def command(args, folder, script_name, headless):
    cmd = [args.program, "--assets", args.assets, "--writable", os.path.join(folder, "writable"),
           "--script", script_name, "--log", os.path.join(folder, "debug.log")]
    if headless:
        cmd.insert(1, "--headless")
    return cmd


def measure_screens(args, env, headless):
    folder = tempfile.mkdtemp(prefix="screen_costs_")
    lines = [line for _, setup, _ in SCREENS for line in setup] + ["at %g quit" % QUIT_AT]
    with open(os.path.join(folder, "walk.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    proc = subprocess.Popen(command(args, folder, "walk.txt", headless), cwd=folder, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    start = time.monotonic()
    rows = []
    try:
        for name, _, (begin, end) in SCREENS:
            time.sleep(max(0.0, start + begin - time.monotonic()))
            cpu0, wall0 = cpu_seconds(proc.pid), time.monotonic()
            time.sleep(max(0.0, start + end - time.monotonic()))
            cpu1, wall1 = cpu_seconds(proc.pid), time.monotonic()
            s = status(proc.pid)
            rows.append((name, int(s["VmRSS"]) / 1024.0, 100.0 * (cpu1 - cpu0) / (wall1 - wall0),
                         int(s["Threads"])))
        peak = int(status(proc.pid)["VmHWM"]) / 1024.0
    finally:
        _, err = proc.communicate(timeout=60)
    if proc.returncode != 0:
        raise SystemExit("the program failed (%d): %s" % (proc.returncode, err.decode(errors="replace")))
    return rows, peak


def startup_seconds(args, env, headless, runs):
    """From exec to the first frame's tree dump on disk (median of `runs`); the program is then
    stopped, so the sample preload that goes on behind the first frames is not counted."""
    folder = tempfile.mkdtemp(prefix="screen_costs_start_")
    with open(os.path.join(folder, "first.txt"), "w") as f:
        f.write("at 0 tree first.json\nat 30 quit\n")
    times = []
    for _ in range(runs):
        dump = os.path.join(folder, "first.json")
        if os.path.exists(dump):
            os.remove(dump)
        begin = time.monotonic()
        proc = subprocess.Popen(command(args, folder, "first.txt", headless), cwd=folder, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while not os.path.exists(dump) and proc.poll() is None:
            time.sleep(0.002)
        times.append(time.monotonic() - begin)
        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=60)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "release", "pianogame"))
    parser.add_argument("--assets", default=os.path.join(ROOT, "assets"))
    parser.add_argument("--modes", default="window,headless")
    parser.add_argument("--startup-runs", type=int, default=5)
    args = parser.parse_args()
    args.program, args.assets = os.path.abspath(args.program), os.path.abspath(args.assets)

    print("| screen | mode | resident MiB | CPU % of a core | threads |")
    print("|---|---|---:|---:|---:|")
    footer = []
    for mode in args.modes.split(","):
        headless = mode == "headless"
        xvfb = None if headless else e2e_common.Xvfb()
        try:
            env = dict(os.environ) if headless else xvfb.env()
            rows, peak = measure_screens(args, env, headless)
            start = startup_seconds(args, env, headless, args.startup_runs)
        finally:
            if xvfb:
                xvfb.close()
        label = "headless" if headless else "window (Xvfb)"
        for name, rss, cpu, threads in rows:
            print("| %s | %s | %.0f | %.0f | %d |" % (name, label, rss, cpu, threads))
        footer.append("%s: peak resident %.0f MiB, start to first frame %.2f s" % (label, peak, start))
    print()
    for line in footer:
        print("- " + line)


if __name__ == "__main__":
    main()
