"""Sound in the browser build: the page decodes the package's MP3s to the same frames the desktop's
libmpg123 gives (read here through ctypes, with the game's settings: float output, gapless, the
file's own rate), and what the player does is heard in what the page's audio output played: a
piano key in free play through the AudioWorklet (recorded after the output: its sample whole and in
order) and through the ScriptProcessor the page falls back to where the browser has none, and a
song's count-in once the run starts. Input goes in as raw DevTools events, so the audio starts as
it does for a player."""

import base64
import ctypes
import ctypes.util
import os
import struct
import time

from web_page import SOURCE, WebPage, main

# The decoders' float synthesis differs in the order of its sums (the desktop's is SSE assembly,
# the page's portable C): a value may differ in its last bits, far below a 16-bit step (3e-5).
DECODE_TOLERANCE = 1e-5

# Values of libmpg123's public header.
MPG123_OK, MPG123_DONE, MPG123_NEW_FORMAT = 0, -12, -11
MPG123_ADD_FLAGS, MPG123_QUIET, MPG123_GAPLESS = 2, 0x20, 0x40
MPG123_MONO, MPG123_STEREO, MPG123_ENC_FLOAT_32 = 1, 2, 0x200

# The page's decoded copy of a package sound: frames, channels, rate, then the values.
READ_DECODED = """
const at = Module._piano_web_decode(Module.stringToNewUTF8 ? Module.stringToNewUTF8(arguments[0])
                                    : allocateUTF8(arguments[0]));
const head = new Float32Array(wasmMemory.buffer, at, 3);
const count = 3 + head[0] * head[1];
const bytes = new Uint8Array(wasmMemory.buffer, at, 4 * count);
let text = '';
for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
return btoa(text);
"""


# Records what the page's audio output node plays, with a worklet of the test's own that hands
# each quantum to the page; RECORD_OUTPUT starts it, READ_RECORDING returns the channels as base64.
RECORD_OUTPUT = """
const done = arguments[arguments.length - 1];
const context = Module.pianoAudio;
const code = "registerProcessor('test-recorder', class extends AudioWorkletProcessor {" +
    "process(inputs) { const i = inputs[0]; if (i.length) this.port.postMessage([i[0].slice(), i[1].slice()]);" +
    "return true; } });";
context.audioWorklet.addModule(URL.createObjectURL(new Blob([code], {type: 'text/javascript'}))).then(() => {
    const recorder = new AudioWorkletNode(context, 'test-recorder', {numberOfInputs: 1, numberOfOutputs: 1,
                                                                       channelCount: 2, channelCountMode: 'explicit'});
    window.testRecorded = [];
    recorder.port.onmessage = event => window.testRecorded.push(event.data);
    Module.pianoAudioNode.connect(recorder);
    recorder.connect(context.destination);
    done(true);
}).catch(error => done(String(error)));
"""
READ_RECORDING = """
const done = arguments[arguments.length - 1];
const join = side => {
    const parts = window.testRecorded.map(quantum => quantum[side]);
    const all = new Float32Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) { all.set(p, at); at += p.length; }
    const bytes = new Uint8Array(all.buffer);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
};
done([join(0), join(1)]);
"""
def fitted_remainder(played, sample, frames):
    """How far `played` is from a scaled copy of `sample`'s first `frames` frames, wherever in it the
    sample begins: the remainder's energy as a share of the played part's (0 for a perfect copy)."""
    def first_loud(values):
        peak = max(abs(v) for v in values)
        return next(i for i, v in enumerate(values) if abs(v) > 0.01 * peak)
    rough = first_loud(played) - first_loud(sample[:frames])
    best = None
    for offset in range(max(0, rough - 32), rough + 33):
        part = played[offset:offset + frames]
        if len(part) < frames:
            break
        cross = sum(p * s for p, s in zip(part, sample))
        if best is None or cross > best[0]:
            best = (cross, offset)
    assert best, "the recording holds less than the sample's first %d frames" % frames
    part = played[best[1]:best[1] + frames]
    gain = best[0] / sum(s * s for s in sample[:frames])
    energy = sum(p * p for p in part)
    return sum((p - gain * s) ** 2 for p, s in zip(part, sample)) / energy


