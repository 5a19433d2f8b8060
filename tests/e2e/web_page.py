"""What every browser test shares: the built site served with its cross-origin isolation headers,
headless Chromium driven through selenium, and `WebPage`, a test case with the page's helpers (the
tree dump, raw DevTools touches and keys, the canvas's pixels). A test file subclasses `WebPage` and
calls `main()`; the build makes the site first (scripts/build-web.sh, a test of its own)."""

import argparse
import base64
import importlib.util
import os
import shutil
import sys
import tempfile
import threading
import time
import unittest

import e2e_common as e2e

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SITE = None
WORK = None
TOOLS = {}  # desktop programs a test needs, by name (--tool NAME=PATH)


def load_serve_web():
    path = os.path.join(SOURCE, "scripts", "serve-web.py")
    found = importlib.util.spec_from_file_location("serve_web", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def start_chromium(profile, *arguments):
    """Headless Chromium on a fresh profile; `arguments` are more command-line flags."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + profile, "--window-size=1280,720", *arguments]:
        options.add_argument(argument)
    # Chromium's sandbox cannot start as root (CI runs the tests as root): only then without it.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    return webdriver.Chrome(service=Service(driver), options=options)


# The canvas's pixels, RGBA top row first, drawn onto a 2D canvas and read back whole.
READ_CANVAS = """
const source = document.getElementById('canvas');
const copy = document.createElement('canvas');
copy.width = source.width; copy.height = source.height;
const context = copy.getContext('2d');
context.drawImage(source, 0, 0);
const data = context.getImageData(0, 0, copy.width, copy.height).data;
let text = '';
for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
return [copy.width, copy.height, btoa(text)];
"""


def write_png(path, rows):
    """Rows of RGBA bytes as a PNG file, for looking at what the page drew."""
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", len(rows[0]) // 4, len(rows), 8, 6, 0, 0, 0)
    packed = zlib.compress(b"".join(b"\0" + row for row in rows))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", packed) + chunk(b"IEND", b""))


class WebPage(unittest.TestCase):
    @classmethod
    def serve(cls, folder):
        """The site's server; a test class may serve some paths its own way."""
        return load_serve_web().serve(folder)

    @classmethod
    def setUpClass(cls):
        cls.server = cls.serve(SITE)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.profile = tempfile.mkdtemp(prefix="chromium-", dir=WORK)
        cls.browser = start_chromium(cls.profile)
        cls.browser.set_script_timeout(30)

    @classmethod
    def tearDownClass(cls):
        try:
            with open(os.path.join(WORK, "console.txt"), "w") as out:
                for entry in cls.browser.get_log("browser"):
                    out.write("%s %s\n" % (entry["level"], entry["message"]))
        finally:
            cls.browser.quit()
            cls.server.shutdown()
            cls.server.server_close()
            shutil.rmtree(cls.profile, ignore_errors=True)

    def frames(self):
        # An export's wrapper exists as soon as pianogame.js runs, but throws until the wasm is in.
        return self.browser.execute_script(
            "return (typeof Module !== 'undefined' && Module.calledRun && Module._piano_frames_drawn) ? "
            "Module._piano_frames_drawn() : 0")

    def tree(self):
        import json
        return json.loads(self.browser.execute_script("return UTF8ToString(Module._piano_tree_dump())"))

    def wait_for_scene(self, name, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.frames() > 0 and self.tree()["scene"] == name:
                return self.tree()
            time.sleep(0.1)
        self.fail("no %s within %d s (the scene is %s)" % (name, seconds, self.tree()["scene"]))

    def canvas_rows(self):
        width, height, data = self.browser.execute_script(READ_CANVAS)
        pixels = base64.b64decode(data)
        self.assertEqual((width, height), (1280, 720))
        return [pixels[y * width * 4:(y + 1) * width * 4] for y in range(height)]

    def tap(self, canvas_x, canvas_y):
        """A finger down and up at a canvas point (origin bottom-left), as raw DevTools touch events."""
        left, top, width, height = self.browser.execute_script(
            "const r = document.getElementById('canvas').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height];")
        point = {"x": left + canvas_x * width / 1280, "y": top + (720 - canvas_y) * height / 720}
        self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
        self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def canvas_point(self, canvas_x, canvas_y):
        """A canvas point (origin bottom-left) in the page's CSS pixels, as DevTools events take them."""
        left, top, width, height = self.browser.execute_script(
            "const r = document.getElementById('canvas').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height];")
        return {"x": left + canvas_x * width / 1280, "y": top + (720 - canvas_y) * height / 720}

    def click(self, canvas_x, canvas_y):
        """The left mouse button pressed and released at a canvas point, as raw DevTools events."""
        point = self.canvas_point(canvas_x, canvas_y)
        for kind in ["mouseMoved", "mousePressed", "mouseReleased"]:
            self.browser.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": kind, "button": "none" if kind == "mouseMoved" else "left", "clickCount": 1, **point})

    def fingers_down(self, *canvas_points):
        """Fingers put down together at canvas points (x, y), held until fingers_up()."""
        self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": "touchStart", "touchPoints": [self.canvas_point(x, y) for x, y in canvas_points]})

    def fingers_up(self):
        self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def key(self, key, code, virtual_key):
        """A key pressed and released, as raw DevTools events (no script call grants the page a
        user gesture, so these test the audio start as a player's key does)."""
        for kind in ["keyDown", "keyUp"]:
            self.browser.execute_cdp_cmd("Input.dispatchKeyEvent", {
                "type": kind, "key": key, "code": code, "windowsVirtualKeyCode": virtual_key})

    def audio_state(self):
        return self.browser.execute_script("return Module.pianoAudio ? Module.pianoAudio.state : 'none'")

    def wait_for(self, what, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            value = what()
            if value:
                return value
            time.sleep(0.1)
        return what()

    def open_page(self, query=""):
        """Loads the page (with `query`, such as "?audio-log") and waits for the splash."""
        started = time.monotonic()
        self.browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        self.browser.get("http://127.0.0.1:%d/%s" % (self.server.server_port, query))
        self.assertTrue(self.browser.execute_script("return window.crossOriginIsolated"))
        splash = self.wait_for_scene("LoadingScene", 30)
        print("first frame %.2f s after the page was asked for" % (time.monotonic() - started))
        self.assertIn("splash.png", e2e.pictures(splash))
        # No gesture yet: the browser keeps the page's audio suspended.
        self.assertEqual(self.audio_state(), "suspended")
        return splash

    def node(self, name, seconds=10):
        """The first node named `name` in the scene, waited for."""
        found = self.wait_for(lambda: [n for n in e2e.walk(self.tree()["nodes"]) if n.get("name") == name], seconds)
        self.assertTrue(found, "no node named %s" % name)
        return found[0]

    def tap_node(self, node):
        x0, y0, x1, y1 = node["box"]
        self.tap((x0 + x1) / 2, (y0 + y1) / 2)

    def sheet_texts(self):
        return [n.get("text") for n in e2e.walk([self.node("practice-sheet")]) if n.get("text")]

    def open_song_list(self):
        """From a fresh page: the splash skipped with a key, the challenge button; the song list's tree."""
        self.open_page()
        self.wait_for(lambda: self.tree()["scene"] != "LoadingScene" or self.key(" ", "Space", 32), 30)
        menu = self.wait_for_scene("MainScene", 10)
        self.tap_node([n for n in e2e.walk(menu["nodes"]) if n.get("picture") == "chaungguanmodel.png"][0])
        return self.wait_for_scene("SelectScene", 10)

    def open_practice_sheet(self):
        """From a fresh page: the song list, the first song's practice sheet. Returns the sheet's texts."""
        self.open_song_list()
        self.tap_node(self.node("practice"))
        return self.sheet_texts()


def main():
    """Runs the calling file's tests against the site given by --site, with --work for its files."""
    global SITE, WORK
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True, help="the web build's site folder")
    parser.add_argument("--work", required=True)
    parser.add_argument("--tool", action="append", default=[], metavar="NAME=PATH",
                        help="a desktop program the tests may run")
    args, rest = parser.parse_known_args()
    TOOLS.update(tool.split("=", 1) for tool in args.tool)
    WORK = os.path.abspath(args.work)
    os.makedirs(WORK, exist_ok=True)
    SITE = os.path.abspath(args.site)
    if not os.path.exists(os.path.join(SITE, "index.html")):
        sys.exit("no web build in " + SITE)
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest)
