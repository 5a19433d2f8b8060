"""The browser build's HTTP transport (the browser's fetch) keeps the promises the desktop's libcurl
transport keeps, checked in headless Chromium through a small page of its own (BUILD/probe, built
beside the site) against a server on loopback: statuses with their bodies, what fails the transfer
(no answer, a body that stops, a body over the cap announced or not, a refused redirect, an address
that is no http or https one, a closed port), five redirects followed, a POST's body sent, a cancel
that ends a stalled transfer at once and closes its connection, and no waiting on the page's main
thread."""

import os
import select
import socket
import threading
import time

import web_page
from web_page import WebPage

CAP = 1 << 20  # the probe's body cap, bytes
release = threading.Event()
asked = threading.Event()    # the stalled path was asked for
dropped = threading.Event()  # and its connection closed by the browser


def handler_class():
    base = web_page.load_serve_web().IsolatedHandler

    class Handler(base):
        def do_GET(self):
            path = self.path
            if not path.startswith("/case/"):
                return super().do_GET()  # the probe's page and its files
            path = path[len("/case"):]
            if path == "/ok":
                self.reply(200, b"hello")
            elif path == "/missing":
                self.reply(404, b"no such page")
            elif path == "/broken":
                self.reply(500, b"")
            elif path == "/silent":
                asked.set()
                self.wait_for_close()
            elif path == "/half":
                self.head(200, [("Content-Length", "100")])
                self.wfile.write(b"0123456789")
                self.wfile.flush()
                self.wait_for_close()
            elif path == "/huge-unannounced":
                # No length: only the running count of received bytes can stop it.
                self.head(200, [])
                try:
                    for _ in range(8):
                        self.wfile.write(b"x" * CAP)
                except OSError:
                    pass
            elif path == "/huge-announced":
                self.head(200, [("Content-Length", str(40 * CAP))])
                self.wait_for_close()
            elif path == "/to-file":
                self.head(302, [("Location", "file:///etc/passwd"), ("Content-Length", "0")])
            elif path == "/loop":
                self.head(302, [("Location", "/case/loop"), ("Content-Length", "0")])
            elif path.startswith("/hop/"):
                left = int(path[len("/hop/"):])
                if left == 0:
                    self.reply(200, b"arrived")
                else:
                    self.head(301, [("Location", "/case/hop/%d" % (left - 1)), ("Content-Length", "0")])
            else:
                self.reply(400, b"")

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            self.reply(200, (self.headers.get("Content-Type", "") + "|").encode() + body)

        def head(self, status, headers):
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            self.end_headers()
            self.wfile.flush()

        def reply(self, status, body):
            self.head(status, [("Content-Length", str(len(body)))])
            self.wfile.write(body)

        def wait_for_close(self):
            """Holds the connection until the browser closes it (or the test ends)."""
            while not release.is_set():
                readable, _, _ = select.select([self.connection], [], [], 0.2)
                if readable and not self.connection.recv(1, socket.MSG_PEEK):
                    dropped.set()
                    return

    return Handler


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebFetchTest(WebPage):
    @classmethod
    def serve(cls, folder):
        probe = os.path.join(os.path.dirname(folder), "probe")
        return web_page.load_serve_web().serve(probe, handler_class=handler_class())

    @classmethod
    def tearDownClass(cls):
        release.set()
        super().tearDownClass()

    def setUp(self):
        self.base = "http://127.0.0.1:%d" % self.server.server_port
        self.browser.get(self.base + "/")
        self.assertTrue(self.wait_for(lambda: self.browser.execute_script("return Module.probeReady === true"), 20))

    def start(self, url, connect=1.0, read=1.0, post=False, data="", on_main=False):
        self.browser.execute_script(
            "Module.ccall('probe_start', null, ['string', 'number', 'number', 'number', 'number', 'string', "
            "'number'], arguments)", url, connect, read, CAP, int(post), data, int(on_main))

    def result(self, seconds=15):
        import json
        text = self.wait_for(lambda: self.browser.execute_script(
            "var p = Module._probe_result(); return p ? UTF8ToString(p) : null"), seconds)
        self.assertTrue(text, "no outcome within %d s" % seconds)
        return json.loads(text)

    def test_answers_and_faults(self):
        cases = [
            # what, URL, finished, status, in the error, body
            ("a page", "/ok", True, 200, "", "hello"),
            ("404 keeps its body", "/missing", True, 404, "", "no such page"),
            ("500", "/broken", True, 500, "", ""),
            ("no answer at all", "/silent", False, 0, "no answer within 1 s", ""),
            ("body stops half way", "/half", False, 200, "no data for 1 s", ""),
            ("a body over the cap, no length announced", "/huge-unannounced", False, 200,
             "body larger than %d bytes" % CAP, ""),
            ("a length over the cap announced", "/huge-announced", False, 200, "body larger than", ""),
            ("redirect to a file URL", "/to-file", False, 0, "", ""),
            ("redirect loop", "/loop", False, 0, "", ""),
            ("five redirects are followed", "/hop/5", True, 200, "", "arrived"),
            ("a file URL itself", "file:///etc/passwd", False, 0, "only http and https", ""),
            ("not a URL", "", False, 0, "only http and https", ""),
            ("a closed port", "http://127.0.0.1:%d/ok" % closed_port(), False, 0, "", ""),
        ]
        for what, url, finished, status, error, body in cases:
            with self.subTest(what):
                self.start(self.base + "/case" + url if url.startswith("/") else url)
                got = self.result()
                self.assertEqual(got["finished"], finished, got["error"])
                self.assertEqual(got["status"], status)
                self.assertIn(error, got["error"])
                self.assertEqual(bool(got["error"]), not finished)
                self.assertEqual(got["body"], body)

    def test_a_post_sends_its_body_as_a_form(self):
        self.start(self.base + "/case/echo", post=True, data="HelloWorld")
        got = self.result()
        self.assertTrue(got["finished"], got["error"])
        self.assertEqual(got["body"], "application/x-www-form-urlencoded|HelloWorld")

    def test_a_cancel_ends_a_stalled_transfer_soon_and_closes_its_connection(self):
        asked.clear()
        dropped.clear()
        self.start(self.base + "/case/silent", connect=3600, read=3600)
        self.assertTrue(asked.wait(10))
        started = time.monotonic()
        self.browser.execute_script("Module._probe_cancel()")
        got = self.result(5)
        self.assertEqual((got["finished"], got["error"]), (False, "cancelled"))
        print("cancelled after %.2f s" % (time.monotonic() - started))
        self.assertTrue(dropped.wait(10), "the browser kept the connection")

    def test_no_waiting_on_the_pages_main_thread(self):
        self.start(self.base + "/case/ok", on_main=True)
        got = self.result(1)
        self.assertFalse(got["finished"])
        self.assertIn("main thread", got["error"])


if __name__ == "__main__":
    web_page.main()
