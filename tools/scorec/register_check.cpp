// Checks that the backing's top note stays at or under the lead (see register_check.h).
#include "tools/scorec/register_check.h"

#include <algorithm>
#include <string>

#include "game/app/notes.h"

namespace scorec {

namespace {

// A note or chord as it sounds: from `start` to `end` (microseconds from the song's start).
struct Sounding {
    long long start = 0, end = 0;
    int top = 0;  // index of the highest note in noteNames()
    int line = 0, bar = 0;
};

std::vector<Sounding> soundings(const Song& song, const std::vector<SourceBar>& voice) {
    std::vector<Sounding> out;
    bool ringing = false;  // the last event was a note, so a held-over piece continues it
    for (std::size_t b = 0; b < voice.size(); ++b) {
        const long long barStart = static_cast<long long>(b) * song.barUs;
        for (const Event& event : voice[b].events) {
            const long long end = barStart + event.startUs + event.gapUs;
            if (event.heldOver && ringing) {
                out.back().end = end;
                continue;
            }
            ringing = !event.notes.empty();
            if (!ringing) continue;
            int top = -1;
            for (const std::string& note : event.notes) top = std::max(top, noteIndex(note));
            out.push_back({barStart + event.startUs, end, top, event.line, voice[b].number});
        }
    }
    return out;
}

}  // namespace

std::vector<Problem> registerWarnings(const Song& song) {
    const std::vector<Sounding> lead = soundings(song, song.lead);
    const std::vector<Sounding> backing = soundings(song, song.backing);
    std::vector<Problem> warnings;
    std::size_t first = 0;  // the first lead note that has not ended before the backing event
    for (const Sounding& chord : backing) {
        while (first < lead.size() && lead[first].end <= chord.start) ++first;
        for (std::size_t i = first; i < lead.size() && lead[i].start < chord.end; ++i) {
            if (chord.top <= lead[i].top) continue;
            const auto name = [](int index) { return noteNames()[static_cast<std::size_t>(index)]; };
            warnings.push_back({song.sourceFile, chord.line, chord.bar, "backing",
                                "top note " + name(chord.top) + " is above the lead note " +
                                    name(lead[i].top) + " it sounds with (line " +
                                    std::to_string(lead[i].line) + ")"});
            break;
        }
    }
    return warnings;
}

}  // namespace scorec
