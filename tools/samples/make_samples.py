#!/usr/bin/python3
"""Renders the game's 99 sound files from Debian's General MIDI soundfont (FluidR3 GM).

85 piano notes c1 ... c8 ("1111/<name>.mp3"), the count-in "1111/go.mp3" and 13 drums
("jzg/<name>.ogg"). Every piano note is measured after rendering and rendered again with a pitch
bend that puts it on equal temperament (A4 = 440 Hz); its left channel is kept alone (mono: the
soundfont's two channels cancel each other in parts of the range when summed), it rings with the
key held until it has fallen 60 dB (at most 6 s) with a faded tail, is levelled to the same
short-term loudness and encoded with `lame -V 4`; drums keep the kit's own balance and are encoded
with `oggenc -q 4`.

Needs: apt-get install fluidsynth fluid-soundfont-gm lame vorbis-tools python3-numpy
Usage: /usr/bin/python3 tools/samples/make_samples.py [--out assets] [--only NAME,...]
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 44100

# Keyboard order within an octave; "m" marks the raised note.
OCTAVE_NAMES = ["c", "cm", "d", "dm", "e", "f", "fm", "g", "gm", "a", "am", "b"]

NOTE_MAX_SECONDS = 6.0  # the longest piano sample (the bass rings longer; it is faded out by then)
NOTE_MIN_SECONDS = 1.0
NOTE_DECAY_DB = -60.0  # a note ends where its level (50 ms windows) has fallen this far below its peak
NOTE_HOLD = NOTE_MAX_SECONDS + 1.0  # the key is held past the end: the note rings as long as it can
NOTE_FADE_NATURAL = 0.3  # raised-cosine fade of a note that has died away by itself
NOTE_FADE_CUT = 1.5  # and of a note still ringing at NOTE_MAX_SECONDS
NOTE_VELOCITY = 100
LOUDNESS_TARGET_DB = -14.0  # loudest 50 ms of the first 0.5 s, power of both channels
PEAK_LIMIT_DB = -1.0

# name, GM drum key, shortest and longest length in seconds (cymbals ring for 3 ... 4 s)
DRUMS = [
    ("closehh", 42, 0.3, 1.0),
    ("crash1", 49, 3.0, 4.0),
    ("crash2", 57, 3.0, 4.0),
    ("floor", 41, 0.3, 1.5),
    ("kick", 36, 0.3, 1.0),
    ("openhh", 46, 0.3, 2.0),
    ("ride", 51, 3.0, 3.5),
    ("snare", 38, 0.3, 1.0),
    ("splash", 55, 3.0, 3.5),
    ("tom1", 50, 0.3, 1.5),
    ("tom2", 48, 0.3, 1.5),
    ("tom3", 45, 0.3, 1.5),
    ("bell", 53, 3.0, 3.5),
]
DRUM_VELOCITY = 110
DRUM_PEAK_DB = -3.0  # the kit's loudest piece peaks here; the rest keep their balance

COUNT_IN_ACCENT = 34  # metronome bell
COUNT_IN_TICK = 33  # metronome click
COUNT_IN_SECONDS = 4.0


def note_name(midi_key):
    """c1 for MIDI 24 ... c8 for 108; a raised note ends in "m" (c4m)."""
    letters = OCTAVE_NAMES[midi_key % 12]
    return letters[0] + str(midi_key // 12 - 1) + letters[1:]


def equal_temperament(midi_key):
    return 440.0 * 2.0 ** ((midi_key - 69) / 12.0)


# --- MIDI file writer -------------------------------------------------------------------------

TICKS_PER_QUARTER = 480
TICKS_PER_SECOND = 960  # at the default 120 beats per minute


def _vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def write_midi(path, events):
    """Writes a format-0 file; events are (seconds, status bytes)."""
    track = _vlq(0) + b"\xff\x51\x03" + (500000).to_bytes(3, "big")  # 120 bpm
    now = 0
    for seconds, data in sorted(events, key=lambda e: e[0]):
        tick = int(round(seconds * TICKS_PER_SECOND))
        track += _vlq(tick - now) + data
        now = tick
    track += _vlq(0) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_QUARTER))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


# --- WAV in and out ---------------------------------------------------------------------------


def read_wav(path):
    data = open(path, "rb").read()
    pos, fmt = 12, None
    while pos + 8 <= len(data):
        chunk, size = data[pos : pos + 4], struct.unpack("<I", data[pos + 4 : pos + 8])[0]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[pos + 8 : pos + 24])
        elif chunk == b"data":
            body = data[pos + 8 : pos + 8 + size]
            if fmt[0] == 3:
                x = np.frombuffer(body, "<f4").astype(np.float64)
            else:
                x = np.frombuffer(body, "<i2") / 32768.0
            return x.reshape(-1, fmt[1])
        pos += 8 + size + (size & 1)
    raise ValueError(path + ": no audio")


def write_wav16(path, x, seed):
    """Float frames (one column per channel) in -1 ... 1 to 16-bit PCM with TPDF dither (seeded: the
    same input gives the same file)."""
    rng = np.random.default_rng(seed)
    dither = (rng.random(x.shape) - rng.random(x.shape)) / 32768.0
    pcm = np.clip(np.round((x + dither) * 32767.0), -32768, 32767).astype("<i2")
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + pcm.nbytes) + b"WAVEfmt ")
        channels = x.shape[1]
        f.write(struct.pack("<IHHIIHH", 16, 1, channels, RATE, RATE * 2 * channels, 2 * channels, 16))
        f.write(b"data" + struct.pack("<I", pcm.nbytes) + pcm.tobytes())


# --- rendering --------------------------------------------------------------------------------


def render(events, work):
    mid, wav = os.path.join(work, "in.mid"), os.path.join(work, "out.wav")
    write_midi(mid, events)
    subprocess.run(
        ["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.6", "-r", str(RATE), "-O", "float",
         "-F", wav, SOUNDFONT, mid],
        check=True, capture_output=True,
    )
    return read_wav(wav)


def render_note(midi_key, bend_cents, work):
    # Pitch-bend range is the GM default of +-2 semitones: 8192 steps per 200 cents.
    bend = int(round(8192 + bend_cents * 8192 / 200.0))
    bend = max(0, min(16383, bend))
    return render(
        [
            (0.0, bytes([0xC0, 0])),  # acoustic grand piano
            (0.0, bytes([0xE0, bend & 0x7F, bend >> 7])),
            (0.001, bytes([0x90, midi_key, NOTE_VELOCITY])),
            (0.001 + NOTE_HOLD, bytes([0x80, midi_key, 0])),
        ],
        work,
    )


def render_drum(midi_key, velocity, seconds, work):
    return render([(0.0, bytes([0x99, midi_key, velocity])), (seconds + 1.0, bytes([0x89, midi_key, 0]))], work)


def trim_start(x, threshold_db=-50.0, pre_roll=8):
    """Drops the synthesizer's leading silence: the sound starts within pre_roll frames."""
    level = np.abs(x).max(axis=1)
    first = int(np.argmax(level > level.max() * 10 ** (threshold_db / 20.0)))
    return x[max(0, first - pre_roll) :]


