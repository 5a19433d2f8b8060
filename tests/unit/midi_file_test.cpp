// The MIDI file reader: notes through running status, velocity-0 note-offs and skipped meta, sysex
// and foreign chunks; the tempo map and time signatures; a key struck again while it sounds; every
// refusal with its message, every cut of a file, and the caps.
#include <gtest/gtest.h>

#include "engine/services/midi/midi_file.h"
#include "tests/unit/midi_test_files.h"

namespace {

using miditest::bytes;
using miditest::Track;

// The fields of a note that these tests compare. The defaulted equality is what lets whole vectors
// be checked at once.
struct Heard {
    int track, channel, pitch;
    std::int64_t start, end;
    bool operator==(const Heard&) const = default;
};

// Keeps the order of song.notes, so comparisons against the result also fix the order in which the
// reader lists notes.
std::vector<Heard> heard(const engine::MidiSong& song) {
    std::vector<Heard> notes;
    for (const engine::MidiNote& n : song.notes)
        notes.push_back({n.track, n.channel, n.pitch, n.startTick, n.endTick});
    return notes;
}

TEST(MidiFile, ReadsNotesThroughRunningStatusMetaAndSysex) {
    Track t;
    t.runningStatus = true;
    // A release written as a note-on of velocity 0 shares its status byte with the strikes, so
    // running status can carry on through both.
    t.offAsZeroVelocity = true;
    t.name("Piano").note(0, 96, 60).note(0, 96, 64).note(96, 48, 67);
    // The length 3 counts 0x7E, 0x7F and the closing 0xF7. It sits at tick 100, while key 67
    // sounds from 96 to 144, so skipping it must not disturb a held note.
    t.raw(100, bytes({0xF0, 3, 0x7E, 0x7F, 0xF7}));  // sysex, skipped by its length
    t.raw(110, bytes({0xB0, 7, 100}));               // a controller
    // A length of 200 does not fit in seven bits and takes two bytes, 0x81 0x48 (1 * 128 + 72), so
    // the reader must decode the length rather than take one byte.
    t.meta(120, 0x01, std::string(200, 'x'));        // a long text event
    // Reading two data bytes here, as for a controller, would swallow the next event's delta time.
    t.raw(130, bytes({0xC1, 5}));                    // a program change: one data byte
    t.note(144, 48, 72, 1);
    // From here on this variable hides the helper function bytes(), so raw events have to be added
    // above it.
    std::string bytes = miditest::header(0, 1, 96);
    // The header announces one track and this chunk comes before it, so a foreign chunk must not
    // count as that track.
    bytes += "XFIR" + miditest::bigEndian(3, 4) + "abc";  // a chunk of another kind, skipped
    bytes += t.chunk();

    engine::MidiSong song;
    std::string error;
    ASSERT_TRUE(engine::readMidiFile(bytes, song, error)) << error;
    EXPECT_EQ(song.format, 0);
    EXPECT_EQ(song.ticksPerQuarter, 96);
    ASSERT_EQ(song.tracks.size(), 1u);
    EXPECT_EQ(song.tracks[0].name, "Piano");
    EXPECT_EQ(song.tracks[0].notes, 4);
    const std::vector<Heard> expected = {
        {0, 0, 60, 0, 96}, {0, 0, 64, 0, 96}, {0, 0, 67, 96, 144}, {0, 1, 72, 144, 192}};
    EXPECT_EQ(heard(song), expected);
    // The last note starts at 144 and lasts 48 ticks.
    EXPECT_EQ(song.endTick, 192);
}

TEST(MidiFile, KeyStruckAgainWhileItSoundsEndsTheFirstNote) {
    Track t;
    // Two note-ons of one key, then two note-offs; and a note never released.
    t.raw(0, bytes({0x90, 60, 80})).raw(48, bytes({0x90, 60, 80})).raw(96, bytes({0x80, 60, 0}));
    // The second strike at 48 has already ended the first note, and the release at 96 ends the
    // second, so this release at 120 finds nothing sounding and is ignored. Key 64 is never
    // released and ends with the track, at the controller on tick 200.
    t.raw(120, bytes({0x80, 60, 0})).raw(130, bytes({0x90, 64, 80})).raw(200, bytes({0xB0, 7, 64}));
    engine::MidiSong song;
    std::string error;
    ASSERT_TRUE(engine::readMidiFile(miditest::header(0, 1, 96) + t.chunk(), song, error)) << error;
    const std::vector<Heard> expected = {{0, 0, 60, 0, 48}, {0, 0, 60, 48, 96}, {0, 0, 64, 130, 200}};
    EXPECT_EQ(heard(song), expected);
}

TEST(MidiFile, TempoMapAndTimeSignaturesFromAnyTrack) {
    Track conductor, melody;
    // The two tempos at tick 480 differ by a factor of four, so keeping the wrong one would show
    // in the times below.
    conductor.tempo(0, 500000).meter(0, 3, 2).tempo(480, 1000000).tempo(480, 250000).meter(960, 6, 3);
    // The tempo at 1440 stands in the melody track, so the map has to be gathered from all tracks
    // and not from the first alone.
    melody.note(0, 480, 60).tempo(1440, 600000).note(1440, 480, 62);
    engine::MidiSong song;
    std::string error;
    ASSERT_TRUE(engine::readMidiFile(miditest::file(1, 480, {conductor, melody}), song, error)) << error;
    ASSERT_EQ(song.tempos.size(), 3u);  // two at tick 480: the last one counts
    EXPECT_EQ(song.tempos[1].tick, 480);
    EXPECT_EQ(song.tempos[1].microsPerQuarter, 250000);
    EXPECT_EQ(song.tempos[2].microsPerQuarter, 600000);
    // Tick 480 is one quarter at 500000 microseconds, 0.5 s. The next 960 ticks are two quarters
    // at 250000, reaching 1.0 s at 1440, and the last 480 are one quarter at 600000, reaching 1.6
    // s.
    EXPECT_DOUBLE_EQ(song.secondsAt(480), 0.5);
    EXPECT_DOUBLE_EQ(song.secondsAt(1440), 0.5 + 2 * 0.25);
    EXPECT_DOUBLE_EQ(song.secondsAt(1920), 1.0 + 0.6);
    ASSERT_EQ(song.meters.size(), 2u);
    EXPECT_EQ(song.meters[0].beats, 3);
    // The file stores the lower number as a power of two: 2 gives 4, and the 3 in the second
    // signature gives 8.
    EXPECT_EQ(song.meters[0].unit, 4);
    EXPECT_EQ(song.meters[1].tick, 960);
    EXPECT_EQ(song.meters[1].unit, 8);

    // A file that sets none plays at 120 quarters a minute in 4/4.
    ASSERT_TRUE(engine::readMidiFile(miditest::file(0, 480, {melody}), song, error)) << error;
    // The song is the one filled above, so 4 here also shows that a new read replaces the old
    // signatures. The melody's own tempo comes at 1440; the default has to cover the ticks before
    // it.
    EXPECT_EQ(song.meters.front().beats, 4);
    EXPECT_EQ(song.tempos.front().microsPerQuarter, 500000);
}

TEST(MidiFile, RefusesWhatItCannotReadWithOneMessage) {
    Track t;
    // Four note events of four bytes (one for the delta) and a four-byte end of track make the 20
    // bytes that the truncated case quotes.
    t.note(0, 96, 60).note(96, 96, 62);
    const std::string track = t.chunk();
    const std::string good = miditest::header(1, 1, 96) + track;
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // Handmade tracks give their own length, so one fault can be set at a time. Byte positions in
    // the messages count from 0 within the track's data: in {0, 60, 64} the delta is byte 0 and
    // the stray 60 is byte 1; in the five-byte delta the fifth byte is byte 4.
    const std::vector<Case> cases = {
        {"format 2", miditest::header(2, 1, 96) + track,
         "format 2 MIDI files (independent patterns) cannot be imported, only formats 0 and 1"},
        {"SMPTE", miditest::header(1, 1, 0xE728) + track,
         "the file counts time in SMPTE frames; only ticks per quarter note can be imported"},
        {"truncated", good.substr(0, good.size() - 5),
         "track 1's length (20 bytes) runs past the end of the file"},
        {"track length past the end",
         miditest::header(1, 1, 96) + "MTrk" + miditest::bigEndian(0x7FFFFFF0, 4) + bytes({0, 0x90}),
         "track 1's length (2147483632 bytes) runs past the end of the file"},
        {"a track missing", miditest::header(1, 2, 96) + track, "the file ends after 1 of its 2 tracks"},
        {"an event cut by its track's length",
         miditest::header(0, 1, 96) + "MTrk" + miditest::bigEndian(3, 4) + bytes({0, 0x90, 60}),
         "track 1 ends inside an event"},
        {"a meta event longer than its track",
         miditest::header(0, 1, 96) + "MTrk" + miditest::bigEndian(5, 4) + bytes({0, 0xFF, 1, 0x7F, 'a'}),
         "track 1 ends inside an event"},
        {"not MIDI", "RIFF....", "not a standard MIDI file (it does not start with MThd)"},
        {"header cut", good.substr(0, 12), "the file ends inside its header"},
        {"no tracks", miditest::header(0, 0, 96), "the file has no tracks"},
        {"0 ticks a quarter", miditest::header(0, 1, 0) + track,
         "the file's header gives 0 ticks per quarter note"},
        {"data without status",
         miditest::header(0, 1, 96) + "MTrk" + miditest::bigEndian(3, 4) + bytes({0, 60, 64}),
         "track 1 has a data byte without a status byte (at byte 1)"},
        {"a system message",
         miditest::header(0, 1, 96) + "MTrk" + miditest::bigEndian(2, 4) + bytes({0, 0xF4}),
         "track 1 has a system message 0xF4, which a file cannot hold"},
        {"a five-byte delta",
         miditest::header(0, 1, 96) + "MTrk" + miditest::bigEndian(6, 4) +
             bytes({0x81, 0x81, 0x81, 0x81, 1, 0x90}),
         "track 1 has a number longer than four bytes (at byte 4)"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a message left by an earlier refusal cannot satisfy the check.
        engine::MidiSong song;
        std::string error;
        EXPECT_FALSE(engine::readMidiFile(c.bytes, song, error)) << c.what;
        EXPECT_EQ(error, c.message) << c.what;
    }
}

// The file mixes running status, meta events, sysex, and deltas of one and two bytes, so the cuts
// fall inside many kinds of field.
TEST(MidiFile, EveryCutOfAFileIsReadOrRefusedWithinItsBytes) {
    Track a, b;
    a.runningStatus = true;
    a.tempo(0, 400000).meter(0, 3, 2).name("Lead").note(0, 96, 60).note(96, 96, 64).note(96, 200, 67);
    b.raw(10, bytes({0xF0, 2, 1, 0xF7})).note(20, 500, 40, 3);
    const std::string whole = miditest::file(1, 96, {a, b});
    // Runs from the empty string up to and including the full size, the one length that must be
    // accepted.
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        // A copy of exactly `size` bytes, so that a read past them is caught by the address sanitizer.
        const std::string cut(whole.data(), size);
        engine::MidiSong song;
        std::string error;
        const bool read = engine::readMidiFile(cut, song, error);
        EXPECT_EQ(read, size == whole.size()) << size;
        if (!read) {
            EXPECT_FALSE(error.empty()) << size;
        }
    }
}

TEST(MidiFile, KeepsNoMoreThanItsLimits) {
    Track t;
    // Ten notes of one quarter laid end to end. With no tempo set a quarter lasts 0.5 s, which
    // gives the 5 s that the length limit is tested against.
    for (int k = 0; k < 10; ++k) t.note(k * 96, 96, 60 + k);
    // The same track three times makes 30 notes: two tracks give 20, so a limit of 25 is passed
    // inside the third.
    const std::string bytes = miditest::file(1, 96, {t, t, t});
    struct Case {
        engine::MidiLimits limits;
        std::string message;
    };
    // Each object changes a single limit and leaves the others at their defaults, so a refusal can
    // be traced to that one.
    engine::MidiLimits notes, tracks, length, size;
    notes.maxNotes = 25;
    tracks.maxTracks = 2;
    length.maxSeconds = 4;  // the song lasts 5 s
    size.maxBytes = 1 << 20;
    const std::vector<Case> cases = {
        {notes, "track 3 takes the song past 25 notes"},
        {tracks, "the file has 3 tracks, more than 2"},
        {length, "the song lasts more than 4 seconds"},
    };
    for (const Case& c : cases) {
        engine::MidiSong song;
        std::string error;
        EXPECT_FALSE(engine::readMidiFile(bytes, song, error, c.limits));
        EXPECT_EQ(error, c.message);
    }
    engine::MidiSong song;
    std::string error;
    // The padding alone is exactly 1 MiB, so the file's own bytes take the total over the limit.
    EXPECT_FALSE(engine::readMidiFile(bytes + std::string(1 << 20, '\0'), song, error, size));
    EXPECT_EQ(error, "the file is larger than 1 MiB");
    // Under the default limits the same file is accepted with all its notes, so the refusals above
    // come from the limits and not from the file.
    EXPECT_TRUE(engine::readMidiFile(bytes, song, error)) << error;
    EXPECT_EQ(song.notes.size(), 30u);
}

}  // namespace
