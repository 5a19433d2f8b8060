"""MIDI keyboards in the browser build. Headless Chromium sees no MIDI device, so each test installs,
before the page's own scripts, a stand-in for navigator.requestMIDIAccess whose input ports the test
plugs in, plays and takes away: in free play a note-on presses its key (and sounds, where the page
decodes the piano's samples) and a note-off or a note-on of velocity 0 lets it go; a port plugged in
later is opened; a port taken away with a key held lets the key go. In the page's audio log the
velocities give the gains of the desktop's curve and the sustain pedal holds the notes let go until
it rises. A page without Web MIDI plays on with nothing in its console about it."""

import json

import e2e_common as e2e
import web_page
from web_page import WebPage

# The stand-in: a MIDIAccess of the ports that window.fakeMidi plugs in, firing `statechange` as a
# browser does (a port taken away stays in the list, "disconnected", and comes back as the same
# object), and delivering what fakeMidi.send() plays to a connected input whose onmidimessage is set.
FAKE_MIDI = """
(function() {
    const inputs = new Map();
    const listeners = [];
    const access = {
        inputs: inputs, outputs: new Map(), sysexEnabled: false, onstatechange: null,
        addEventListener(type, listener) { if (type === 'statechange') listeners.push(listener); },
        removeEventListener(type, listener) {
            const at = listeners.indexOf(listener);
            if (at >= 0) listeners.splice(at, 1);
        },
    };
    function changed(port) {
        const event = {port: port};
        for (const listener of listeners.slice()) listener(event);
        if (access.onstatechange) access.onstatechange(event);
    }
    window.fakeMidi = {
        asked: [],
        plug(id, name) {
            if (!inputs.has(id)) {
                inputs.set(id, {
                    id: id, name: name, manufacturer: 'test', type: 'input', state: 'connected',
                    connection: 'closed', onmidimessage: null,
                    open() { this.connection = 'open'; return Promise.resolve(this); },
                    close() { this.connection = 'closed'; return Promise.resolve(this); },
                });
            }
            const input = inputs.get(id);
            input.state = 'connected';
            changed(input);
        },
        unplug(id) {
            const input = inputs.get(id);
            input.state = 'disconnected';
            input.connection = 'pending';
            changed(input);
        },
        handler(id) { return typeof inputs.get(id).onmidimessage === 'function'; },
        listening(id) {
            const input = inputs.get(id);
            return !!input && input.state === 'connected' && typeof input.onmidimessage === 'function';
        },
        send(id, bytes) {
            if (!this.listening(id)) return false;
            const input = inputs.get(id);
            input.onmidimessage({data: new Uint8Array(bytes), timeStamp: performance.now()});
            return true;
        },
    };
    navigator.requestMIDIAccess = function(options) {
        window.fakeMidi.asked.push(options === undefined ? null : options);
        return Promise.resolve(access);
    };
})();
"""

PLUGGED_AT_START = FAKE_MIDI + "window.fakeMidi.plug('input-1', 'Test Keyboard');"
NO_WEB_MIDI = "delete Navigator.prototype.requestMIDIAccess; delete navigator.requestMIDIAccess;"
REFUSED = ("navigator.requestMIDIAccess = () => "
           "Promise.reject(new DOMException('MIDI access refused', 'NotAllowedError'));")

NOTE_ON, NOTE_OFF, CONTROLLER = 0x90, 0x80, 0xB0
C4, D4, E4 = 60, 62, 64
SUSTAIN = 64  # the controller of the sustain pedal

# The mean red and blue of a part of the canvas (x0, y0, x1, y1 in its pixels, top row first).
READ_COLOUR = """
const [x0, y0, x1, y1] = arguments[0];
const copy = document.createElement('canvas');
copy.width = x1 - x0; copy.height = y1 - y0;
const context = copy.getContext('2d');
context.drawImage(document.getElementById('canvas'), x0, y0, copy.width, copy.height, 0, 0, copy.width, copy.height);
const data = context.getImageData(0, 0, copy.width, copy.height).data;
let red = 0, blue = 0;
for (let i = 0; i < data.length; i += 4) { red += data[i]; blue += data[i + 2]; }
return [red * 4 / data.length, blue * 4 / data.length];
"""
# A white key held down is drawn bluish (white_down.png over white_up.png): its body's blue stands
# this much further above its red than when the key is up.
PRESSED_BLUE = 12
# The loudest value of a key's sample; silence is 0.
HEARD = 0.01