def fit_length(x, seconds, fade_seconds):
    n = int(round(seconds * RATE))
    if len(x) < n:
        x = np.vstack([x, np.zeros((n - len(x), x.shape[1]))])
    x = x[:n].copy()
    fade = int(round(fade_seconds * RATE))
    x[n - fade :] *= (0.5 + 0.5 * np.cos(np.linspace(0.0, np.pi, fade)))[:, None]
    return x


# --- measuring (the package checks measure the same way) ---------------------------------------


def _analysis_span(x):
    """Frames from 20 ms after the attack to where the level has fallen 40 dB (0.15 ... 1.2 s)."""
    power = (x ** 2).mean(axis=1)
    hop = RATE // 100
    levels = np.array([power[i : i + hop].mean() for i in range(0, len(power) - hop, hop)])
    peak = levels.max()
    quiet = np.nonzero(levels[int(np.argmax(levels)) :] < peak * 1e-4)[0]
    end = (quiet[0] + int(np.argmax(levels))) * hop if len(quiet) else len(power)
    start = int(0.02 * RATE)
    end = min(max(end, start + int(0.15 * RATE)), start + int(1.2 * RATE), len(power))
    return start, end


def _partial_power(segment, window, freq):
    n = np.arange(len(segment))
    phasor = np.exp(-2j * np.pi * freq * n / RATE) * window
    spectrum = phasor @ segment  # one value per channel
    return float(np.sum(np.abs(spectrum) ** 2))


