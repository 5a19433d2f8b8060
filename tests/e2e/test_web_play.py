"""Playing in the browser: the shortest first song of the song lists, played by the perfect player
through the page's own touch events, scores 100, and after a reload the song list still shows it
(read back from IndexedDB); on the browser's own clock it scores 100 as well (a run by hand:
PIANO_WEB_REAL_TIME=1); free play's three-finger chord is in the page's audio log.

The perfect player's taps are timed against the game's clock, not the test's: an in-page driver,
run by each animation frame just before the game's frame, sends the touches whose time the game's
next frame reaches, as TouchEvents on the canvas. The page runs on a fixed step (?fixed-dt=), as
the desktop's runs of the perfect player do, so that a slow or uneven frame rate (a loaded machine,
software WebGL) moves no note against its tap; the run on the browser's clock shows that the page
as a player opens it judges such taps the same."""

import json
import os
import subprocess
import unittest

import e2e_common as e2e
import web_page

# 1/64 s is exact in binary: the page's frame times are then exact multiples of it, as the plan's.
STEP = 0.015625
LISTS = ["liuxingyinyue.txt", "ershihuiyi.txt", "gudian.txt", "dongman.txt", "minyue.txt"]
# The song lists' category buttons, at x 250 (canvas points), in the order of LISTS.
CATEGORY_Y = [460, 380, 300, 220, 140]
SCORE_TAG, NAME_TAG = 1000, 11111

# The perfect player in the page. `pianoPlayer.start(events, dt)` arms it: from the next animation
# frame on, before the game's frame runs, it sends each event (t seconds after that first frame, a
# touch starting or ending at a canvas point) whose time the game's coming frame reaches. `dt`: the
# page's fixed step, or 0 when the page runs on the browser's clock.
DRIVER = """
if (!window.pianoPlayer) {
  const canvas = document.getElementById('canvas');
  const player = window.pianoPlayer = {events: [], next: 0, first: null, dt: 0, sent: [], clock: null,
                                       step: 1 / 60};
  const held = new Map();
  function touch(finger, x, y) {
    const r = canvas.getBoundingClientRect();
    const cx = r.left + x * r.width / 1280, cy = r.top + (720 - y) * r.height / 720;
    return new Touch({identifier: finger, target: canvas, clientX: cx, clientY: cy, pageX: cx,
                      pageY: cy, screenX: cx, screenY: cy, radiusX: 1, radiusY: 1, force: 1});
  }
  function send(e) {
    const t = touch(e.finger, e.x, e.y);
    if (e.down) held.set(e.finger, t); else held.delete(e.finger);
    const active = Array.from(held.values());
    canvas.dispatchEvent(new TouchEvent(e.down ? 'touchstart' : 'touchend', {
      bubbles: true, cancelable: true, composed: true, touches: active, targetTouches: active,
      changedTouches: [t]}));
  }
  function tick() {
    if (player.next >= player.events.length) return;
    // The time of the game's coming frame: a fixed step's, or on the browser's clock as long after
    // the last frame as that one came after the frame before it.
    const clock = Module._piano_clock();
    if (player.clock !== null && clock > player.clock) player.step = clock - player.clock;
    player.clock = clock;
    const coming = clock + (player.dt || player.step);
    if (player.first === null) player.first = coming;
    while (player.next < player.events.length &&
           player.first + player.events[player.next].t <= coming + 1e-9) {
      send(player.events[player.next++]);
      player.sent.push(coming - player.first);
    }
  }
  // The game asks for each frame anew: its callback comes wrapped, the driver's step first.
  const request = window.requestAnimationFrame.bind(window);
  let last = null;
  window.requestAnimationFrame = function (callback) {
    return request(function (stamp) {
      if (stamp !== last) { last = stamp; tick(); }
      callback(stamp);
    });
  };
  player.start = function (events, dt) {
    player.events = events; player.next = 0; player.first = null; player.dt = dt; player.sent = [];
  };
}
"""


def songs_of(list_file):
    """(score file, name) of the songs of a package list, in order."""
    with open(os.path.join(web_page.SOURCE, "assets", list_file), encoding="utf-8") as f:
        lines = [line for line in f.read().split("\n") if line]
    return [(line.split("-", 1)[1].split("=", 1)[0], line.split("=", 1)[1].split("-", 1)[0]) for line in lines]


