#!/usr/bin/env python3
"""The browser build's sound latency, in headless Chromium: what the page's AudioContext states
(baseLatency + outputLatency, where the browser gives them) and, measured, event to sound: from a
raw DevTools key press's arrival in the page (the keydown event's time stamp) to the hand-off to
the audio output of the block that holds the first frame of the note it plays in free play (the
wall-clock time the page's audio output notes when its output goes from silence to sound). Both
of the page's outputs are measured: the AudioWorklet reading the mixer thread's ring and the
ScriptProcessor it falls back to; and on the worklet, a MIDI note from the browser test's stand-in
MIDI port in place of the key (from the port's message to the sound). Prints a Markdown table
(the README's web section quotes it).

    bench/web_audio_latency.py [--site build/web/site] [--presses 20]

Build the site first (scripts/build-web.sh). The stated latency is the browser's figure for what
lies after the hand-off (its own buffers and the device); the measured one is the game's part:
the frame loop that reads the key, the mixer and the output's buffering up to the hand-off.
"""

import argparse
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
import e2e_common  # noqa: E402  (its waiting)
import web_page  # noqa: E402  (the page's server and browser)
import test_web_midi  # noqa: E402  (its stand-in MIDI port)

# Records when each keydown reached the page, on the wall clock the audio output stamps with.
LISTEN_KEYS = """
window.benchKeys = [];
document.addEventListener('keydown', e => window.benchKeys.push(performance.timeOrigin + e.timeStamp),
                          {capture: true});
"""
NO_WORKLET = "delete BaseAudioContext.prototype.audioWorklet; delete window.AudioWorkletNode;"


def key(browser, kind, key_name="a", code="KeyA", virtual=65):
    browser.execute_cdp_cmd("Input.dispatchKeyEvent", {
        "type": kind, "key": key_name, "code": code, "windowsVirtualKeyCode": virtual})


# A note-on from the stand-in port, and the wall-clock time it reached the page.
MIDI_NOTE_ON = """
const at = performance.timeOrigin + performance.now();
window.fakeMidi.send('input-1', [0x90, 60, 100]);
return at;
"""


def run(browser, port, presses, without_worklet, midi=False):
    added = []
    for wanted, source in [(without_worklet, NO_WORKLET), (midi, test_web_midi.PLUGGED_AT_START)]:
        if wanted:
            added.append(browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source}))
    try:
        browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        browser.get("http://127.0.0.1:%d/" % port)
        script = browser.execute_script
        e2e_common.wait_for(lambda: script("return typeof Module !== 'undefined' && "
                                           "!!Module._piano_frames_drawn && Module._piano_frames_drawn() > 0"),
                            30, "the page's first frame")
        scene = lambda: script("return JSON.parse(UTF8ToString(Module._piano_tree_dump())).scene")  # noqa: E731
        # A key skips the splash and starts the audio; then the menu's free-play button (at the
        # canvas point 600, 225 of 1280 x 720, origin bottom-left).
        e2e_common.wait_for(lambda: scene() == "MainScene" or key(browser, "keyDown", " ", "Space", 32) or
                            key(browser, "keyUp", " ", "Space", 32), 30, "the menu")
        e2e_common.wait_for(lambda: script("return Module.pianoAudio.state === 'running' && "
                                           "!!Module.pianoAudioOutput"), 5, "the audio output")
        output = script("return Module.pianoAudioOutput")
        left, top, width, height = script("const r = document.getElementById('canvas').getBoundingClientRect();"
                                          "return [r.left, r.top, r.width, r.height];")

        def tap():
            point = {"x": left + 600 * width / 1280, "y": top + (720 - 225) * height / 720}
            browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
            browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
            time.sleep(0.5)
        # Tapped until it opens: the menu's buttons move into place at first.
        e2e_common.wait_for(lambda: scene() == "Tanzoumoshi" or tap(), 10, "free play")
        time.sleep(1.0)
        script(LISTEN_KEYS)
        stated = script("const c = Module.pianoAudio; return [c.baseLatency, c.outputLatency];")
        underruns = script("return Module._piano_web_audio_underruns()")
        if midi:
            e2e_common.wait_for(lambda: script("return window.fakeMidi.listening('input-1')"), 5, "the MIDI port")
        delays = []
        for _ in range(presses):
            # Silence first, long enough for the output to count what follows as a new sound.
            quiet_since = time.monotonic()
            while time.monotonic() - quiet_since < 0.3:
                if script("return Module._piano_web_audio_peak()") > 1e-4:
                    quiet_since = time.monotonic()
                time.sleep(0.05)
            onsets = script("return Module.pianoAudioOnsets.length")
            keys = script("return window.benchKeys.length")
            if midi:
                pressed_at = script(MIDI_NOTE_ON)
            else:
                key(browser, "keyDown")
            try:
                e2e_common.wait_for(lambda: script("return Module.pianoAudioOnsets.length") > onsets, 2, "the note")
            except AssertionError:
                print("a press without an onset (the output was not quiet?)", file=sys.stderr)
                continue
            finally:
                if midi:
                    script("window.fakeMidi.send('input-1', [0x80, 60, 0])")
                else:
                    key(browser, "keyUp")
            if not midi:
                pressed_at = script("return window.benchKeys[%d]" % keys)
            handed, due = script("return Module.pianoAudioOnsets[Module.pianoAudioOnsets.length - 1]")
            delays.append((handed - pressed_at, due - pressed_at))
        underruns = script("return Module._piano_web_audio_underruns()") - underruns
        ahead = script("return Module.pianoAudioAheadFrames || 0")
        return output + (", MIDI note" if midi else ""), stated, delays, underruns, ahead
    finally:
        for script_added in added:
            browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", script_added)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", default=os.path.join(ROOT, "build", "web", "site"))
    parser.add_argument("--presses", type=int, default=20)
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.site, "index.html")):
        sys.exit("no web build in %s (scripts/build-web.sh)" % args.site)
    server = web_page.load_serve_web().serve(os.path.abspath(args.site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    profile = tempfile.mkdtemp(prefix="chromium-bench-")
    browser = web_page.start_chromium(profile)
    try:
        rows = [run(browser, server.server_port, args.presses, without) for without in (False, True)]
        rows.append(run(browser, server.server_port, args.presses, False, midi=True))
    finally:
        browser.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)

    def ms(value):
        return "-" if value is None else "%.1f" % (1000 * value)

    def spread(values):
        ordered = sorted(values)
        p90 = ordered[min(len(ordered) - 1, int(0.9 * len(ordered)))]
        return "%.1f / %.1f / %.1f ms" % (statistics.median(ordered), p90, ordered[-1])
    print("| output | stated latency (base + output) | key to hand-off (median / 90th pct. / max) "
          "| key to due at the output | presses | underruns | ring ahead |")
    print("|---|---|---|---|---|---|---|")
    for output, (base, out), delays, underruns, ahead in rows:
        handed = spread([d[0] for d in delays]) if delays else "-"
        due = spread([d[1] for d in delays]) if delays else "-"
        worklet = output.startswith("AudioWorklet")
        print("| %s | %s + %s ms | %s | %s | %d | %s | %s |" % (
            output, ms(base), ms(out), handed, due, len(delays), "%d" % underruns if worklet else "-",
            "%d frames" % ahead if worklet else "-"))

if __name__ == "__main__":
    main()
