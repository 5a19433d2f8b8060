"""Hosting the browser version: nginx with the repository's own configuration (host/web/nginx.conf,
included as it is in a server block whose root is the site) serves every file with its type, the
cross-origin isolation headers and the caching rule, and the page it serves reaches the menu in
Chromium, isolated. A server that leaves the isolation headers out gets a page that says so and
loads nothing of the game."""

import functools
import http.server
import os
import urllib.request

import test_static_site
import web_page
from web_page import WebPage

CONFIG = os.path.join(web_page.SOURCE, "host", "web", "nginx.conf")
SPACE = (" ", "Space", 32)


class NginxServer:
    """nginx serving the site with the repository's configuration, as the page's tests take a server
    (it serves by itself from the start)."""

    def __init__(self, folder):
        server_block = "        root %s;\n        include %s;" % (folder, os.path.abspath(CONFIG))
        self.nginx = test_static_site.Nginx(os.path.join(web_page.WORK, "nginx"), server_block)
        self.server_port = self.nginx.port

    def serve_forever(self):
        pass

    def shutdown(self):
        self.nginx.close()

    def server_close(self):
        pass


class NginxSiteTest(WebPage):
    @classmethod
    def serve(cls, folder):
        return NginxServer(folder)

    def fetch(self, name):
        with urllib.request.urlopen("http://127.0.0.1:%d/%s" % (self.server.server_port, name)) as reply:
            return reply.headers, reply.read()

    def test_every_file_with_its_type_headers_and_caching(self):
        types = {"": "text/html", "index.html": "text/html", "pianogame.js": "text/javascript",
                 "pianogame.worker.js": "text/javascript", "pianogame-audio-worklet.js": "text/javascript",
                 "pianogame.wasm": "application/wasm", "pianogame.data": "application/octet-stream",
                 "icon.svg": "image/svg+xml", "icon.png": "image/png",
                 "scores/korvel/image1.php": "application/json", "scores/pages/xiaoxingxing_1.jpg": "image/jpeg"}
        for name, kind in types.items():
            with self.subTest(name=name):
                headers, body = self.fetch(name)
                with open(os.path.join(web_page.SITE, name or "index.html"), "rb") as f:
                    self.assertEqual(body, f.read())
                self.assertEqual(headers.get_content_type(), kind)
                self.assertEqual(headers["Cross-Origin-Opener-Policy"], "same-origin")
                self.assertEqual(headers["Cross-Origin-Embedder-Policy"], "require-corp")
                self.assertEqual(headers["Cache-Control"], "no-cache")
                self.assertTrue(headers["ETag"])

    def test_the_page_from_nginx_reaches_the_menu(self):
        self.open_page()  # isolated, the splash drawn
        self.wait_for(lambda: self.tree()["scene"] != "LoadingScene" or self.key(*SPACE), 30)
        self.wait_for_scene("MainScene", 10)
        drawn = self.frames()
        self.assertTrue(self.wait_for(lambda: self.frames() > drawn + 3, 5))
        errors = [e["message"] for e in self.browser.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(errors, [])


class PlainHandler(http.server.SimpleHTTPRequestHandler):
    """Static files with no isolation headers; remembers what was asked for."""
    asked = []

    def do_GET(self):
        self.asked.append(self.path)
        super().do_GET()

    def log_message(self, format, *args):
        pass


class UnisolatedSiteTest(WebPage):
    """The site on a server that sends no isolation headers."""

    @classmethod
    def serve(cls, folder):
        return http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(PlainHandler, directory=folder))

    def test_the_page_says_what_the_server_lacks(self):
        self.browser.get("http://127.0.0.1:%d/" % self.server.server_port)
        self.assertFalse(self.browser.execute_script("return window.crossOriginIsolated"))
        failure = self.wait_for(lambda: self.browser.execute_script("return window.pianoFailure || ''"), 10)
        self.assertIn("Cross-Origin-Embedder-Policy", failure)
        shown = self.browser.execute_script("return document.getElementById('message').textContent")
        self.assertEqual(shown, failure)
        self.assertTrue(self.browser.execute_script(
            "return document.getElementById('message').getBoundingClientRect().height > 0"))
        self.assertIn("/", PlainHandler.asked)
        self.assertNotIn("/pianogame.js", PlainHandler.asked)


if __name__ == "__main__":
    web_page.main()
