"""The score library through the real program, headless with a fixed step, against a score server
on loopback: the menu's button shows the list of the served index, a two-page score opens the
viewer with its pages in order, a swipe turns to the second page, and the list button goes back.
The screenshots of the list and of both viewer pages stay in the work folder."""

import http.server
import os
import threading
import unittest

import e2e_common as e2e

STEP = "0.0166666667"

FLOW = e2e.score_library_flow(570) + """\
at 17 tap 1180 665
at 17.5 tree back.json
at 17.5 quit
"""

TITLES = ["小星星", "茉莉花", "欢乐颂"]


def serve(assets):
    """A loopback server of an index with a one-, a two- and a three-page score; the pages are
    package pictures of different sizes. Returns (server, base address)."""
    pages = {"/pages/one.jpg": "bg1.png", "/pages/two-1.jpg": "cell.png", "/pages/two-2.jpg": "jiaocheng1.png",
             "/pages/three-1.jpg": "back.png", "/pages/three-2.jpg": "bg1.png", "/pages/three-3.jpg": "cell.png"}

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            base = "http://127.0.0.1:%d" % self.server.server_address[1]
            if self.path == "/korvel/image1.php":
                scores = [(TITLES[0], ["one"]), (TITLES[1], ["two-1", "two-2"]),
                          (TITLES[2], ["three-1", "three-2", "three-3"])]
                body = ('{"data": [' + ", ".join(
                    '{"zhang": %d, "geming": "%s", "url": "%s"}' % (
                        len(names), title, ",".join(base + "/pages/" + n + ".jpg" for n in names))
                    for title, names in scores) + "]}").encode("utf-8")
            elif self.path in pages:
                with open(os.path.join(assets, pages[self.path]), "rb") as f:
                    body = f.read()
            else:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d" % server.server_address[1]


class ScoreLibraryRunTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = e2e.fresh_dir("score_library")
        cls.writable = os.path.join(cls.dir, "writable")
        e2e.write(os.path.join(cls.dir, "flow.txt"), FLOW)
        server, base = serve(e2e.ARGS.assets)
        try:
            cls.rc, _, cls.err = e2e.run(["--headless", "--fixed-dt", STEP, "--script", "flow.txt", "--assets",
                                          e2e.ARGS.assets, "--writable", cls.writable, "--score-server", base],
                                         cwd=cls.dir)
        finally:
            server.shutdown()
            server.server_close()

    def tree(self, name):
        return e2e.load_tree(os.path.join(self.dir, name))

    def paged_view(self, tree):
        views = [n for n in e2e.walk(tree["nodes"]) if n["kind"] == "PagedView"]
        self.assertEqual(len(views), 1)
        return views[0]

    def test_the_run_ends_cleanly(self):
        self.assertEqual(self.rc, 0, self.err)

    def test_the_list_shows_the_served_index_from_the_top(self):
        tree = self.tree("list.json")
        self.assertEqual(tree["scene"], "SelectPuzi")
        texts = [n["text"] for n in e2e.walk(tree["nodes"]) if n["kind"] == "Label"]
        self.assertEqual(texts, TITLES)
        self.assertEqual(e2e.png_size(os.path.join(self.dir, "list.png")), (1280, 720))

    def test_a_two_page_score_opens_on_its_first_page_and_a_swipe_turns_it(self):
        for name, page in (("page1.json", 0), ("page2.json", 1)):
            tree = self.tree(name)
            self.assertEqual(tree["scene"], "GamePuzi")
            view = self.paged_view(tree)
            self.assertEqual(view["page"], page, name)
            boxes = [n for n in e2e.walk(view["children"]) if n["kind"] == "ImageBox"]
            self.assertEqual([os.path.basename(b["picture"]) for b in boxes], ["two-1.png", "two-2.png"])
            # The page in view covers the page area exactly; the other lies beside it.
            self.assertEqual(boxes[page]["box"], [0, 310, 1280, 615], name)
            self.assertEqual(boxes[1 - page]["box"][0], 1280 if page == 0 else -1280, name)
        for page in ("two-1.png", "two-2.png"):
            self.assertTrue(os.path.isfile(os.path.join(self.writable, page)))

    def test_the_list_button_goes_back_to_the_list(self):
        self.assertEqual(self.tree("back.json")["scene"], "SelectPuzi")


if __name__ == "__main__":
    e2e.main()
