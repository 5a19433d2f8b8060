"""The page on a phone and a tablet: in portrait and in landscape the canvas keeps its proportions,
fits the screen and is centred; the page neither scrolls nor zooms, and keeps the long-press menu,
text selection and pull-to-refresh off the canvas; a finger lands where it touches. The loader's
progress fills its bar. A browser without WebGL or without WebAssembly gets a page that says so."""

import os
import shutil
import tempfile
import time

import e2e_common as e2e
import web_page
from web_page import WebPage

SPACE = (" ", "Space", 32)

# What the page looks like to a test: the canvas's box, the viewport, what scrolls, the styles
# that keep gestures off.
LAYOUT = """
const canvas = document.getElementById('canvas');
const r = canvas.getBoundingClientRect();
const style = (e, p) => getComputedStyle(e).getPropertyValue(p);
const menu = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
canvas.dispatchEvent(menu);
return {box: [r.left, r.top, r.width, r.height], view: [innerWidth, innerHeight],
        scroll: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight],
        touchAction: [style(canvas, 'touch-action'), style(document.body, 'touch-action')],
        overscroll: [style(document.documentElement, 'overscroll-behavior-y'),
                     style(document.body, 'overscroll-behavior-y')],
        userSelect: style(document.body, 'user-select'),
        menuPrevented: menu.defaultPrevented,
        viewport: document.querySelector('meta[name=viewport]').content};
"""


class PhonePageTest(WebPage):
    def screen(self, width, height):
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 3, "mobile": True})

    def assert_fits(self, width, height):
        page = self.browser.execute_script(LAYOUT)
        left, top, w, h = page["box"]
        self.assertEqual(page["view"], [width, height])
        self.assertAlmostEqual(w / h, 16 / 9, delta=0.01)
        # As large as the screen allows, centred on the other side.
        self.assertAlmostEqual(min(width - w, height - h), 0, delta=1)
        self.assertAlmostEqual(left, (width - w) / 2, delta=1)
        self.assertAlmostEqual(top, (height - h) / 2, delta=1)
        self.assertLessEqual(page["scroll"][0], width)
        self.assertLessEqual(page["scroll"][1], height)
        self.assertEqual(page["touchAction"], ["none", "none"])
        self.assertEqual(page["overscroll"], ["none", "none"])
        self.assertEqual(page["userSelect"], "none")
        self.assertTrue(page["menuPrevented"])
        self.assertIn("user-scalable=no", page["viewport"])
        return page

    def test_portrait_and_landscape(self):
        self.screen(390, 844)  # a phone held upright
        self.open_page()
        self.wait_for(lambda: self.tree()["scene"] != "LoadingScene" or self.key(*SPACE), 30)
        menu = self.wait_for_scene("MainScene", 10)
        self.assert_fits(390, 844)
        # The loader's counts filled the bar, and the notice is gone with the game started.
        bar = self.browser.execute_script(
            "const p = document.getElementById('progress');"
            "return [p.value, p.max, getComputedStyle(document.getElementById('status')).display];")
        self.assertGreater(bar[1], 1e6)  # the package's bytes
        self.assertEqual(bar[0], bar[1])
        self.assertEqual(bar[2], "none")

        # A finger on the challenge button of the small canvas opens the song list.
        self.tap_node([n for n in e2e.walk(menu["nodes"]) if n.get("picture") == "chaungguanmodel.png"][0])
        songs = self.wait_for_scene("SelectScene", 10)

        self.screen(1024, 600)  # turned on its side: a tablet in landscape
        self.wait_for(lambda: self.browser.execute_script(LAYOUT)["view"] == [1024, 600], 5)
        self.assert_fits(1024, 600)
        back = [n for n in e2e.walk(songs["nodes"]) if n.get("picture") == "back2.png"][0]
        self.tap_node(back)
        self.wait_for_scene("MainScene", 10)
        errors = [e["message"] for e in self.browser.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(errors, [])


class MissingFeatureTest(WebPage):
    """A browser of its own for each missing feature."""

    def failure_in(self, *arguments):
        profile = tempfile.mkdtemp(prefix="chromium-", dir=web_page.WORK)
        browser = web_page.start_chromium(profile, *arguments)
        try:
            browser.get("http://127.0.0.1:%d/" % self.server.server_port)
            failure = ""
            for _ in range(100):
                failure = browser.execute_script("return window.pianoFailure || ''")
                if failure:
                    break
                time.sleep(0.1)
            shown = browser.execute_script("return document.getElementById('message').textContent")
            started = browser.execute_script("return typeof Module._piano_frames_drawn")
            return failure, shown, started
        finally:
            browser.quit()
            shutil.rmtree(profile, ignore_errors=True)

    def test_the_page_says_what_the_browser_lacks(self):
        # Without its JIT (as in a browser's locked-down modes) V8 has no WebAssembly.
        for flag, named in [("--disable-webgl", "WebGL"), ("--js-flags=--jitless", "WebAssembly")]:
            with self.subTest(flag=flag):
                failure, shown, started = self.failure_in(flag)
                self.assertIn(named, failure)
                self.assertEqual(shown, failure)
                self.assertEqual(started, "undefined")  # the game was not loaded


if __name__ == "__main__":
    web_page.main()
