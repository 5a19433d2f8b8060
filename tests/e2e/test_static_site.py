"""The score site on an ordinary web server: the site tool's output for a one-, a two- and a
three-page score, served by nginx (started here as a plain process on a free loopback port, with its
configuration in the test's folder), works with the game exactly as the built-in server does: the
same list, the same viewer pages, the same stored page files. The index's addresses are relative to
the index, so the site works under any folder of the server; a site made with --base-url names its
pages in full."""

import glob
import json
import os
import shutil
import socket
import subprocess
import time
import unittest

import e2e_common as e2e

NGINX = shutil.which("nginx") or "/usr/sbin/nginx"
SCORESITE = None
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
STEP = "0.0166666667"

# Served as the site tool writes them: the index (a ".php" name, JSON inside) and JPEG pages. The
# master process stays in the foreground and serves itself, so nginx runs the same as root (no
# switch to another user) and as an ordinary user; every file it writes is in its own folder.
CONFIG = """\
daemon off;
master_process off;
worker_processes 1;
pid {folder}/nginx.pid;
error_log {folder}/error.log;
events {{ worker_connections 64; }}
http {{
    access_log {folder}/access.log;
    client_body_temp_path {folder}/temp/body;
    proxy_temp_path {folder}/temp/proxy;
    fastcgi_temp_path {folder}/temp/fastcgi;
    uwsgi_temp_path {folder}/temp/uwsgi;
    scgi_temp_path {folder}/temp/scgi;
    types {{ application/json php json; image/jpeg jpg; }}
    default_type application/octet-stream;
    server {{
        listen 127.0.0.1:{port};
{locations}
    }}
}}
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Nginx:
    """nginx serving each folder of `sites` ({"/scores/": DIR}) on 127.0.0.1, on a port it is
    free to take (another port is tried when one is taken between the choice and the start).
    `sites` may also be the server block's own lines, as text."""

    def __init__(self, folder, sites):
        os.makedirs(os.path.join(folder, "temp"), exist_ok=True)
        locations = sites if isinstance(sites, str) else "\n".join(
            "        location %s { alias %s/; }" % (url, path) for url, path in sites.items())
        for _ in range(5):
            self.port = free_port()
            config = os.path.join(folder, "nginx.conf")
            e2e.write(config, CONFIG.format(folder=folder, port=self.port, locations=locations))
            with open(os.path.join(folder, "nginx.out"), "w") as out:
                self.proc = subprocess.Popen([NGINX, "-p", folder, "-c", config, "-e", os.path.join(folder, "error.log")],
                                             stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
            if self._answers():
                return
            self.close()
        with open(os.path.join(folder, "error.log"), encoding="utf-8", errors="replace") as f:
            raise AssertionError("nginx did not start:\n" + f.read())

    def _answers(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and self.proc.poll() is None:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return True
            except OSError:
                time.sleep(0.05)
        return False

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def sources_by_page_count(folder):
    """Copies the first score source of the library that has one, two and three pages into
    `folder`; returns their titles by page count."""
    with open(os.path.join(SOURCE, "scores", "site.json"), encoding="utf-8") as f:
        scores = json.load(f)["scores"]
    os.makedirs(folder)
    titles = {}
    for count in (1, 2, 3):
        score = next(s for s in scores if len(s["pages"]) == count)
        stem = os.path.basename(score["pages"][0])[:-len("_1.jpg")]
        source, = glob.glob(os.path.join(SOURCE, "assets-src", "scores", "*_%s.score" % stem))
        shutil.copy(source, folder)
        titles[count] = score["title"]
    return titles


def make_site(sources, out, base=None):
    command = [SCORESITE, "--scores", sources, "--out", out] + (["--base-url", base] if base else [])
    proc = subprocess.run(command, capture_output=True, text=True, timeout=120, env=e2e.base_env())
    if proc.returncode != 0:
        raise AssertionError("scoresite failed: " + proc.stderr)
    with open(os.path.join(out, "site.json"), encoding="utf-8") as f:
        return json.load(f)["scores"]


# What a run keeps: the list, and each page of the three scores as the viewer shows it.
CAPTURES = ["list"] + ["score%d_page%d" % (count, page) for count in (1, 2, 3) for page in range(1, count + 1)]


def library_flow(rows):
    """The menu's score-library button, then for each score (by page count) its row of the list,
    a swipe to each further page, and the viewer's list button; `rows` maps a page count to the
    row's index from the top."""
    lines = ["at 12 tap 675 525", "at 14.5 shot list.png", "at 14.5 tree list.json"]
    t = 15.0
    for count in (1, 2, 3):
        lines.append("at %.2f tap 640 %d" % (t, 630 - 60 * rows[count]))
        t += 0.5
        for page in range(1, count + 1):
            if page > 1:
                lines += ["at %.2f down 0 900 460" % t, "at %.2f move 0 700 460" % (t + 0.05),
                          "at %.2f move 0 450 460" % (t + 0.1), "at %.2f up 0 400 460" % (t + 0.12)]
                t += 0.6
            name = "score%d_page%d" % (count, page)
            lines += ["at %.2f shot %s.png" % (t, name), "at %.2f tree %s.json" % (t, name)]
        t += 0.5
        lines.append("at %.2f tap 1180 665" % t)
        t += 0.5
    lines.append("at %.2f quit" % t)
    return "\n".join(lines) + "\n"


class StaticSiteTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        work = e2e.fresh_dir("static_site")
        sources = os.path.join(work, "sources")
        cls.titles = sources_by_page_count(sources)
        cls.site_dir = os.path.join(work, "site")
        cls.site = make_site(sources, cls.site_dir)
        rows = {len(s["pages"]): i for i, s in enumerate(cls.site)}
        cls.flow = library_flow(rows)
        # The relative site in a folder of its own, and one made for its full address (as for a
        # content network) in another.
        cls.cdn_dir = os.path.join(work, "site_cdn")
        cls.server_dir = os.path.join(work, "nginx")
        cls.nginx = Nginx(cls.server_dir, {"/scores/": cls.site_dir, "/cdn/": cls.cdn_dir})
        try:
            cls.base = "http://127.0.0.1:%d" % cls.nginx.port
            make_site(sources, cls.cdn_dir, base=cls.base + "/cdn/")
            cls.builtin = cls.play("builtin", ["--score-site", cls.site_dir])
            cls.relative = cls.play("relative", ["--score-server", cls.base + "/scores"])
            cls.cdn = cls.play("cdn", ["--score-server", cls.base + "/cdn"])
        finally:
            cls.nginx.close()

    @classmethod
    def play(cls, name, server_args):
        folder = e2e.fresh_dir("static_site_" + name)
        e2e.write(os.path.join(folder, "flow.txt"), cls.flow)
        rc, _, err = e2e.run(["--headless", "--fixed-dt", STEP, "--script", "flow.txt", "--assets", e2e.ARGS.assets,
                              "--writable", os.path.join(folder, "writable"), "--log", "debug.log"] + server_args,
                             cwd=folder)
        return folder, rc, err

    def capture(self, run, name):
        """A tree dump as text, with the run's own folder named alike in every run."""
        folder = run[0]
        with open(os.path.join(folder, name + ".json"), encoding="utf-8") as f:
            return f.read().replace(folder, "RUN")

    def test_the_built_in_server_shows_every_page(self):
        folder, rc, err = self.builtin
        self.assertEqual(rc, 0, err)
        listing = e2e.load_tree(os.path.join(folder, "list.json"))
        self.assertEqual(listing["scene"], "SelectPuzi")
        labels = [n["text"] for n in e2e.walk(listing["nodes"]) if n["kind"] == "Label"]
        self.assertEqual(sorted(labels), sorted(self.titles.values()))
        for count in (1, 2, 3):
            for page in range(1, count + 1):
                tree = e2e.load_tree(os.path.join(folder, "score%d_page%d.json" % (count, page)))
                self.assertEqual(tree["scene"], "GamePuzi")
                views = [n for n in e2e.walk(tree["nodes"]) if n["kind"] == "PagedView"]
                self.assertEqual([v["page"] for v in views], [page - 1])

    def test_nginx_serves_the_site_exactly_as_the_built_in_server(self):
        for run in (self.relative, self.cdn):
            folder, rc, err = run
            self.assertEqual(rc, 0, err)
            for name in CAPTURES:
                with self.subTest(run=os.path.basename(folder), capture=name):
                    self.assertEqual(self.capture(run, name), self.capture(self.builtin, name))
                    with open(os.path.join(folder, name + ".png"), "rb") as a, \
                            open(os.path.join(self.builtin[0], name + ".png"), "rb") as b:
                        self.assertTrue(a.read() == b.read(), name + ".png differs from the built-in server's")
            # The stored pages are the site's files, byte for byte.
            for score in self.site:
                for page in score["pages"]:
                    stored = os.path.join(folder, "writable", os.path.basename(page)[:-4] + ".png")
                    with open(stored, "rb") as a, open(os.path.join(self.site_dir, page), "rb") as b:
                        self.assertTrue(a.read() == b.read(), stored)

    def test_the_pages_came_from_nginx_at_the_addresses_the_index_gives(self):
        with open(os.path.join(self.server_dir, "access.log"), encoding="utf-8") as f:
            served = [line.split('"')[1] for line in f if '"GET ' in line and '" 200 ' in line]
        pages = [p for s in self.site for p in s["pages"]]
        for folder in ("/scores/", "/cdn/"):
            self.assertIn("GET %skorvel/image1.php HTTP/1.1" % folder, served)
            for page in pages:
                self.assertIn("GET %s%s HTTP/1.1" % (folder, page), served)
        with open(os.path.join(self.site_dir, "korvel", "image1.php"), encoding="utf-8") as f:
            relative = json.load(f)["data"]
        with open(os.path.join(self.cdn_dir, "korvel", "image1.php"), encoding="utf-8") as f:
            full = json.load(f)["data"]
        for a, b, score in zip(relative, full, self.site):
            self.assertEqual(a["url"], ",".join("../" + p for p in score["pages"]))
            self.assertEqual(b["url"], ",".join(self.base + "/cdn/" + p for p in score["pages"]))


if __name__ == "__main__":
    # --scoresite PROGRAM is this test's own; the rest is the common set.
    SCORESITE, = e2e.take_args("--scoresite")
    e2e.main()
