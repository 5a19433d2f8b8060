#!/usr/bin/python3
"""The browser version's figures in headless Chromium: page load to its first frame and to the menu
(after the splash's own wait, and with a key skipping it as soon as the splash allows), the time the
page spends in the game's frame (median and 99th percentile) on the menu, on free play and in the
first seconds of a challenge run, and memory there (the wasm heap and, as Chromium reports it, the
JS heap). Prints Markdown (the README's web figures come from it).

    bench/web_page_costs.py [--site build/web/site] [--loads 3] [--frames 600]

Needs the web build (scripts/build-web.sh) and what its browser test needs (chromium,
chromium-driver, Debian's python3-selenium). A machine without a graphics card draws WebGL in
software (SwiftShader): the frame cost is then mostly the page's own JavaScript and wasm."""

import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import e2e_common as e2e  # noqa: E402
import web_page  # noqa: E402

# Runs in the page from its first line: when the first frame was drawn and when the menu came, in
# milliseconds since the page was asked for; with SKIP true it presses Space on every frame of the
# splash, which goes on as soon as its pictures are in.
TIMES = """
(function (skip) {
  const times = window.pianoTimes = {};
  function scene() { return JSON.parse(UTF8ToString(Module._piano_tree_dump())).scene; }
  function poll() {
    try {
      if (!times.firstFrame && Module._piano_frames_drawn && Module._piano_frames_drawn() > 0)
        times.firstFrame = performance.now();
      if (times.firstFrame && !times.menu) {
        if (scene() === 'MainScene') times.menu = performance.now();
        else if (skip)
          for (const type of ['keydown', 'keyup'])
            window.dispatchEvent(new KeyboardEvent(type, {key: ' ', code: 'Space', keyCode: 32}));
      }
    } catch (e) {}
    if (!times.menu) requestAnimationFrame(poll);
  }
  requestAnimationFrame(poll);
})(SKIP);
"""

FRAME_COSTS = """
const costs = [];
for (let back = 0; back < arguments[0]; ++back) costs.push(Module._piano_frame_cost_ms(back));
return costs;
"""

MEMORY = """
return [wasmMemory.buffer.byteLength, Module._piano_heap_in_use(), performance.memory ? performance.memory.usedJSHeapSize : -1,
        performance.memory ? performance.memory.totalJSHeapSize : -1];
"""


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


class Page(web_page.WebPage):
    """The test case's page helpers, driven by hand."""

    def loads(self, count, skip):
        figures = []
        script = self.browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
            "source": TIMES.replace("SKIP", "true" if skip else "false")})["identifier"]
        for _ in range(count):
            self.browser.get("about:blank")
            self.browser.get("http://127.0.0.1:%d/" % self.server.server_port)
            times = self.wait_for(lambda: self.browser.execute_script(
                "return window.pianoTimes && window.pianoTimes.menu ? window.pianoTimes : null"), 40)
            if not times:
                raise SystemExit("the menu did not come")
            figures.append(times)
        self.browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script})
        return figures

    def screen_costs(self, frames):
        drawn = self.frames()
        started = time.monotonic()
        self.wait_for(lambda: self.frames() >= drawn + frames, frames / 10)
        rate = (self.frames() - drawn) / (time.monotonic() - started)
        costs = [c for c in self.browser.execute_script(FRAME_COSTS, frames) if c >= 0]
        memory, in_use, used, total = self.browser.execute_script(MEMORY)
        return costs, rate, memory, in_use, used

    def to(self, picture, scene):
        node = [n for n in e2e.walk(self.tree()["nodes"]) if n.get("picture") == picture][0]
        self.tap_node(node)
        return self.wait_for_scene(scene, 10)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default=os.path.join(ROOT, "build", "web", "site"))
    parser.add_argument("--loads", type=int, default=3)
    parser.add_argument("--frames", type=int, default=600)
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        sys.exit("no web build in %s (scripts/build-web.sh)" % args.site)
    work = tempfile.mkdtemp(prefix="web-costs-")
    web_page.SITE, web_page.WORK = os.path.abspath(args.site), work
    server = web_page.load_serve_web().serve(web_page.SITE)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    page = Page()
    page.server = server
    page.browser = web_page.start_chromium(os.path.join(work, "profile"))
    try:
        page.browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        waited = page.loads(args.loads, skip=False)
        skipped = page.loads(args.loads, skip=True)

        rows = []
        time.sleep(1.0)  # the menu settled
        rows.append(("menu, idle", page.screen_costs(args.frames)))
        page.to("tanzoumodel.png", "Tanzoumoshi")
        time.sleep(1.0)
        rows.append(("free play, idle", page.screen_costs(args.frames)))
        page.key("Escape", "Escape", 27)
        page.wait_for_scene("MainScene", 10)
        page.to("chaungguanmodel.png", "SelectScene")
        start = [n for n in e2e.walk(page.tree()["nodes"]) if n.get("name") == "1212" and n.get("tag") == 0][0]
        page.tap_node(start)
        page.wait_for_scene("GameScene", 10)
        time.sleep(1.0)
        rows.append(("challenge run, its first seconds (no taps)", page.screen_costs(args.frames)))
        version = page.browser.capabilities.get("browserVersion", "?")
        renderer = page.browser.execute_script(
            "const g = document.createElement('canvas').getContext('webgl2');"
            "const i = g && g.getExtension('WEBGL_debug_renderer_info');"
            "return i ? g.getParameter(i.UNMASKED_RENDERER_WEBGL) : (g ? g.getParameter(g.RENDERER) : 'none');")
    finally:
        page.browser.quit()
        server.shutdown()
        server.server_close()
        shutil.rmtree(work, ignore_errors=True)

    def spread(values):
        return "%.0f ms (%.0f-%.0f)" % (statistics.median(values), min(values), max(values))
    print("Headless Chromium %s, WebGL on %s, %d loads each from the local server.\n" % (
        version, renderer, args.loads))
    print("| page load (from the request) to | median (least-most) |")
    print("| --- | --- |")
    print("| first frame (the splash) | %s |" % spread([t["firstFrame"] for t in waited + skipped]))
    print("| menu, the splash skipped by a key as soon as it allows | %s |" % spread([t["menu"] for t in skipped]))
    print("| menu, after the splash's own wait | %s |" % spread([t["menu"] for t in waited]))
    print()
    print("| screen (%d frames) | frame cost, median | 99th percentile | frames/s | wasm memory (in use) "
          "| JS heap used |" % args.frames)
    print("| --- | --- | --- | --- | --- | --- |")
    for name, (costs, rate, memory, in_use, used) in rows:
        print("| %s | %.2f ms | %.2f ms | %.0f | %.0f MB (%.1f MB) | %s |" % (
            name, statistics.median(costs), percentile(costs, 0.99), rate, memory / 2**20, in_use / 2**20,
            "%.1f MB" % (used / 2**20) if used >= 0 else "not given"))


if __name__ == "__main__":
    main()