def desktop_decode(path):
    """(frames, channels, rate, values) of an MP3 file as the desktop's libmpg123 decodes it."""
    lib = ctypes.CDLL(ctypes.util.find_library("mpg123") or "libmpg123.so.0")
    lib.mpg123_new.restype = ctypes.c_void_p
    lib.mpg123_new.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
    for name in ["mpg123_param", "mpg123_format_none", "mpg123_format", "mpg123_open", "mpg123_getformat",
                 "mpg123_read", "mpg123_close", "mpg123_delete", "mpg123_rates"]:
        getattr(lib, name).restype = ctypes.c_int if name != "mpg123_rates" else None
    lib.mpg123_param.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_long, ctypes.c_double]
    lib.mpg123_format_none.argtypes = [ctypes.c_void_p]
    lib.mpg123_format.argtypes = [ctypes.c_void_p, ctypes.c_long, ctypes.c_int, ctypes.c_int]
    lib.mpg123_open.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    lib.mpg123_getformat.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_long)] + \
        [ctypes.POINTER(ctypes.c_int)] * 2
    lib.mpg123_read.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, ctypes.POINTER(ctypes.c_size_t)]
    lib.mpg123_close.argtypes = lib.mpg123_delete.argtypes = [ctypes.c_void_p]
    lib.mpg123_rates.argtypes = [ctypes.POINTER(ctypes.POINTER(ctypes.c_long)), ctypes.POINTER(ctypes.c_size_t)]
    lib.mpg123_init()
    handle = lib.mpg123_new(None, None)
    try:
        lib.mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0)
        lib.mpg123_format_none(handle)
        rates, count = ctypes.POINTER(ctypes.c_long)(), ctypes.c_size_t()
        lib.mpg123_rates(ctypes.byref(rates), ctypes.byref(count))
        for i in range(count.value):
            lib.mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32)
        assert lib.mpg123_open(handle, path.encode()) == MPG123_OK
        rate, channels, encoding = ctypes.c_long(), ctypes.c_int(), ctypes.c_int()
        assert lib.mpg123_getformat(handle, ctypes.byref(rate), ctypes.byref(channels),
                                    ctypes.byref(encoding)) == MPG123_OK
        values = []
        block = (ctypes.c_float * 8192)()
        while True:
            done = ctypes.c_size_t()
            result = lib.mpg123_read(handle, block, ctypes.sizeof(block), ctypes.byref(done))
            values.extend(block[:done.value // 4])
            if result == MPG123_DONE:
                break
            assert result in (MPG123_OK, MPG123_NEW_FORMAT), result
        return len(values) // channels.value, channels.value, rate.value, values
    finally:
        lib.mpg123_close(handle)
        lib.mpg123_delete(handle)


class WebSoundTest(WebPage):
    def menu(self):
        """From a fresh page: a key press skips the splash (and starts the audio); the menu."""
        self.open_page()
        self.wait_for(lambda: self.tree()["scene"] != "LoadingScene" or self.key(" ", "Space", 32), 30)
        menu = self.wait_for_scene("MainScene", 10)
        self.assertEqual(self.wait_for(lambda: self.audio_state() == "running", 5), True)
        return menu

    def peak(self):
        return self.browser.execute_script("return Module._piano_web_audio_peak()")

    def heard(self, seconds=5):
        """The loudest value the page played within `seconds` (more than 0.05 counts as heard)."""
        return self.wait_for(lambda: max(self.peak(), 0) > 0.05, seconds)

    def test_mp3_samples_decode_as_on_the_desktop(self):
        self.open_page()
        for name in ["1111/c4.mp3", "1111/f7m.mp3", "1111/go.mp3"]:
            with self.subTest(name):
                page = self.decoded(name)
                frames, channels, rate, values = desktop_decode(os.path.join(SOURCE, "assets", name))
                self.assertGreater(frames, 1000)
                self.assertEqual(page[:3], (frames, channels, rate))
                worst = max(abs(a - b) for a, b in zip(page[3], values))
                print("%s: %d frames, %d channels, %d Hz, largest difference %.2g" % (name, frames, channels, rate, worst))
                self.assertLessEqual(worst, DECODE_TOLERANCE)

    def decoded(self, name):
        """The page's decoded copy of a package sound: (frames, channels, rate, values)."""
        data = base64.b64decode(self.browser.execute_script(READ_DECODED, name))
        page = struct.unpack("<%df" % (len(data) // 4), data)
        return int(page[0]), int(page[1]), int(page[2]), page[3:]

    def recorded(self):
        """The left and right channels the page's audio output played since record_output()."""
        channels = [base64.b64decode(side) for side in self.browser.execute_async_script(READ_RECORDING)]
        return [struct.unpack("<%df" % (len(side) // 4), side) for side in channels]

    def free_play(self, output):
        """From a fresh page: the free-play screen, its sound played through `output`."""
        self.menu()
        self.assertEqual(self.wait_for(
            lambda: self.browser.execute_script("return Module.pianoAudioOutput") == output, 5), True)
        self.tap(600, 225)  # the free-play button
        self.wait_for_scene("Tanzoumoshi", 10)
        self.assertFalse(self.heard(1), "sound before any key")

    def hold_c4(self, down):
        """The playing octave's C pressed or released, as a raw DevTools key event."""
        self.browser.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": "keyDown" if down else "keyUp", "key": "a", "code": "KeyA", "windowsVirtualKeyCode": 65})

    def test_free_play_key_plays_its_sample_through_the_audio_worklet(self):
        self.free_play("AudioWorklet")
        self.assertEqual(self.browser.execute_async_script(RECORD_OUTPUT), True)
        underruns = lambda: self.browser.execute_script("return Module._piano_web_audio_underruns()")  # noqa: E731
        # A ring that ran short (a machine too busy for the mixer thread) plays a gap: such a take
        # is played again, up to three times.
        for take in range(3):
            self.browser.execute_script("window.testRecorded = []")
            short = underruns()
            self.hold_c4(True)
            self.assertTrue(self.heard(), "no piano note heard")
            time.sleep(1.0)  # held for a second: its release would fade it
            left, right = self.recorded()
            self.hold_c4(False)
            if underruns() == short:
                break
            print("take %d: the ring ran short; again" % (take + 1))
            self.wait_for(lambda: self.peak() < 1e-3 and (time.sleep(0.3) or self.peak() < 1e-3), 30)
        # What came out is the note's sample, whole and in order (a quantum lost, repeated or out
        # of place in the ring would leave a large remainder), scaled by the key's gain and pan.
        frames, channels, rate, sample = self.decoded("1111/c4.mp3")
        self.assertEqual((channels, rate), (1, 44100))
        for name, played in [("left", left), ("right", right)]:
            with self.subTest(channel=name):
                remainder = fitted_remainder(played, sample, 22050)
                print("%s: the sample's first 0.5 s leave a remainder of %.2g" % (name, remainder))
                self.assertLess(remainder, 1e-4)

    def test_free_play_key_is_heard_where_the_browser_has_no_audio_worklet(self):
        # As in a browser without AudioWorklet: the page falls back to a ScriptProcessor (on the
        # page's main thread, which may leave a gap on a busy machine: heard is what is checked).
        added = self.browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
            "source": "delete BaseAudioContext.prototype.audioWorklet; delete window.AudioWorkletNode;"})
        try:
            self.free_play("ScriptProcessor")
            self.key("a", "KeyA", 65)
            self.assertTrue(self.heard(), "no piano note heard")
        finally:
            self.browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", added)

    def test_song_count_in_is_heard(self):
        self.open_practice_sheet()
        self.assertEqual(self.wait_for(lambda: self.audio_state() == "running", 5), True)
        self.peak()
        self.tap_node(self.node("practice-start"))
        self.wait_for_scene("GameScene", 10)
        self.assertTrue(self.heard(), "no count-in heard at the song's start")


if __name__ == "__main__":
    main()