def plan(score_file):
    """The perfect player's touches for a play scene built in frame 0: (events, seconds to the result)."""
    tool = web_page.TOOLS.get("perfect_player")
    if not tool:
        raise RuntimeError("this test needs --tool perfect_player=PATH (the desktop build's tool)")
    out = subprocess.run([tool, os.path.join(web_page.SOURCE, "assets", "gangxml", score_file), "--dt", str(STEP),
                          "--build-time", "0"], capture_output=True, text=True, check=True).stdout
    events, result, taps = [], None, None
    for line in out.splitlines():
        words = line.split()
        if words[0] == "at":
            events.append({"t": float(words[1]), "down": words[2] == "down", "finger": int(words[3]),
                           "x": float(words[4]), "y": float(words[5])})
        elif words[:2] == ["#", "result"]:
            result = float(words[2])
        elif words[:2] == ["#", "taps"]:
            taps, skipped = int(words[2]), int(words[4])
            assert skipped == 0, line
    return events, result, taps


def labels(tree):
    return [n["text"] for n in e2e.walk(tree["nodes"]) if n["kind"] == "Label"]


class SongPlayer(web_page.WebPage):
    """Opens the page, goes to the song lists and plays a song with the perfect player's touches."""

    def to_menu(self, query=""):
        self.open_page(query)
        self.wait_for(lambda: self.tree()["scene"] != "LoadingScene" or self.key(" ", "Space", 32), 30)
        return self.wait_for_scene("MainScene", 10)

    def menu_button(self, menu, picture):
        found = [n for n in e2e.walk(menu["nodes"]) if n.get("picture") == picture]
        self.assertTrue(found, "no %s in the menu" % picture)
        return found[0]

    def first_row(self, list_index, name):
        """The song list of LISTS[list_index] opened from the menu; its first row's (start button,
        score label), once the row shows `name`."""
        self.tap_node(self.menu_button(self.tree(), "chaungguanmodel.png"))
        self.wait_for_scene("SelectScene", 10)
        self.tap(250, CATEGORY_Y[list_index])

        def row():
            nodes = list(e2e.walk(self.tree()["nodes"]))
            names = [n for n in nodes if n.get("tag") == NAME_TAG and n.get("text") == name]
            start = [n for n in nodes if n.get("name") == "1212" and n.get("tag") == 0]
            if not names or not start:
                return None
            # The score label of the row is the one level with the row's start button.
            box = start[0]["box"]
            scores = [n for n in nodes if n.get("tag") == SCORE_TAG and box[1] <= n["box"][1] <= box[3]]
            return (start[0], scores[0]) if scores else None
        found = self.wait_for(row, 10)
        self.assertTrue(found, "the first row of %s does not show %s" % (LISTS[list_index], name))
        return found

    def shortest_song(self):
        """(list index, name, events, seconds to the result, taps) of the shortest first song of a list."""
        candidates = [(index, songs_of(list_file)[0]) for index, list_file in enumerate(LISTS)]
        planned = {score_file: plan(score_file) for _, (score_file, _) in candidates}
        list_index, (score_file, name) = min(candidates, key=lambda c: planned[c[1][0]][1])
        return (list_index, name) + planned[score_file]

    def play(self, start, events, result, step):
        """Presses `start` and sends `events` from the frame of that press on; returns the result
        screen's tree and, with each event, the time of the frame the driver sent it with, from the
        press's (exact on a fixed step)."""
        x0, y0, x1, y1 = start["box"]
        # The start button switches scenes on the finger's first touch (the play scene is built in
        # that frame), and the finger is lifted a frame later, as the desktop's tap does.
        press = [{"t": 0.0, "down": True, "finger": 100, "x": (x0 + x1) / 2, "y": (y0 + y1) / 2},
                 {"t": STEP, "down": False, "finger": 100, "x": (x0 + x1) / 2, "y": (y0 + y1) / 2}]
        self.browser.execute_script(DRIVER + "pianoPlayer.start(arguments[0], arguments[1]);",
                                    press + events, step)
        self.wait_for_scene("GameScene", 10)
        # The page's frames come at the browser's pace: a minute of song may take several.
        shown = self.wait_for_scene("TiShi", 60 + 6 * result)
        sent = self.browser.execute_script("return pianoPlayer.sent")
        self.assertEqual(len(sent), len(press) + len(events))
        return shown, list(zip(sent[len(press):], events))


