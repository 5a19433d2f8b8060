// The difficulty measure of a song's lead voice (see difficulty.h).
#include "tools/scorec/difficulty.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/app/notes.h"

namespace scorec {

// For 2 notes a second, a quarter of them black, none off the beat, range 12 and 60 s: 20 + 5 + 0
// + 2.4 + 2 = 29.4. A length of 0 counts as no speed instead of dividing by zero.
double Difficulty::score() const {
    const double perSecond = seconds > 0 ? notes / seconds : 0;
    return 10 * perSecond + 20 * blackShare + 10 * offBeatShare + 0.2 * rangeSemitones + seconds / 30;
}

std::string Difficulty::text() const {
    char buf[128];
    std::snprintf(
        buf, sizeof buf,
        "difficulty %.1f (%.2f notes/s, %.0f %% black keys, %.0f %% off the beat, range %d, %.0f s)", score(),
        seconds > 0 ? notes / seconds : 0.0, 100 * blackShare, 100 * offBeatShare, rangeSemitones, seconds);
    return buf;
}

Difficulty measureDifficulty(const Song& song) {
    Difficulty d;
    int black = 0, offBeat = 0, low = 0, high = 0;
    // Kept as a double because a bar need not divide evenly: 2000000 us in 3 beats gives
    // 666666.67.
    const double beatUs = static_cast<double>(song.barUs) / song.beatsPerBar;
    for (const SourceBar& bar : song.lead) {
        for (const Event& event : bar.events) {
            if (event.notes.empty()) continue;
            // Start times are rounded to the microsecond: a beat is within a microsecond of one.
            const double beats = static_cast<double>(event.startUs) / beatUs;
            // With that beat, a start at 666667 is 0.33 us away and counts as on the beat; a start
            // at 1000000 is half a beat away and counts as off.
            offBeat += std::abs(beats - std::round(beats)) * beatUs > 1.0;
            int top = -1;
            for (const std::string& note : event.notes) top = std::max(top, noteIndex(note));
            black += noteNames()[static_cast<std::size_t>(top)].back() == 'm';
            // The first note sets both ends of the range, recognised by d.notes still being 0, so
            // the increment must stay after these two lines.
            low = d.notes == 0 ? top : std::min(low, top);
            high = d.notes == 0 ? top : std::max(high, top);
            ++d.notes;
        }
    }
    // Length comes from the number of bars, so rests count towards it.
    d.seconds = static_cast<double>(song.barUs) * static_cast<double>(song.lead.size()) / 1e6;
    d.blackShare = d.notes > 0 ? static_cast<double>(black) / d.notes : 0;
    d.offBeatShare = d.notes > 0 ? static_cast<double>(offBeat) / d.notes : 0;
    d.rangeSemitones = high - low;
    return d;
}

}  // namespace scorec
