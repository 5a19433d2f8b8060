"""The score library in the browser build, against the score site served beside the page
(site/scores/, the same origin): the menu's button lists the served index, a two-page score opens
the viewer with both pages drawn; a score whose pages the server does not have shows the library's
notice; leaving the list while a page is on its way aborts that download in the browser, so the
next score opens at once instead of waiting behind it."""

import json
import os
import threading

import e2e_common as e2e
import web_page
from web_page import WebPage

with open(os.path.join(web_page.SOURCE, "scores", "site.json"), encoding="utf-8") as f:
    SCORES = json.load(f)["scores"]
TITLES = [s["title"] for s in SCORES]
# The first scores of the index, each with the part it plays here.
OPENED, MISSING, STALLED = "小星星", "两只老虎", "欢乐颂"


def stems(title):
    pages = next(s["pages"] for s in SCORES if s["title"] == title)
    return [os.path.basename(p) for p in pages]


class ScoreServer:
    """What the test's server did: when the stalled page was asked for, and when the browser
    closed its connection."""
    stall_began = threading.Event()
    stall_dropped = threading.Event()
    release = threading.Event()


def handler_class():
    base = web_page.load_serve_web().IsolatedHandler

    class Handler(base):
        def do_GET(self):
            name = os.path.basename(self.path)
            if self.path.startswith("/scores/pages/") and name in stems(MISSING):
                self.send_error(404)
            elif self.path.startswith("/scores/pages/") and name in stems(STALLED):
                self.stall()
            else:
                super().do_GET()

        def stall(self):
            # The headers and a first byte, then one byte a second: the transfer never goes quiet
            # for its read time-out and never ends, unless the browser gives it up.
            self.send_response(200)
            self.send_header("Content-Type", "image/jpeg")
            self.send_header("Content-Length", "100000")
            self.end_headers()
            ScoreServer.stall_began.set()
            try:
                while not ScoreServer.release.wait(1.0):
                    self.wfile.write(b"\xff")
                    self.wfile.flush()
            except OSError:
                ScoreServer.stall_dropped.set()

    return Handler


class WebScoresTest(WebPage):
    @classmethod
    def serve(cls, folder):
        return web_page.load_serve_web().serve(folder, handler_class=handler_class())

    @classmethod
    def tearDownClass(cls):
        ScoreServer.release.set()
        super().tearDownClass()

    def open_library(self):
        """From a fresh page: the splash skipped with a key, the menu's score-library button."""
        self.open_page()
        self.wait_for(lambda: self.tree()["scene"] != "LoadingScene" or self.key(" ", "Space", 32), 30)
        self.open_library_from_menu()

    def open_library_from_menu(self):
        menu = self.wait_for_scene("MainScene", 10)
        self.tap_node([n for n in e2e.walk(menu["nodes"]) if n.get("picture") == "jianpumodel.png"][0])
        return self.wait_for_scene("SelectPuzi", 15)

    def row_titles(self):
        return [n["text"] for n in e2e.walk(self.tree()["nodes"]) if n["kind"] == "Label" and n.get("text") in TITLES]

    def tap_row(self, title):
        rows = [n for n in e2e.walk(self.tree()["nodes"]) if n["kind"] == "Label" and n.get("text") == title]
        self.assertTrue(rows, "no row %s in the list: %s" % (title, self.row_titles()))
        self.tap_node(rows[0])

    @staticmethod
    def page_area_drawn(rows):
        """Whether canvas y 310-615 (rows 105-410, top down) shows notation on a white page."""
        dark = light = 0
        for y in range(110, 405):
            row = rows[y]
            for x in range(0, 1280 * 4, 4):
                value = row[x] + row[x + 1] + row[x + 2]
                dark += value < 200
                light += value > 700
        return dark > 2000 and light > 100000

    def test_the_list_shows_the_served_index_and_a_score_opens_with_its_pages_drawn(self):
        self.open_library()
        # The rows in sight, from the top, are the served index's first scores in its order.
        shown = self.wait_for(self.row_titles, 10)
        self.assertGreaterEqual(len(shown), 3)
        self.assertEqual(shown, TITLES[:len(shown)])

        self.tap_row(OPENED)
        viewer = self.wait_for_scene("GamePuzi", 20)
        views = [n for n in e2e.walk(viewer["nodes"]) if n["kind"] == "PagedView"]
        self.assertEqual(len(views), 1)
        self.assertEqual(views[0]["page"], 0)
        boxes = [n for n in e2e.walk(views[0]["children"]) if n["kind"] == "ImageBox"]
        # Both pages, stored in the writable folder under their own names, the first in view.
        self.assertEqual([os.path.basename(b["picture"]) for b in boxes],
                         [os.path.splitext(stem)[0] + ".png" for stem in stems(OPENED)])
        self.assertEqual(boxes[0]["box"], [0, 310, 1280, 615])
        # A page is black notation on white: the page area holds plenty of both, which no blank or
        # undecoded picture does. The picture is decoded on a loader thread: it shows a few frames on.
        drawn = self.wait_for(lambda: self.page_area_drawn(self.canvas_rows()), 10)
        web_page.write_png(os.path.join(web_page.WORK, "viewer.png"), self.canvas_rows())
        self.assertTrue(drawn, "no page drawn in the viewer (see viewer.png)")

    def test_a_score_missing_on_the_server_shows_the_notice(self):
        self.open_library()
        self.wait_for(self.row_titles, 10)
        self.tap_row(MISSING)
        notice = self.node("scoreNotice", 15)
        self.assertEqual(notice["text"], "乐谱下载失败，请稍后再试")
        self.assertEqual(self.tree()["scene"], "SelectPuzi")
        self.assertFalse([n for n in e2e.walk(self.tree()["nodes"]) if n.get("name") == "pageSpinner"])

    def test_leaving_the_list_aborts_its_download_and_the_next_score_opens(self):
        self.open_library()
        self.wait_for(self.row_titles, 10)
        self.tap_row(STALLED)
        self.assertTrue(ScoreServer.stall_began.wait(15), "the stalled page was never asked for")
        self.node("pageSpinner")
        self.assertEqual(self.node("pageProgress")["text"], "0/2")  # no page in yet of two
        back = [n for n in e2e.walk(self.tree()["nodes"]) if n.get("picture") == "back.png"]
        self.tap_node(back[0])
        self.wait_for_scene("MainScene", 10)
        # The browser closes the connection of the aborted fetch.
        self.assertTrue(ScoreServer.stall_dropped.wait(15), "the stalled download was not aborted")
        self.open_library_from_menu()
        self.wait_for(self.row_titles, 10)
        self.tap_row(OPENED)
        self.wait_for_scene("GamePuzi", 20)


if __name__ == "__main__":
    web_page.main()
