"""The score server as its own program (on a free port of 127.0.0.1): the index points at the server,
its pages are the site's JPEG files, nothing outside the site is served, it keeps answering while
hundreds of idle and slow clients hold connections, and it ends cleanly on SIGTERM. And the game's
own server: without --score-server the program serves the site itself."""

import json
import os
import resource
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest
import urllib.error
import urllib.request

import e2e_common as e2e

SERVER = None
SITE = None


def fetch(url):
    try:
        with urllib.request.urlopen(url, timeout=10) as reply:
            return reply.status, reply.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()


def start_server():
    """A scoreserver on a free port; returns (process, base URL)."""
    proc = subprocess.Popen([SERVER, "--port", "0", "--root", SITE], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, env=e2e.base_env())
    line = proc.stdout.readline()
    # "scoreserver: serving ROOT at http://127.0.0.1:PORT (index ...)"
    return proc, line.split(" at ", 1)[1].split(" ", 1)[0] if " at " in line else ""


class ScoreServerProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.proc, cls.base = start_server()

    @classmethod
    def tearDownClass(cls):
        if cls.proc.poll() is None:
            cls.proc.kill()
            cls.proc.wait()
        cls.proc.stdout.close()
        cls.proc.stderr.close()

    def test_index_points_at_the_server_and_pages_are_the_sites(self):
        self.assertTrue(self.base.startswith("http://127.0.0.1:"), self.base)
        status, body = fetch(self.base + "/korvel/image1.php")
        self.assertEqual(status, 200)
        scores = json.loads(body.decode("utf-8"))["data"]
        with open(os.path.join(SITE, "site.json"), encoding="utf-8") as f:
            site = json.load(f)["scores"]
        self.assertEqual([s["geming"] for s in scores], [s["title"] for s in site])
        self.assertGreaterEqual(len(scores), 8)
        self.assertEqual(sorted({s["zhang"] for s in scores}), [1, 2, 3])
        for score, entry in zip(scores, site):
            urls = score["url"].split(",")
            self.assertEqual(len(urls), score["zhang"])
            self.assertEqual(urls, [self.base + "/" + page for page in entry["pages"]])
        status, page = fetch(scores[0]["url"].split(",")[0])
        self.assertEqual(status, 200)
        self.assertEqual(page[:3], b"\xff\xd8\xff")  # a JPEG file
        with open(os.path.join(SITE, site[0]["pages"][0]), "rb") as f:
            self.assertEqual(page, f.read())

    def test_nothing_outside_the_site(self):
        for target in ["/../CMakeLists.txt", "/%2e%2e/CMakeLists.txt", "/pages/../../README.md", "/nothing.jpg"]:
            status, body = fetch(self.base + target)
            self.assertEqual(status, 404, target)

    def test_ends_on_sigterm(self):
        proc = subprocess.Popen([SERVER, "--port", "0", "--root", SITE], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, env=e2e.base_env())
        proc.stdout.readline()
        proc.send_signal(signal.SIGTERM)
        self.assertEqual(proc.wait(timeout=30), 0)

    def test_bad_arguments_are_one_line_errors(self):
        for args, says in [(["--port", "70000"], "port"), (["--root", "/nonexistent"], "not found"),
                           (["--bogus"], "unknown option")]:
            proc = subprocess.run([SERVER] + args, capture_output=True, text=True, timeout=30, env=e2e.base_env())
            self.assertNotEqual(proc.returncode, 0, args)
            self.assertIn(says, proc.stderr, args)


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


# The hostile load: connections that never send a byte, and connections that send their request
# head one byte at a time, half a second apart, never finishing it.
IDLE_CONNECTIONS = 500
SLOW_CONNECTIONS = 50
# The goal is an answer within 1 s; the test allows 5 s so that a loaded shared machine (a sanitizer
# build on two cores) does not fail it, which still catches a server that makes the normal client
# wait for the hostile ones (tens of seconds, or for as long as they drip). The time measured is
# printed; bench/score_server_load.py measures it on a release build.
ANSWER_BOUND_S = 5.0


