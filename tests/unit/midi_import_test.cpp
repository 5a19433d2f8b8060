// Importing MIDI songs: small files made here, each to the song source it must give (a table),
// compiled by the score compiler, with the lead notes at the melody's times; and what is refused.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/services/midi/midi_file.h"
#include "game/challenge/midi_import.h"
#include "game/challenge/score_parser.h"
#include "tests/unit/midi_test_files.h"
#include "tools/scorec/register_check.h"
#include "tools/scorec/song_compiler.h"

namespace {

using miditest::Track;

// Builds small MIDI files in memory and runs them through the import chain: the bytes are read
// into a MidiSong, importMidiSong turns that into song source text, and the score compiler turns
// the source into a score. One test compares source and report with a table, one compares the
// times of the lead notes with the ticks in the file, and the last two cover refusals and name
// cleaning. The builder functions return whole files as byte strings, so a test body needs no
// files on disk. Ticks are written as multiples of Q, which must also be the division given to
// miditest::file.
constexpr int Q = 480;  // ticks per quarter note in these files

// Returned by value, so a caller can add notes to it (format 0) or use it as a separate first
// track (format 1). The defaults give 120 quarters a minute in 4/4; unitPower is an exponent, so 2
// means a quarter-note beat.
Track conductor(std::uint32_t microsPerQuarter = 500000, int beats = 4, int unitPower = 2) {
    Track t;
    t.tempo(0, microsPerQuarter).meter(0, beats, unitPower);
    return t;
}

// Quarter notes of `pitches` from `tick`, each a little shorter than its beat.
Track& quarters(Track& t, std::int64_t tick, const std::vector<int>& pitches, int channel = 0) {
    for (int p : pitches) {
        // Sounds for 470 of 480 ticks, so a repeated pitch is released before it is struck again.
        t.note(tick, Q - 10, p, channel);
        tick += Q;
    }
    return t;
}

std::string formatZeroMelodyAndChords() {
    // 600000 microseconds a quarter is 100 quarters a minute, the tempo the table expects.
    Track t = conductor(600000);
    // Both flags together make the note-offs share the status byte of the note-ons, so after the
    // first note the status byte is left out. The second flag must be set before the notes are
    // added, because note() reads it at once.
    t.runningStatus = true;
    t.offAsZeroVelocity = true;
    quarters(t, 0, {76, 74, 72, 74});
    // Beats 5 and 6 and a half note complete the second bar. That makes 7 lead notes in 8 beats of
    // 0.6 s, and 7 / 4.8 s is the 1.46 notes a second in the report.
    t.note(4 * Q, Q - 10, 76).note(5 * Q, Q - 10, 76).note(6 * Q, 2 * Q - 10, 76);
    // These chords last their full two beats, so the first ends on the tick where the second
    // begins; the order of offs and ons at one tick matters here. They share channel and track
    // with the melody, which is told apart by being on top.
    for (int p : {60, 64, 67}) t.note(0, 2 * Q, p).note(2 * Q, 2 * Q, p);
    for (int p : {55, 59, 62}) t.note(4 * Q, 4 * Q, p);
    return miditest::file(0, Q, {t});
}

// Melody a little off the beat; the accompaniment's track is busier and lower.
std::string formatOneMelodyAndAccompaniment() {
    Track head = conductor();
    head.name("Ode");
    Track melody;
    melody.name("Melody");
    const int pitches[] = {64, 64, 65, 67, 67, 65, 64, 62};
    // Ticks each melody note is early or late. Five are not zero and add up to 65, so the mean is
    // 13 ticks, or 13.5 ms at 500 ms per 480 ticks, and the largest is 20 ticks, or 20.8 ms. The
    // report rounds these to 14 and 21.
    const int late[] = {15, -12, 20, 0, -8, 10, 0, 0};
    // The 30 ticks of space absorb the shifts: the first e4 runs from 15 to 465 and the second
    // starts at 468. With the usual 10 they would overlap on the same pitch.
    for (int k = 0; k < 8; ++k) melody.note(k * Q + late[k], Q - 30, pitches[k]);
    Track piano;
    piano.name("Piano");
    const int arpeggio[] = {48, 55, 52, 55, 48, 55, 52, 55, 47, 55, 50, 55, 47, 55, 50, 55};
    // Sixteen eighths of 240 ticks on channel index 1, which the report shows as channel 2 because
    // it counts from 1.
    for (int k = 0; k < 16; ++k) piano.note(k * Q / 2, Q / 2 - 10, arpeggio[k], 1);
    return miditest::file(1, Q, {head, melody, piano});
}

std::string tempoChange() {
    Track head = conductor(500000);
    // The tempo halves at the start of the third bar. Eight quarters at 0.5 s and eight at 1 s
    // take 12 s, so a quarter averages 0.75 s: a mean tempo of 80, not the 90 midway between 120
    // and 60.
    head.tempo(8 * Q, 1000000);
    Track melody;
    quarters(melody, 0, {60, 62, 64, 65, 67, 69, 71, 72, 72, 71, 69, 67, 65, 64, 62, 60});
    return miditest::file(1, Q, {head, melody});
}

std::string waltz() {
    // 666667 microseconds is a hair under 90 quarters a minute, so the expected 90 also needs the
    // tempo to be rounded.
    Track t = conductor(666667, 3, 2);
    t.note(0, 2 * Q - 10, 67).note(2 * Q, Q - 10, 64).note(3 * Q, 3 * Q - 10, 72);
    // Each bar has a bass note on beat 1 and a two-note chord on beats 2 and 3, on a second
    // channel of the same track.
    for (int bar = 0; bar < 2; ++bar) {
        t.note(bar * 3 * Q, Q - 10, 48, 1);
        for (int beat = 1; beat < 3; ++beat)
            for (int p : {52, 55}) t.note((bar * 3 + beat) * Q, Q - 10, p, 1);
    }
    return miditest::file(0, Q, {t});
}

std::string pickup() {
    Track t;
    // The pickup is a 1/4 bar of its own, with 4/4 starting at tick Q. The importer has to pad
    // that first bar with three beats of rest.
    t.tempo(0, 500000).meter(0, 1, 2).meter(Q, 4, 2);
    t.note(0, Q - 10, 67).note(Q, 2 * Q - 10, 72).note(3 * Q, Q - 10, 72).note(4 * Q, Q - 10, 74);
    // Starts at 5 * Q, one full 4/4 bar after the pickup, and fills the third bar exactly.
    t.note(5 * Q, 4 * Q, 76);
    return miditest::file(0, Q, {t});
}

std::string triplets() {
    Track t = conductor();
    // Triplet eighths, sixteenths and an eighth, a half; triplet quarters and a half.
    t.note(0, 150, 60).note(160, 150, 62).note(320, 150, 64);
    // The second beat splits at 120 ticks (a sixteenth) and 240 (an eighth), so triplet and
    // straight beats sit side by side and the grid has to be chosen beat by beat.
    t.note(Q, 110, 65).note(Q + 120, 110, 64).note(Q + 240, 230, 65).note(2 * Q, 2 * Q - 10, 67);
    // Three notes 320 ticks apart fill two beats. With the first beat that makes the 3 triplet
    // beats of the report. The pitches are 69, 71 and 73, and the last is the black key written
    // c5m.
    for (int k = 0; k < 3; ++k) t.note(4 * Q + k * 320, 300, 69 + 2 * k);
    t.note(6 * Q, 2 * Q - 10, 74);
    return miditest::file(0, Q, {t});
}

// Silence for a bar, a note held across a bar line, and a backing chord of seven notes, one of
// them above the melody.
std::string heldAndCrowded() {
    Track t = conductor();
    // The first note starts after an empty bar, which the import drops, and lasts six beats. The
    // source cuts it at the bar line: four beats, then two beats of rest before d5.
    t.note(4 * Q, 6 * Q, 72).note(10 * Q, 2 * Q - 10, 74);
    // Of these seven the backing keeps 36, 48, 52 and 55 (c2, c3, e3, g3). The other three, 40, 43
    // and 84, are the ones reported as left out.
    for (int p : {36, 40, 43, 48, 52, 55, 84}) t.note(4 * Q, 4 * Q, p, 1);
    return miditest::file(0, Q, {t});
}

// One row of the import table: the input bytes and options, then what the source and the report
// must say.
struct Case {
    const char* what;
    std::string midi;
    // Counts from 1 and includes the title track, so the melody of the format 1 file is track 2.
    // With 0 the importer chooses the lead track itself.
    int track;
    std::string name;                 // shown name: given, or the file's
    std::string level;                // estimated
    std::string body;                 // from the tempo line on
    std::vector<std::string> report;  // lines the report must hold
};

std::vector<Case> cases() {
    return {
        {"format 0, melody and chords on one channel",
         formatZeroMelodyAndChords(),
         0,
         "Test",
         "lv 3",
         "tempo:  100\nmeter:  4/4\n\n"
         "lead:\n| e5 1  d5 1  c5 1  d5 1 |\n| e5 1  e5 1  e5 2 |\n\n"
         "backing:\n| c4+e4+g4 2  c4+e4+g4 2 |\n| g3+b3+d4 4 |\n",
         {"lead: track 1, channel 1, 7 notes (the top note where notes sound together)", "backing: 9 notes",
          "every note already on the grid", "2 bars, level lv 3 (1.46 notes a second, 0 % on black keys)"}},
        {"format 1, melody and accompaniment tracks",
         formatOneMelodyAndAccompaniment(),
         0,
         "",
         "lv 4",
         "tempo:  120\nmeter:  4/4\n\n"
         "lead:\n| e4 1  e4 1  f4 1  g4 1 |\n| g4 1  f4 1  e4 1  d4 1 |\n\n"
         "backing:\n| c3 1/2  g3 1/2  e3 1/2  g3 1/2  c3 1/2  g3 1/2  e3 1/2  g3 1/2 |\n"
         "| b2 1/2  g3 1/2  d3 1/2  g3 1/2  b2 1/2  g3 1/2  d3 1/2  g3 1/2 |\n",
         {"lead: track 2 \"Melody\", channel 1, 8 notes (the top note where notes sound together)",
          "moved to the grid: 5 of 24 notes, by 14 ms on average and 21 ms at most"}},
        {"a tempo change",
         tempoChange(),
         0,
         "Test",
         "lv 2",
         "tempo:  80\nmeter:  4/4\n\n"
         "lead:\n| c4 1  d4 1  e4 1  f4 1 |\n| g4 1  a4 1  b4 1  c5 1 |\n"
         "| c5 1  b4 1  a4 1  g4 1 |\n| f4 1  e4 1  d4 1  c4 1 |\n\n"
         "backing:\n| r 4 |\n| r 4 |\n| r 4 |\n| r 4 |\n",
         {"the tempo changes (60 to 120 quarter notes a minute): written at its mean tempo, 80"}},
        {"a 3/4 piece",
         waltz(),
         0,
         "Test",
         "lv 1",
         "tempo:  90\nmeter:  3/4\n\n"
         "lead:\n| g4 2  e4 1 |\n| c5 3 |\n\n"
         "backing:\n| c3 1  e3+g3 1  e3+g3 1 |\n| c3 1  e3+g3 1  e3+g3 1 |\n",
         {}},
        {"a pickup bar",
         pickup(),
         0,
         "Test",
         "lv 1",
         "tempo:  120\nmeter:  4/4\n\n"
         "lead:\n| r 3  g4 1 |\n| c5 2  c5 1  d5 1 |\n| e5 4 |\n\n"
         "backing:\n| r 4 |\n| r 4 |\n| r 4 |\n",
         {"the first bar is a pickup of 1 beat: written as a full bar that starts with a rest"}},
        {"triplets",
         triplets(),
         0,
         "Test",
         "lv 5",
         "tempo:  120\nmeter:  4/4\n\n"
         "lead:\n| c4 1/3  d4 1/3  e4 1/3  f4 1/4  e4 1/4  f4 1/2  g4 2 |\n| a4 2/3  b4 2/3  c5m 2/3  d5 2 "
         "|\n\n"
         "backing:\n| r 4 |\n| r 4 |\n",
         {"every note already on the grid (3 beats in triplet eighths)"}},
        {"an empty bar, a held note and a crowded chord",
         heldAndCrowded(),
         0,
         "Test",
         "lv 1",
         "tempo:  120\nmeter:  4/4\n\n"
         "lead:\n| c5 4 |\n| r 2  d5 2 |\n\n"
         "backing:\n| c2+c3+e3+g3 4 |\n| r 4 |\n",
         {"left out 1 empty bar at the start",
          "backing: 4 notes, 3 left out (above the melody with no octave free, or more than four at once)"}},
        {"the accompaniment's track chosen",
         formatOneMelodyAndAccompaniment(),
         3,
         "Test",
         "lv 5",
         "tempo:  120\nmeter:  4/4\n\n"
         "lead:\n| c3 1/2  g3 1/2  e3 1/2  g3 1/2  c3 1/2  g3 1/2  e3 1/2  g3 1/2 |\n"
         "| b2 1/2  g3 1/2  d3 1/2  g3 1/2  b2 1/2  g3 1/2  d3 1/2  g3 1/2 |\n\n"
         // The melody moves below the lead by octaves, and leaves out the notes the lead strikes.
         "backing:\n| e2 1  r 1  f2 1  g2 1 |\n| g2 1  f2 1  e2 1  r 1 |\n",
         {"lead: track 3 \"Piano\", channel 2, 16 notes (the top note where notes sound together)"}},
    };
}

// A failed ASSERT leaves the whole test, so the cases after it do not run; a failed EXPECT lets
// the table go on.
TEST(MidiImport, EachFileGivesItsSongSource) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        engine::MidiSong midi;
        std::string error;
        ASSERT_TRUE(engine::readMidiFile(c.midi, midi, error)) << error;
        MidiImport imported;
        ASSERT_TRUE(importMidiSong(midi, {c.track, c.name, "test", "test.mid"}, imported, error)) << error;
        // The one case without a given name is the format 1 file, whose first track is named Ode.
        const std::string name = c.name.empty() ? "Ode" : c.name;
        // Compared as a whole, header included, so a change in spacing or in the order of the
        // header lines fails here too. The option "test" shows up as the score's file name and
        // "test.mid" as the origin.
        EXPECT_EQ(imported.source,
                  "# Imported from a MIDI file; edit freely (assets-src/songs/FORMAT.md).\nname:   " + name +
                      "\nfile:   test.xml\nlevel:  " + c.level + "\norigin: test.mid\n" + c.body);
        // A report line must match in full, but order is free and extra lines are allowed; the 3/4
        // case lists none and so asks nothing of the report.
        for (const std::string& line : c.report)
            EXPECT_NE(std::find(imported.report.begin(), imported.report.end(), line), imported.report.end())
                << line << "\nin:\n"
                << ::testing::PrintToString(imported.report);