class WebMidiTest(WebPage):
    def setUp(self):
        self.script = None

    def tearDown(self):
        if self.script:
            self.browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": self.script})
            self.script = None

    def before_the_page(self, source):
        """`source` runs in every page loaded from now to the end of the test, before its own scripts."""
        self.tearDown()
        self.browser.execute_cdp_cmd("Page.enable", {})
        self.script = self.browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                                   {"source": source})["identifier"]

    def open_free_play(self, query="", dampers=False):
        """A fresh page (its address ending in `query`), the splash skipped with a raw key (which
        starts the audio too), the dampers switched on in the menu's settings if asked, then the
        menu's free-play button; returns the free-play tree."""
        self.open_page(query)
        self.wait_for(lambda: self.tree()["scene"] != "LoadingScene" or self.key(" ", "Space", 32), 30)
        menu = self.wait_for_scene("MainScene", 10)
        if dampers:
            self.tap_node(self.node("settings_button"))
            self.tap_node(self.node("dampers_switch"))
            self.tap_node(self.node("settings_close"))
            self.assertTrue(self.wait_for(lambda: not [n for n in e2e.walk(self.tree()["nodes"])
                                                       if n.get("name") == "settings_panel"], 5))
        self.tap_node([n for n in e2e.walk(menu["nodes"]) if n.get("picture") == "tanzoumodel.png"][0])
        free_play = self.wait_for_scene("Tanzoumoshi", 10)
        self.keys = {n["name"]: n for n in e2e.walk(free_play["nodes"])
                     if n.get("kind") == "Button" and n.get("name") and n["box"][1] < 100}  # the lower strip
        self.assertEqual(self.wait_for(lambda: self.audio_state() == "running", 5), True)
        return free_play

    def blueness(self, name):
        """How much bluer than red the middle of the lower keyboard's key `name` is drawn now."""
        x0, _, x1, _ = self.keys[name]["box"]
        red, blue = self.browser.execute_script(READ_COLOUR, [int(x0) + 16, 720 - 180, int(x1) - 16, 720 - 60])
        return blue - red

    def wait_pressed(self, name, pressed):
        up = self.up_blueness[name]
        shown = self.wait_for(lambda: (self.blueness(name) > up + PRESSED_BLUE) == pressed, 5)
        self.assertTrue(shown, "%s not drawn %s (blueness %.1f, up %.1f)" % (
            name, "down" if pressed else "up", self.blueness(name), up))

    def remember_keys_up(self, *names):
        self.up_blueness = {name: self.blueness(name) for name in names}

    def listening(self, port):
        return self.browser.execute_script("return window.fakeMidi.listening(arguments[0])", port)

    def send(self, port, *message):
        self.assertTrue(self.browser.execute_script("return window.fakeMidi.send(arguments[0], arguments[1])",
                                                    port, list(message)), "port %s not listened to" % port)

    def peak(self):
        return self.browser.execute_script("return Module._piano_web_audio_peak()")

    def test_notes_press_and_release_the_keys_of_free_play(self):
        self.before_the_page(PLUGGED_AT_START)
        self.open_free_play()
        self.assertEqual(self.browser.execute_script("return window.fakeMidi.asked"), [{"sysex": False}])
        self.assertTrue(self.wait_for(lambda: self.listening("input-1"), 5), "the keyboard was not opened")
        self.remember_keys_up("c4", "d4", "e4")

        # What a finger on a key sounds like in this build (nothing while it decodes no MP3)...
        self.peak()
        self.tap_node(self.keys["e4"])
        touched = self.wait_for(lambda: self.peak() > HEARD, 3)
        self.wait_pressed("e4", False)

        self.send("input-1", NOTE_ON, C4, 100)
        self.wait_pressed("c4", True)
        if touched:
            # ...a MIDI note sounds as well.
            self.assertTrue(self.wait_for(lambda: self.peak() > HEARD, 3), "the note was not heard")
        else:
            print("the page sounds no piano key (no MP3 decoder): the note's sound is not checked")
        self.send("input-1", NOTE_OFF, C4, 64)
        self.wait_pressed("c4", False)

        # A note-on of velocity 0 is a note-off, as keyboards send them.
        self.send("input-1", NOTE_ON, D4, 90)
        self.wait_pressed("d4", True)
        self.send("input-1", NOTE_ON, D4, 0)
        self.wait_pressed("d4", False)

    def audio_log(self):
        text = self.browser.execute_script("return FS.readFile('/tmp/audio-log.jsonl', {encoding: 'utf8'})")
        return [json.loads(line) for line in text.splitlines()]

    def test_velocities_give_the_gains_of_the_curve_and_the_pedal_holds_notes_let_go(self):
        self.before_the_page(PLUGGED_AT_START)
        # The dampers on: a key let go damps its note, unless the pedal is down.
        self.open_free_play("?audio-log", dampers=True)
        self.assertTrue(self.wait_for(lambda: self.listening("input-1"), 5), "the keyboard was not opened")
        before = len(self.audio_log())

        def since(op):
            return [r for r in self.audio_log()[before:] if r["op"] == op]

        def frames_later(count=20):
            frames = self.frames()
            self.assertTrue(self.wait_for(lambda: self.frames() >= frames + count, 10))

        self.send("input-1", NOTE_ON, C4, 127)
        self.send("input-1", NOTE_ON, E4, 32)
        plays = self.wait_for(lambda: len(since("play")) >= 2 and since("play"), 5)
        self.assertEqual([p["path"] for p in plays], ["1111/c4.mp3", "1111/e4.mp3"])
        self.assertEqual(plays[0]["gain"], 1)
        self.assertAlmostEqual(plays[1]["gain"], (32 / 127) ** 2, places=6)

        self.send("input-1", CONTROLLER, SUSTAIN, 127)
        self.send("input-1", NOTE_OFF, C4, 0)
        self.send("input-1", NOTE_ON, E4, 0)
        frames_later()
        self.assertEqual(since("damp"), [], "a note let go was damped under the pedal")
        self.send("input-1", CONTROLLER, SUSTAIN, 0)
        self.assertTrue(self.wait_for(lambda: len(since("damp")) == 2, 5), since("damp"))

        # Without the pedal a note let go is damped at once.
        self.send("input-1", NOTE_ON, D4, 100)
        self.send("input-1", NOTE_OFF, D4, 0)
        self.assertTrue(self.wait_for(lambda: len(since("damp")) == 3, 5), since("damp"))
        self.assertEqual(len(since("play")), 3)

    def test_ports_plugged_in_later_are_opened_and_one_taken_away_lets_its_keys_go(self):
        self.before_the_page(FAKE_MIDI)
        self.open_free_play()
        self.remember_keys_up("e4")
        # Two keyboards of one make have one name: each is a port of its own.
        for port in ["input-2", "input-3"]:
            self.browser.execute_script("window.fakeMidi.plug(arguments[0], 'Later Keyboard')", port)
            self.assertTrue(self.wait_for(lambda: self.listening(port), 5), "%s was not opened" % port)
        self.assertTrue(self.listening("input-2"))
        self.send("input-3", NOTE_ON, E4, 100)
        self.wait_pressed("e4", True)
        # Unplugged with the key down: no note-off will ever come, the key is let go all the same.
        self.browser.execute_script("window.fakeMidi.unplug('input-3')")
        self.wait_pressed("e4", False)
        self.assertTrue(self.wait_for(lambda: not self.browser.execute_script(
            "return window.fakeMidi.handler('input-3')"), 5), "the port gone was not closed")
        self.assertTrue(self.listening("input-2"))
        # Plugged in again, the same port is opened afresh and plays.
        self.browser.execute_script("window.fakeMidi.plug('input-3', 'Later Keyboard')")
        self.assertTrue(self.wait_for(lambda: self.listening("input-3"), 5), "input-3 was not opened again")
        self.send("input-3", NOTE_ON, E4, 100)
        self.wait_pressed("e4", True)

    def test_a_page_without_web_midi_or_refused_it_plays_on_and_says_nothing(self):
        for case, source in [("no Web MIDI", NO_WEB_MIDI), ("refused", REFUSED)]:
            with self.subTest(case):
                self.before_the_page(source)
                self.browser.get_log("browser")  # what the pages before said
                self.open_free_play()
                if case == "no Web MIDI":
                    self.assertEqual(self.browser.execute_script("return typeof navigator.requestMIDIAccess"),
                                     "undefined")
                self.remember_keys_up("c4")
                self.browser.execute_cdp_cmd("Input.dispatchKeyEvent", {
                    "type": "keyDown", "key": "a", "code": "KeyA", "windowsVirtualKeyCode": 65})
                self.wait_pressed("c4", True)
                self.browser.execute_cdp_cmd("Input.dispatchKeyEvent", {
                    "type": "keyUp", "key": "a", "code": "KeyA", "windowsVirtualKeyCode": 65})
                self.wait_pressed("c4", False)
                errors = [entry["message"] for entry in self.browser.get_log("browser")
                          if entry["level"] == "SEVERE" and "favicon.ico" not in entry["message"]]
                self.assertEqual(errors, [])


if __name__ == "__main__":
    web_page.main()
