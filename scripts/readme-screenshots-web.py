#!/usr/bin/python3
"""Takes the README's screenshots of the browser version (docs/screens/web_*.png): the built site
served with its isolation headers, headless Chromium walks the screens with the page's own touches
and keys, and each picture is the page's canvas as it drew it (scaled to 640 x 360), but for the
phone, which is the whole page of a phone held upright.

usage: readme-screenshots-web.py SITE   (scripts/readme-screenshots-web.sh builds the site first)"""
import importlib.util
import os
import shutil
import sys
import tempfile
import threading
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import e2e_common as e2e  # noqa: E402
import web_page  # noqa: E402

OUT = os.path.join(ROOT, "docs", "screens")


def desktop_shots():
    """The desktop screenshot script, for its scaling."""
    path = os.path.join(ROOT, "scripts", "readme-screenshots.py")
    found = importlib.util.spec_from_file_location("readme_screenshots", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


class Walk(web_page.WebPage):
    """The page's helpers, driven by hand."""

    def settle(self, frames=20):
        drawn = self.frames()
        self.wait_for(lambda: self.frames() >= drawn + frames, 10)

    def canvas_shot(self, name, work):
        self.settle()
        full = os.path.join(work, name + ".png")
        web_page.write_png(full, self.canvas_rows())
        return full

    def picture(self, picture):
        return [n for n in e2e.walk(self.tree()["nodes"]) if n.get("picture") == picture][0]

    def named(self, name, tag=None):
        return [n for n in e2e.walk(self.tree()["nodes"])
                if n.get("name") == name and (tag is None or n.get("tag") == tag)][0]


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    site = os.path.abspath(sys.argv[1])
    if not os.path.isfile(os.path.join(site, "index.html")):
        raise SystemExit("no web build in " + site)
    scaled = desktop_shots().scaled
    work = tempfile.mkdtemp(prefix="web-shots-")
    web_page.SITE, web_page.WORK = site, work
    server = web_page.load_serve_web().serve(site)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    walk = Walk()
    walk.server = server
    walk.browser = web_page.start_chromium(os.path.join(work, "profile"))
    shots = {}
    try:
        walk.open_page()
        walk.wait_for(lambda: walk.tree()["scene"] != "LoadingScene" or walk.key(" ", "Space", 32), 30)
        walk.wait_for_scene("MainScene", 10)
        time.sleep(1.0)  # the buttons settle
        shots["web_menu"] = walk.canvas_shot("web_menu", work)
        walk.tap_node(walk.picture("chaungguanmodel.png"))
        walk.wait_for_scene("SelectScene", 10)
        shots["web_song_list"] = walk.canvas_shot("web_song_list", work)
        walk.tap_node(walk.named("1212", tag=0))
        walk.wait_for_scene("GameScene", 10)
        time.sleep(6.5)  # past the count-in, the first notes falling
        shots["web_play"] = walk.canvas_shot("web_play", work)
        walk.tap_node(walk.named("pauseButton"))
        walk.node("listButton")
        walk.tap_node(walk.named("listButton"))
        walk.wait_for_scene("SelectScene", 10)
        walk.key("Escape", "Escape", 27)
        walk.wait_for_scene("MainScene", 10)
        walk.tap_node(walk.picture("tanzoumodel.png"))
        walk.wait_for_scene("Tanzoumoshi", 10)
        # Three fingers on a chord of the lower keyboard.
        keys = [min((n for n in e2e.walk(walk.tree()["nodes"]) if n.get("name") == note),
                    key=lambda n: n["box"][1]) for note in ("c4", "e4", "g4")]
        points = [walk.canvas_point((k["box"][0] + k["box"][2]) / 2, k["box"][1] + 30) for k in keys]
        walk.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": points})
        shots["web_free_play"] = walk.canvas_shot("web_free_play", work)
        walk.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        walk.key("Escape", "Escape", 27)
        walk.wait_for_scene("MainScene", 10)
        walk.tap_node(walk.picture("studymodel.png"))
        walk.wait_for_scene("Jiazigu", 10)
        shots["web_drum_kit"] = walk.canvas_shot("web_drum_kit", work)
        walk.key("Escape", "Escape", 27)
        walk.wait_for_scene("MainScene", 10)
        walk.tap_node(walk.picture("jianpumodel.png"))
        walk.wait_for_scene("SelectPuzi", 10)
        walk.wait_for(lambda: [n for n in e2e.walk(walk.tree()["nodes"]) if n.get("picture") == "cell.png"], 10)
        shots["web_score_list"] = walk.canvas_shot("web_score_list", work)
        walk.key("Escape", "Escape", 27)
        walk.wait_for_scene("MainScene", 10)

        # The whole page of a phone held upright: the canvas across its width, black above and below.
        walk.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True})
        walk.settle()
        phone = os.path.join(OUT, "web_phone.png")
        walk.browser.save_screenshot(phone)
    finally:
        walk.browser.quit()
        server.shutdown()
        server.server_close()
    os.makedirs(OUT, exist_ok=True)
    for name, full in shots.items():
        scaled(full, os.path.join(OUT, name + ".png"))
        print(os.path.relpath(os.path.join(OUT, name + ".png"), ROOT))
    print(os.path.relpath(phone, ROOT))
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