class HostileClientsTest(unittest.TestCase):
    def setUp(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        wanted = IDLE_CONNECTIONS + SLOW_CONNECTIONS + 200
        if soft < wanted:
            resource.setrlimit(resource.RLIMIT_NOFILE, (min(wanted, hard), hard))
        self.proc, self.base = start_server()
        self.port = int(self.base.rsplit(":", 1)[1])
        self.sockets = []
        self.stop_drip = threading.Event()

    def tearDown(self):
        self.stop_drip.set()
        for s in self.sockets:
            s.close()
        self.proc.kill()
        self.proc.wait()
        self.proc.stdout.close()
        self.proc.stderr.close()

    def connect(self):
        s = socket.create_connection(("127.0.0.1", self.port), timeout=10)
        self.sockets.append(s)
        return s

    def drip(self, slow):
        head = b"GET /korvel/image1.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + b"x" * 4000
        for i in range(len(head)):
            for s in slow:
                try:
                    s.send(head[i:i + 1])
                except OSError:
                    pass
            if self.stop_drip.wait(0.5):
                return

    def timed_get(self, target):
        start = time.monotonic()
        status, body = fetch(self.base + target)
        return status, body, time.monotonic() - start

    def test_a_normal_client_is_answered_while_idle_and_slow_clients_hold_connections(self):
        self.assertTrue(self.base, "the server did not start")
        fds_before = descriptors(self.proc.pid)  # at rest: no connection open
        status, _, _ = self.timed_get("/korvel/image1.php")
        self.assertEqual(status, 200)
        rss_before = resident_kib(self.proc.pid)

        for _ in range(IDLE_CONNECTIONS):
            self.connect()
        slow = [self.connect() for _ in range(SLOW_CONNECTIONS)]
        dripper = threading.Thread(target=self.drip, args=(slow,), daemon=True)
        dripper.start()
        time.sleep(1.0)  # let the drip start and the server take every connection in

        page = json.loads(fetch(self.base + "/korvel/image1.php")[1].decode("utf-8"))["data"][0]["url"]
        page = page.split(",")[0][len(self.base):]
        for target in ["/korvel/image1.php", page]:
            status, body, took = self.timed_get(target)
            print(f"answer to {target} with {IDLE_CONNECTIONS} idle and {SLOW_CONNECTIONS} slow "
                  f"connections open: {took * 1000:.0f} ms", file=sys.stderr)
            self.assertEqual(status, 200, target)
            self.assertGreater(len(body), 0)
            self.assertLess(took, ANSWER_BOUND_S, target)

        self.stop_drip.set()
        dripper.join()
        for s in self.sockets:
            s.close()
        self.sockets = []
        # Once the clients have gone, the server's descriptors and memory return to their level.
        deadline = time.monotonic() + 20
        while descriptors(self.proc.pid) > fds_before and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertLessEqual(descriptors(self.proc.pid), fds_before)
        self.assertLess(resident_kib(self.proc.pid), rss_before + 32 * 1024)


# The menu's score-library button, the list, the fourth row (送别, two pages), a swipe, the list again.
LIBRARY_FLOW = e2e.score_library_flow(447) + "at 16.6 quit\n"


class BuiltInScoreServerTest(unittest.TestCase):
    def test_the_score_library_works_offline_on_the_built_in_site(self):
        folder = e2e.fresh_dir("score_server_library")
        e2e.write(os.path.join(folder, "flow.txt"), LIBRARY_FLOW)
        writable = os.path.join(folder, "writable")
        rc, out, err = e2e.run(["--headless", "--fixed-dt", "0.0166666667", "--script", "flow.txt", "--assets",
                                e2e.ARGS.assets, "--writable", writable, "--log", "debug.log"], cwd=folder)
        self.assertEqual(rc, 0, err)
        with open(os.path.join(SITE, "site.json"), encoding="utf-8") as f:
            site = json.load(f)["scores"]
        listing = e2e.load_tree(os.path.join(folder, "list.json"))
        self.assertEqual(listing["scene"], "SelectPuzi")
        texts = [n.get("text") for n in e2e.walk(listing["nodes"]) if n.get("text")]
        for entry in site[:8]:  # the rows in view
            self.assertIn(entry["title"], texts)
        self.assertEqual(site[3]["title"], "送别")

        viewer = e2e.load_tree(os.path.join(folder, "page1.json"))
        self.assertEqual(viewer["scene"], "GamePuzi")
        for page in site[3]["pages"]:  # stored under their base names, as the site serves them
            name = os.path.splitext(os.path.basename(page))[0] + ".png"
            with open(os.path.join(writable, name), "rb") as a, open(os.path.join(SITE, page), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
        turned = [n for n in e2e.walk(e2e.load_tree(os.path.join(folder, "page2.json"))["nodes"])
                  if n.get("kind") == "PagedView"]
        self.assertEqual([n.get("page") for n in turned], [1])


    def test_the_game_serves_its_site_when_given_no_server(self):
        folder = e2e.fresh_dir("score_server_builtin")
        e2e.write(os.path.join(folder, "quit.txt"), "at 0.5 quit\n")
        rc, out, err = e2e.run(["--headless", "--fixed-dt", "0.0166666667", "--script", "quit.txt", "--assets",
                                e2e.ARGS.assets, "--writable", os.path.join(folder, "writable"), "--log", "debug.log"],
                               cwd=folder)
        self.assertEqual(rc, 0, err)
        with open(os.path.join(folder, "debug.log"), encoding="utf-8") as f:
            log = f.read()
        self.assertRegex(log, r"score site .*scores served at http://127\.0\.0\.1:\d+")

        rc, out, err = e2e.run(["--headless", "--fixed-dt", "0.0166666667", "--script", "quit.txt", "--assets",
                                e2e.ARGS.assets, "--writable", os.path.join(folder, "writable"), "--log", "other.log",
                                "--score-server", "http://192.0.2.1:9"], cwd=folder)
        self.assertEqual(rc, 0, err)
        with open(os.path.join(folder, "other.log"), encoding="utf-8") as f:
            self.assertNotIn("score site", f.read())


if __name__ == "__main__":
    # --scoreserver PROGRAM and --site DIR are this test's own; the rest is the common set.
    SERVER, SITE = e2e.take_args("--scoreserver", "--site")
    e2e.main()