def _partial_peak(segment, window, centre, cents=60.0):
    """Frequency and power of the strongest peak within +-cents of centre."""
    lo, hi = centre * 2 ** (-cents / 1200.0), centre * 2 ** (cents / 1200.0)
    step = RATE / len(segment)  # one bin: the main lobe is four bins wide
    grid = np.arange(lo, hi + step, step)
    powers = [_partial_power(segment, window, f) for f in grid]
    k = int(np.argmax(powers))
    a, b = grid[max(k - 1, 0)], grid[min(k + 1, len(grid) - 1)]
    golden = (np.sqrt(5.0) - 1.0) / 2.0
    c, d = b - golden * (b - a), a + golden * (b - a)
    pc, pd = _partial_power(segment, window, c), _partial_power(segment, window, d)
    for _ in range(24):
        if pc > pd:
            b, d, pd = d, c, pc
            c = b - golden * (b - a)
            pc = _partial_power(segment, window, c)
        else:
            a, c, pc = c, d, pd
            d = a + golden * (b - a)
            pd = _partial_power(segment, window, d)
    f = (a + b) / 2.0
    return f, _partial_power(segment, window, f)


def measure_cents(x, midi_key):
    """Deviation from equal temperament of the harmonic series' fundamental: partials 1-4 are
    located near their equal-tempered places and f_k / k is averaged, weighted by power, over the
    partials within 20 dB of the strongest (the lowest notes have almost no fundamental)."""
    start, end = _analysis_span(x)
    segment = x[start:end]
    window = np.hanning(len(segment))
    target = equal_temperament(midi_key)
    found = []
    for k in range(1, 5):
        if k * target > 10000.0:
            break
        f, p = _partial_peak(segment, window, k * target)
        found.append((f / k, p))
    strongest = max(p for _, p in found)
    used = [(f, p) for f, p in found if p >= strongest * 0.01]
    f0 = sum(f * p for f, p in used) / sum(p for _, p in used)
    return 1200.0 * np.log2(f0 / target)


