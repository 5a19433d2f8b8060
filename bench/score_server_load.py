#!/usr/bin/env python3
"""How long a normal client waits for the score server while hostile clients hold connections: a
scoreserver on a free port of 127.0.0.1, IDLE connections that send nothing and SLOW connections
that send their request head a byte every half second; then REQUESTS timed requests of the index
and of a page, one after another. Prints the median and the worst, and the server's descriptors and
resident size before, under and after the load. A measurement, not a test: it asserts nothing.

    bench/score_server_load.py --program build/release/scoreserver [--idle 500] [--slow 50]
"""

import argparse
import json
import os
import resource
import socket
import statistics
import subprocess
import threading
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def status_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


def state(pid):
    return f"{len(os.listdir(f'/proc/{pid}/fd'))} descriptors, {status_kib(pid) / 1024:.1f} MiB resident"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--site", default=os.path.join(ROOT, "scores"))
    parser.add_argument("--idle", type=int, default=500)
    parser.add_argument("--slow", type=int, default=50)
    parser.add_argument("--requests", type=int, default=50)
    args = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, args.idle + args.slow + 256)), hard))

    proc = subprocess.Popen([args.program, "--port", "0", "--root", args.site], stdout=subprocess.PIPE, text=True)
    base = proc.stdout.readline().split(" at ", 1)[1].split(" ", 1)[0]
    port = int(base.rsplit(":", 1)[1])
    index = json.loads(urllib.request.urlopen(base + "/korvel/image1.php").read().decode("utf-8"))
    page = index["data"][0]["url"].split(",")[0][len(base):]
    print("before:", state(proc.pid))

    hold = [socket.create_connection(("127.0.0.1", port)) for _ in range(args.idle)]
    slow = [socket.create_connection(("127.0.0.1", port)) for _ in range(args.slow)]
    stop = threading.Event()

    def drip():
        head = b"GET /korvel/image1.php HTTP/1.1\r\nX-Padding: " + b"x" * 4000
        for i in range(len(head)):
            for s in slow:
                try:
                    s.send(head[i:i + 1])
                except OSError:
                    pass
            if stop.wait(0.5):
                return

    dripper = threading.Thread(target=drip, daemon=True)
    dripper.start()
    time.sleep(1.0)
    print(f"under {args.idle} idle and {args.slow} slow connections:", state(proc.pid))
    for target in ["/korvel/image1.php", page]:
        took = []
        for _ in range(args.requests):
            start = time.monotonic()
            urllib.request.urlopen(base + target, timeout=30).read()
            took.append((time.monotonic() - start) * 1000)
        print(f"  {target}: median {statistics.median(took):.2f} ms, worst {max(took):.2f} ms "
              f"({args.requests} requests; the goal is under 1000 ms)")
    stop.set()
    dripper.join()
    for s in hold + slow:
        s.close()
    time.sleep(1.0)
    print("after the clients left:", state(proc.pid))
    proc.terminate()
    proc.wait()


if __name__ == "__main__":
    main()