        // The score compiler takes it as it takes a package song, with no register warning.
        std::string score;
        std::vector<scorec::Problem> problems;
        // problems[0] is read only when compiling fails, because the message after the macro is
        // built only then.
        ASSERT_TRUE(scorec::compileSong("test.song", imported.source, score, problems)) << problems[0].text();
        // compileSong hands back score text, while the register check works on a Song, so the same
        // source is parsed a second time.
        scorec::Song song;
        ASSERT_TRUE(scorec::parseSong("test.song", imported.source, song, problems));
        EXPECT_TRUE(scorec::registerWarnings(song).empty()) << scorec::registerWarnings(song)[0].text();
        // Ties the importer's own bar count to the bars that come out of the compiled score.
        EXPECT_EQ(parseScoreFile(score).barCount, imported.bars);
    }
}
}  // namespace

namespace {

// The lead notes of a compiled score: (milliseconds from the start, note name), rests left out.
std::vector<std::pair<double, std::string>> leadTimes(const std::string& scoreFile) {
    const ParsedScore score = parseScoreFile(scoreFile);
    std::vector<std::pair<double, std::string>> times;
    for (std::size_t bar = 0; bar < score.leadBars.size(); ++bar) {
        // Each bar's start is worked out from its index and the bar length in the score's header,
        // so a small error in the gaps of one bar does not carry into the next.
        double at = static_cast<double>(bar) * score.headerValue;
        for (const NoteRecord& note : score.leadBars[bar]) {
            // An empty name marks a rest. It is left out of the list, but its gap below still
            // moves the time on; without that, the notes after a rest would come out early.
            if (!noteName(note).empty()) times.push_back({at, noteName(note)});
            at += noteGap(note);
        }
    }
    return times;
}

TEST(MidiImport, LeadNotesAreTheMelodysAtItsTimesWithinTheGrid) {
    // The melody of each file, as its MIDI notes: tick and name.
    struct Melody {
        const char* what;
        std::string midi;
        // Ticks as the file holds them, before any move to the grid: the second e4 is at 468, not
        // 480.
        std::vector<std::pair<int, std::string>> notes;
        double msPerQuarter;
    };
    const std::vector<Melody> melodies = {
        {"humanised melody",
         formatOneMelodyAndAccompaniment(),
         {{15, "e4"},
          {468, "e4"},
          {980, "f4"},
          {1440, "g4"},
          {1912, "g4"},
          {2410, "f4"},
          {2880, "e4"},
          {3360, "d4"}},
         500},
        {"triplets",
         triplets(),
         {{0, "c4"},
          {160, "d4"},
          {320, "e4"},
          {480, "f4"},
          {600, "e4"},
          {720, "f4"},
          {960, "g4"},
          {1920, "a4"},
          {2240, "b4"},
          {2560, "c5m"},
          {2880, "d5"}},
         500},
    };
    for (const Melody& m : melodies) {
        SCOPED_TRACE(m.what);
        engine::MidiSong midi;
        std::string error;
        ASSERT_TRUE(engine::readMidiFile(m.midi, midi, error)) << error;
        MidiImport imported;
        // No options are given, so the importer has to find the melody by itself, among three
        // tracks in the first case.
        ASSERT_TRUE(importMidiSong(midi, {}, imported, error)) << error;
        std::string score;
        std::vector<scorec::Problem> problems;
        ASSERT_TRUE(scorec::compileSong("test.song", imported.source, score, problems)) << problems[0].text();
        const auto lead = leadTimes(score);
        // Stops here on a different count, since the loop below indexes both lists with the same
        // k.
        ASSERT_EQ(lead.size(), m.notes.size());
        for (std::size_t k = 0; k < lead.size(); ++k) {
            EXPECT_EQ(lead[k].second, m.notes[k].second) << k;
            // Within half a sixteenth of where the file plays it.
            EXPECT_NEAR(lead[k].first, m.notes[k].first * m.msPerQuarter / Q, m.msPerQuarter / 8) << k;
        }
    }
}

TEST(MidiImport, RefusesASongWithNothingToPlay) {
    Track drums, melody, empty;
    // Channel index 9 is MIDI channel 10, the percussion channel, so these notes count as drums
    // and not as pitches.
    drums.note(0, Q, 36, 9).note(Q, Q, 38, 9);
    melody.note(0, Q, 60);
    empty.name("Strings");
    struct Case {
        std::string midi;
        int track;
        std::string message;
    };
    // The last case shows that the list of usable tracks skips drums: track 3 has notes, yet the
    // message offers track 2 alone.
    const std::vector<Case> cases = {
        {miditest::file(0, Q, {drums}), 0, "the file holds only drums, no notes to play"},
        {miditest::file(0, Q, {empty}), 0, "the file holds no notes"},
        {miditest::file(1, Q, {empty, melody}), 3, "the file has no track 3 (it has 2)"},
        {miditest::file(1, Q, {empty, melody, drums}), 1,
         "track 1 has no notes to play (tracks with notes: 2)"},
    };
    for (const Case& c : cases) {
        engine::MidiSong midi;
        std::string error;
        // Each file must read without error, so that the refusal below comes from the importer and
        // not from the reader.
        ASSERT_TRUE(engine::readMidiFile(c.midi, midi, error)) << error;
        MidiImport imported;
        EXPECT_FALSE(importMidiSong(midi, {c.track, "", "", ""}, imported, error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(MidiImport, NamesAndFilesFollowTheSongFormat) {
    // Runs of spaces, tabs and the signs - = < > shrink to one space, and none is left at either
    // end.
    EXPECT_EQ(cleanSongName("  Für  Elise - WoO 59 = <1810>\t"), "Für Elise WoO 59 1810");
    EXPECT_EQ(cleanSongName("Prelude in C# minor #2"), "Prelude in C\u266F minor \u266F2");
    // The first three bytes are one whole character. 0xFF cannot occur in UTF-8, and the last 0xE6
    // lacks the two bytes that should follow it.
    EXPECT_EQ(cleanSongName("\xE6\x88\x91\xFF\xE6"), "\xE6\x88\x91");  // a broken character left out
    // Nothing is left after cleaning, so a default name stands in.
    EXPECT_EQ(cleanSongName(" - "), "我的乐曲");
    // Of 37 characters 36 remain, 48 bytes in UTF-8, and the cut falls between two characters, not
    // inside one.
    EXPECT_EQ(cleanSongName(std::string(30, 'a') + "一二三四五六七"), std::string(30, 'a') + "一二三四五六");
    // Lower case, with the space and the hyphen both turned into underscores.
    EXPECT_EQ(cleanFileStem("My Song-2"), "my_song_2");
    EXPECT_EQ(cleanFileStem(""), "song");
}

}  // namespace
