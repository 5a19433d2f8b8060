// libFuzzer target: any bytes through the MIDI file reader and, when it reads them, the import
// into a song source, which the score compiler must then take as it takes a package song.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/services/midi/midi_file.h"
#include "game/challenge/midi_import.h"
#include "game/challenge/song_source.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    engine::MidiLimits limits;
    limits.maxNotes = 4000;
    limits.maxTracks = 16;
    limits.maxSeconds = 900;
    engine::MidiSong song;
    std::string error;
    if (!engine::readMidiFile(bytes, song, error, limits)) {
        check(!error.empty());
        return 0;
    }
    check(song.notes.size() <= limits.maxNotes && song.tracks.size() <= 16);
    check(!song.tempos.empty() && song.tempos.front().tick == 0 && !song.meters.empty());
    for (const engine::MidiNote& n : song.notes) check(n.endTick >= n.startTick && n.pitch < 128);
    // The first track by choice as well as the melody by default.
    for (int track : {0, 1}) {
        MidiImport imported;
        if (!importMidiSong(song, {track, "fuzz", "fuzz", "fuzz.mid"}, imported, error)) {
            check(!error.empty());
            continue;
        }
        std::string score;
        std::vector<scorec::Problem> problems;
        check(scorec::compileSong("fuzz.song", imported.source, score, problems));
    }
    return 0;
}
