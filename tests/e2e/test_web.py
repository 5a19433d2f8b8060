"""The browser build in headless Chromium: the page served with its cross-origin isolation headers
loads and draws its first frame, shows the splash and then the menu, the menu matches the desktop's
golden picture (almost every pixel within a small tolerance), and a tap through the browser's own
touch events on the challenge button opens the song list. The page's audio stays suspended until
a touch ends or a key is pressed, and then plays the drum kit's bass drum; a practice setting
survives a reload of the page."""

import os
import time

import e2e_common as e2e
import web_page
from web_page import WebPage

# A pixel matches when each of its colour values is within this of the golden one.
TOLERANCE = 24
MATCHING_SHARE = 0.99


class WebPageTest(WebPage):
    def test_a_practice_setting_survives_a_reload(self):
        # The writable folder lives in IndexedDB: what the practice sheet stores on its start is
        # there after the page is loaded anew.
        before = self.open_practice_sheet()
        self.tap_node(self.node("practice-wait"))
        changed = self.wait_for(lambda: self.sheet_texts() != before and self.sheet_texts(), 5)
        self.assertTrue(changed, "the wait switch changed nothing: %s" % before)
        saves = self.browser.execute_script("return Module.pianoSaves || 0")
        self.tap_node(self.node("practice-start"))
        self.wait_for_scene("GameScene", 10)
        self.assertTrue(self.wait_for(
            lambda: self.browser.execute_script("return Module.pianoSaves || 0") > saves, 10))
        self.assertEqual(self.open_practice_sheet(), changed)

    def test_drum_kit_sounds_after_a_key_press(self):
        self.open_page()
        # A key once the splash's pictures are in goes on to the menu, and starts the audio.
        self.wait_for(lambda: self.tree()["scene"] != "LoadingScene" or self.key(" ", "Space", 32), 30)
        menu = self.wait_for_scene("MainScene", 10)
        self.assertEqual(self.wait_for(lambda: self.audio_state() == "running", 5), True)
        drums = [n for n in e2e.walk(menu["nodes"]) if n.get("picture") == "studymodel.png"]
        self.assertEqual(len(drums), 1)
        x0, y0, x1, y1 = drums[0]["box"]
        self.tap((x0 + x1) / 2, (y0 + y1) / 2)
        self.wait_for_scene("Jiazigu", 10)
        rendered = self.browser.execute_script("return Module._piano_web_audio_frames()")
        self.browser.execute_script("Module._piano_web_audio_peak()")
        self.key(" ", "Space", 32)  # the bass drum
        peak = self.wait_for(lambda: self.browser.execute_script("return Module._piano_web_audio_peak()") > 0.05, 5)
        self.assertTrue(peak, "no bass drum heard")
        self.assertGreater(self.browser.execute_script("return Module._piano_web_audio_frames()"), rendered)

    def test_splash_menu_and_song_list(self):
        self.open_page()

        # The splash goes on by itself once its pictures are in (nine seconds later).
        menu = self.wait_for_scene("MainScene", 40)
        time.sleep(1.0)  # the menu's buttons settle where the golden picture has them
        rows = self.canvas_rows()
        golden = e2e.png_rows(os.path.join(e2e.GOLDEN_DIR, "menu.png"), 720)
        close = 0
        for y in range(720):
            a, b = rows[y], golden[y]
            for x in range(0, 1280 * 4, 4):
                if (abs(a[x] - b[x]) <= TOLERANCE and abs(a[x + 1] - b[x + 1]) <= TOLERANCE
                        and abs(a[x + 2] - b[x + 2]) <= TOLERANCE):
                    close += 1
        share = close / (1280 * 720)
        web_page.write_png(os.path.join(web_page.WORK, "menu.png"), rows)
        print("menu: %.2f %% of the pixels within %d of the golden picture" % (100 * share, TOLERANCE))
        self.assertGreaterEqual(share, MATCHING_SHARE)

        challenge = [n for n in e2e.walk(menu["nodes"]) if n.get("picture") == "chaungguanmodel.png"]
        self.assertEqual(len(challenge), 1)
        x0, y0, x1, y1 = challenge[0]["box"]
        self.tap((x0 + x1) / 2, (y0 + y1) / 2)
        self.wait_for_scene("SelectScene", 10)
        # A touch's end is a gesture: the audio runs from then on.
        self.assertEqual(self.wait_for(lambda: self.audio_state() == "running", 5), True)


if __name__ == "__main__":
    web_page.main()