def loudness_db(x):
    """Loudest 50 ms (10 ms steps) of the first 0.5 s, mean power of both channels."""
    power = (x[: RATE // 2] ** 2).mean(axis=1)
    win, hop = RATE // 20, RATE // 100
    best = max(power[i : i + win].mean() for i in range(0, len(power) - win + 1, hop))
    return 10.0 * np.log10(best)


def rms_db(x, seconds=0.5):
    return 10.0 * np.log10(((x[: int(seconds * RATE)]) ** 2).mean())


def peak_db(x):
    return 20.0 * np.log10(np.abs(x).max())


# --- the samples ------------------------------------------------------------------------------


def encode_mp3(x, path, seed, work):
    wav = os.path.join(work, "enc.wav")
    write_wav16(wav, x, seed)
    subprocess.run(["lame", "--quiet", "-V", "4", "--resample", "44.1", wav, path], check=True)


def encode_ogg(x, path, seed, work):
    wav = os.path.join(work, "enc.wav")
    write_wav16(wav, x, seed)
    # A fixed stream serial number (oggenc picks a random one) keeps the output the same run to run.
    subprocess.run(["oggenc", "--quiet", "-q", "4", "--serial", str(seed), "-o", path, wav], check=True)


def natural_length(x):
    """Seconds until the level (50 ms windows) has fallen NOTE_DECAY_DB below its peak, within the
    piano's bounds: the treble dies within a second, the bass rings on past the longest sample."""
    power = (x ** 2).mean(axis=1)
    hop = RATE // 20
    levels = np.array([power[i : i + hop].mean() for i in range(0, len(power) - hop, hop)])
    loudest = int(np.argmax(levels))
    quiet = np.nonzero(levels[loudest:] < levels[loudest] * 10 ** (NOTE_DECAY_DB / 10.0))[0]
    seconds = (loudest + quiet[0] + 1) * hop / RATE if len(quiet) else len(power) / RATE
    return min(NOTE_MAX_SECONDS, max(NOTE_MIN_SECONDS, seconds))


def make_note(midi_key, out_dir, work):
    bend = 0.0
    for attempt in range(4):
        x = render_note(midi_key, bend, work)
        cents = measure_cents(x[:, :1], midi_key)
        if abs(cents) < 0.3 or attempt == 3:
            break
        bend -= cents
    x = trim_start(x)[:, :1]
    seconds = natural_length(x)
    x = fit_length(x, seconds, NOTE_FADE_CUT if seconds >= NOTE_MAX_SECONDS else NOTE_FADE_NATURAL)
    gain_db = LOUDNESS_TARGET_DB - loudness_db(x)
    gain_db = min(gain_db, PEAK_LIMIT_DB - peak_db(x))
    x *= 10 ** (gain_db / 20.0)
    name = note_name(midi_key)
    encode_mp3(x, os.path.join(out_dir, "1111", name + ".mp3"), midi_key, work)
    return name, bend, cents, len(x) / RATE, gain_db, loudness_db(x), rms_db(x), peak_db(x)


def make_count_in(out_dir, work):
    events = [(0.0, bytes([0xC9, 0]))]
    for beat in range(4):
        key, velocity = (COUNT_IN_ACCENT, 127) if beat == 0 else (COUNT_IN_TICK, 100)
        events.append((beat + 0.001, bytes([0x99, key, velocity])))
        events.append((beat + 0.5, bytes([0x89, key, 0])))
    x = trim_start(render(events, work))
    x = fit_length(x, COUNT_IN_SECONDS, 0.05)
    x *= 10 ** ((-6.0 - peak_db(x)) / 20.0)
    encode_mp3(x, os.path.join(out_dir, "1111", "go.mp3"), 1, work)
    return peak_db(x)


def make_drums(out_dir, only, work):
    rendered = []
    for name, key, shortest, longest in DRUMS:
        x = trim_start(render_drum(key, DRUM_VELOCITY, longest, work), pre_roll=4)
        # Length: until the ring has fallen 60 dB, within the drum's bounds, the last fifth faded.
        level = np.abs(x).max(axis=1)
        loud = np.nonzero(level > level.max() * 1e-3)[0]
        seconds = min(longest, max(shortest, (loud[-1] + 1) / RATE))
        x = fit_length(x, seconds, max(0.05, seconds * 0.2))
        rendered.append((name, key, x))
    gain = 10 ** ((DRUM_PEAK_DB - max(peak_db(x) for _, _, x in rendered)) / 20.0)
    report = []
    for i, (name, key, x) in enumerate(rendered):
        if only and name not in only:
            continue
        x = x * gain
        encode_ogg(x, os.path.join(out_dir, "jzg", name + ".ogg"), 1000 + i, work)
        report.append((name, key, len(x) / RATE, peak_db(x), rms_db(x, 0.2)))
    return report


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "..", "assets"))
    parser.add_argument("--only", default="", help="comma-separated names (c4, go, kick, ...)")
    args = parser.parse_args()
    only = set(n for n in args.only.split(",") if n)
    if not os.path.exists(SOUNDFONT):
        sys.exit("missing " + SOUNDFONT + ": apt-get install fluid-soundfont-gm")
    os.makedirs(os.path.join(args.out, "1111"), exist_ok=True)
    os.makedirs(os.path.join(args.out, "jzg"), exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        print("note  bend(c) left(c)  length(s)  gain(dB)  loud(dB)  rms0.5(dB)  peak(dB)")
        for midi_key in range(24, 109):
            if only and note_name(midi_key) not in only:
                continue
            name, bend, cents, seconds, gain, loud, rms, peak = make_note(midi_key, args.out, work)
            print(f"{name:5} {bend:7.2f} {cents:7.2f} {seconds:10.2f} {gain:9.2f} {loud:9.2f} {rms:10.2f} "
                  f"{peak:9.2f}", flush=True)
        if not only or "go" in only:
            print(f"go    peak {make_count_in(args.out, work):.2f} dB")
        for name, key, seconds, peak, rms in make_drums(args.out, only, work):
            print(f"{name:8} key {key:3}  {seconds:.2f} s  peak {peak:6.2f} dB  rms0.2 {rms:6.2f} dB")


if __name__ == "__main__":
    main()
