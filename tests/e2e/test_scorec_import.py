"""`scorec import`: a MIDI file made here becomes a song source, printed or written where a package
source goes, which the compiler then takes; a file it cannot read is refused with its reason."""

import os
import struct
import unittest

import e2e_common as e2e


def quantity(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def track(events):
    """A track chunk of (tick, message bytes) in tick order."""
    body, at = b"", 0
    for tick, message in sorted(events, key=lambda e: e[0]):
        body += quantity(tick - at) + message
        at = tick
    body += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def notes(pitches, channel=0, length=480):
    events = []
    for k, pitch in enumerate(pitches):
        events += [(k * length, bytes([0x90 | channel, pitch, 80])),
                   (k * length + length - 10, bytes([0x80 | channel, pitch, 0]))]
    return events


def midi_file(fmt, tracks):
    return b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), 480) + b"".join(track(t) for t in tracks)


class ScorecImportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = e2e.fresh_dir("scorec_import")
        cls.midi = os.path.join(cls.dir, "Ode To Joy.mid")
        conductor = [(0, b"\xff\x51\x03\x07\xa1\x20"), (0, b"\xff\x58\x04\x04\x02\x18\x08")]
        melody = notes([64, 64, 65, 67, 67, 65, 64, 62])
        bass = notes([48, 43], channel=1, length=1920)
        with open(cls.midi, "wb") as out:
            out.write(midi_file(1, [conductor, melody, bass]))

    def test_prints_the_source_and_writes_a_package_source(self):
        rc, out, err = e2e.run(["import", self.midi, "--track", "2", "--name", "欢乐颂 - 贝多芬"], self.dir)
        self.assertEqual(rc, 0, err)
        self.assertIn("name:   欢乐颂 贝多芬\nfile:   ode_to_joy.xml\n", out)
        self.assertIn("lead:\n| e4 1  e4 1  f4 1  g4 1 |\n| g4 1  f4 1  e4 1  d4 1 |\n", out)
        self.assertIn("backing:\n| c3 4 |\n| g2 4 |\n", out)
        self.assertIn("lead: track 2, channel 1, 8 notes", err)

        source = os.path.join(self.dir, "07_ode.song")
        rc, out, err = e2e.run(["import", self.midi, "-o", source], self.dir)
        self.assertEqual((rc, out), (0, ""), err)
        with open(source, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("file:   ode.xml\n", text)
        rc, out, err = e2e.run([source, "-o", os.path.join(self.dir, "ode.xml")], self.dir)
        self.assertEqual(rc, 0, err)
        self.assertTrue(os.path.getsize(os.path.join(self.dir, "ode.xml")) > 0)

    def test_refuses_what_it_cannot_read(self):
        bad = os.path.join(self.dir, "patterns.mid")
        with open(bad, "wb") as out:
            out.write(midi_file(2, [notes([60])]))
        rc, out, err = e2e.run(["import", bad], self.dir)
        self.assertEqual((rc, out), (1, ""))
        self.assertEqual(err, bad + ": format 2 MIDI files (independent patterns) cannot be imported, "
                         "only formats 0 and 1\n")
        rc, out, err = e2e.run(["import", self.midi, "--track", "two"], self.dir)
        self.assertEqual(rc, 2)
        self.assertIn("--track takes a track number from 1", err)


if __name__ == "__main__":
    e2e.main()