class WebPlayTest(SongPlayer):
    def test_a_song_played_through_the_page_scores_100_and_survives_a_reload(self):
        list_index, name, events, result, taps = self.shortest_song()
        self.to_menu("?fixed-dt=%r" % STEP)
        start, score = self.first_row(list_index, name)
        self.assertEqual(score["text"], "0", "a fresh profile has no result yet")
        saves = self.browser.execute_script("return Module.pianoSaves || 0")
        shown, sent = self.play(start, events, result, STEP)
        # Every touch went with the frame of its planned time.
        for when, event in sent:
            self.assertAlmostEqual(when, event["t"], places=6)
        web_page.write_png(os.path.join(web_page.WORK, "result.png"), self.canvas_rows())
        self.assertEqual(labels(shown)[:9], [name, "歌曲得分:", "100", "最高分:", "100", str(taps), "0", "0", "0"])
        # The result screen's flush is copied out to IndexedDB.
        self.assertTrue(self.wait_for(
            lambda: self.browser.execute_script("return Module.pianoSaves || 0") > saves, 10))

        self.to_menu()
        _, score = self.first_row(list_index, name)
        web_page.write_png(os.path.join(web_page.WORK, "song_list_after_reload.png"), self.canvas_rows())
        self.assertEqual(score["text"], "100")

    def test_a_three_finger_chord_in_free_play_is_in_the_audio_log(self):
        menu = self.to_menu("?audio-log")
        self.tap_node(self.menu_button(menu, "tanzoumodel.png"))
        self.wait_for_scene("Tanzoumoshi", 10)
        # The lower keyboard's C4, E4 and G4 (its keys come first), each low on the key, under
        # the black keys.
        keys = [self.node(note) for note in ["c4", "e4", "g4"]]
        left, top, width, height = self.browser.execute_script(
            "const r = document.getElementById('canvas').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height];")
        points = []
        for finger, key in enumerate(keys):
            x0, y0, x1, _ = key["box"]
            points.append({"x": left + (x0 + x1) / 2 * width / 1280, "y": top + (720 - (y0 + 60)) * height / 720,
                           "id": finger})
        logged = "return FS.readFile('/tmp/audio-log.jsonl', {encoding: 'utf8'})"
        before = len(self.browser.execute_script(logged).splitlines())
        self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": points})

        def played():
            records = [json.loads(line) for line in self.browser.execute_script(logged).splitlines()[before:]]
            return [r for r in records if r["op"] == "play"]
        plays = self.wait_for(lambda: len(played()) >= 3 and played(), 10)
        web_page.write_png(os.path.join(web_page.WORK, "chord.png"), self.canvas_rows())
        self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        self.assertEqual(sorted(r["path"] for r in plays), ["1111/c4.mp3", "1111/e4.mp3", "1111/g4.mp3"])
        # Pressed at once: all three in the same frame.
        self.assertEqual(len({r["t"] for r in plays}), 1, plays)
        # And nothing more, some frames later.
        frames = self.frames()
        self.assertTrue(self.wait_for(lambda: self.frames() >= frames + 20, 10))
        self.assertEqual(len(played()), 3, "a chord of three plays three notes")


@unittest.skipUnless(os.environ.get("PIANO_WEB_REAL_TIME"), "a run on the machine's own pace: PIANO_WEB_REAL_TIME=1")
class WebPlayInRealTimeTest(SongPlayer):
    """The same song on the page as a player opens it: the browser's own clock, whatever the pace
    of its frames (a frame counts at most 0.1 s of game time), and the taps at the game's clock.
    Its outcome depends on how fast the machine draws the page (on two starved cores, frames slow
    enough lose taps), so the test command leaves it out, as it leaves out every timed figure: run
    it by hand with PIANO_WEB_REAL_TIME=1 to see how the page plays on a given machine."""

    def test_on_the_browsers_clock_the_song_scores_100_too(self):
        list_index, name, events, result, taps = self.shortest_song()
        self.to_menu()
        start, _ = self.first_row(list_index, name)
        shown, _ = self.play(start, events, result, 0)
        web_page.write_png(os.path.join(web_page.WORK, "result_real_time.png"), self.canvas_rows())
        # Score, best, perfect, miss, good, early. Frames slower than the perfect band is wide
        # (0.11 s either side) may turn a perfect into a good, which scores the same.
        shown = labels(shown)
        self.assertEqual(shown[:5] + [shown[6], shown[8]], [name, "歌曲得分:", "100", "最高分:", "100", "0", "0"])
        self.assertEqual(int(shown[5]) + int(shown[7]), taps)


if __name__ == "__main__":
    web_page.main()
