// From a MIDI song to a song source: choose the melody, reduce the rest to a backing, move every
// time to the grid (a sixteenth, or a triplet eighth for a beat whose notes fit that better), lay
// the bars out by the time signatures and write the source text.
#include "game/challenge/midi_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <queue>
#include <set>

namespace {

// Positions are counted in 24ths of a quarter note: a sixteenth is 6, a triplet eighth 8, and a
// bar of any meter up to 32nds is a whole number of them.
constexpr long long kGrid = 24;
constexpr long long kSixteenth = 6;
constexpr long long kTripletEighth = 8;
// A silence of an eighth or more between a note's end and the next note is written as a rest;
// a shorter one is held through.
constexpr long long kRestGap = 12;
constexpr int kDrumChannel = 9;
constexpr int kLowest = 24, kHighest = 108;  // c1 and c8, the samples' range
constexpr std::size_t kMaxChord = 4;         // a bass and three chord notes
constexpr std::size_t kMaxBars = 2000;

struct Note {
    long long start = 0, end = 0;  // grid positions
    int pitch = 0;
    int track = 0, channel = 0;
};

struct Group {
    long long start = 0, end = 0;
    std::vector<int> pitches;  // low to high
};

struct Segment {
    long long start = 0;  // grid position of its first bar
    long long bar = 0;    // bar length in grid steps
    int beats = 0, unit = 0;
};

struct Piece {
    long long start = 0, end = 0;
    std::vector<int> pitches;  // empty for a rest
};

std::string printf1(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// A number with at most two decimals, trailing zeros dropped: 120, 92.5, 104.17.
std::string decimal(double value) {
    std::string text = printf1("%.2f", value);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

std::string pitchName(int pitch) {
    static const char* const kLetters = "ccddeffggaab";
    static const bool kRaised[12] = {false, true,  false, true,  false, false,
                                     true,  false, true,  false, true,  false};
    std::string name(1, kLetters[pitch % 12]);
    name += static_cast<char>('0' + pitch / 12 - 1);
    if (kRaised[pitch % 12]) name += 'm';
    return name;
}

bool isBlackKey(int pitch) {
    const int k = pitch % 12;
    return k == 1 || k == 3 || k == 6 || k == 8 || k == 10;
}

int intoRange(int pitch) {
    while (pitch < kLowest) pitch += 12;
    while (pitch > kHighest) pitch -= 12;
    return pitch;
}

// Beats of the meter's unit as the format writes them: "1", "1/2", "3/2", "1/3".
std::string beatsText(long long steps, int unit) {
    const long long num = steps * unit, den = kGrid * 4;
    const long long g = std::gcd(num, den);
    return den / g == 1 ? std::to_string(num / g) : std::to_string(num / g) + "/" + std::to_string(den / g);
}

// The grid of each beat (quarter note): sixteenths, or triplet eighths where the notes that start
// in the beat lie nearer to those.
class Quantiser {
public:
    Quantiser(const engine::MidiSong& song, const std::vector<const engine::MidiNote*>& notes) : song_(song) {
        std::map<long long, std::pair<double, double>> error;  // beat -> (sixteenths, triplets)
        for (const engine::MidiNote* n : notes) {
            const double q = quarters(n->startTick);
            const double f = q - std::floor(q);
            auto& e = error[static_cast<long long>(std::floor(q))];
            e.first += std::fabs(f * 4 - std::round(f * 4)) / 4;
            e.second += std::fabs(f * 3 - std::round(f * 3)) / 3;
        }
        for (const auto& [beat, e] : error) {
            if (e.second < e.first * 0.5) triplets_.insert(beat);
        }
    }

    long long snap(std::int64_t tick) const {
        const double q = quarters(tick);
        const long long beat = static_cast<long long>(std::floor(q));
        const double f = q - static_cast<double>(beat);
        const long long within =
            triplets_.count(beat) ? std::llround(f * 3) * kTripletEighth : std::llround(f * 4) * kSixteenth;
        return beat * kGrid + within;
    }

    // How far `tick` moves when snapped, in milliseconds at the tempo there.
    double shiftMs(std::int64_t tick) const {
        const double moved = std::fabs(quarters(tick) - static_cast<double>(snap(tick)) / kGrid);
        auto tempo =
            std::upper_bound(song_.tempos.begin(), song_.tempos.end(), tick,
                             [](std::int64_t at, const engine::MidiTempo& t) { return at < t.tick; });
        const std::int64_t micros =
            tempo == song_.tempos.begin() ? 500000 : std::prev(tempo)->microsPerQuarter;
        return moved * static_cast<double>(micros) / 1000.0;
    }

    std::size_t tripletBeats() const { return triplets_.size(); }

private:
    double quarters(std::int64_t tick) const { return static_cast<double>(tick) / song_.ticksPerQuarter; }

    const engine::MidiSong& song_;
    std::set<long long> triplets_;
};

// Notes that start together, as groups by start.
std::vector<Group> groupByStart(const std::vector<Note>& notes) {
    std::map<long long, Group> groups;
    for (const Note& n : notes) {
        Group& g = groups[n.start];
        g.start = n.start;
        g.end = std::max(g.end, n.end);
        g.pitches.push_back(n.pitch);
    }
    std::vector<Group> result;
    for (auto& entry : groups) {
        std::vector<int>& p = entry.second.pitches;
        std::sort(p.begin(), p.end());
        p.erase(std::unique(p.begin(), p.end()), p.end());
        result.push_back(std::move(entry.second));
    }
    return result;
}

// Where each group's sound ends in the written voice: at its own end when an eighth or more of
// silence follows before the next group (a rest is written there), else at the next group.
long long soundEnd(const std::vector<Group>& groups, std::size_t k, long long voiceEnd) {
    const long long next = k + 1 < groups.size() ? groups[k + 1].start : voiceEnd;
    return groups[k].end + kRestGap <= next ? groups[k].end : next;
}

// A voice as pieces from `from` to `to`: a rest before the first group, each group until its sound
// ends, a rest until the next.
std::vector<Piece> lay(const std::vector<Group>& groups, long long from, long long to) {
    std::vector<Piece> pieces;
    long long at = from;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        if (groups[k].start > at) pieces.push_back({at, groups[k].start, {}});
        const long long end = soundEnd(groups, k, to);
        pieces.push_back({groups[k].start, end, groups[k].pitches});
        at = end;
    }
    if (at < to) pieces.push_back({at, to, {}});
    return pieces;
}

}  // namespace

namespace {

// `text` as one line of a song source's header: every control byte and every byte of `left`
// as a blank, blanks trimmed and never two in a row, at most `maxBytes` of whole UTF-8 characters.
std::string headerText(const std::string& text, const std::string& left, std::size_t maxBytes) {
    std::string kept;
    for (unsigned char ch : text) {
        // A "#" after a blank would start a comment; the sharp sign reads the same.
        if (ch == '#') {
            kept += "\u266F";
            continue;
        }
        if (ch < 0x20 || ch == 0x7F || left.find(static_cast<char>(ch)) != std::string::npos) ch = ' ';
        if (ch == ' ' && (kept.empty() || kept.back() == ' ')) continue;
        kept += static_cast<char>(ch);
    }
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    // Whole UTF-8 characters only: a cut lands on a lead byte, and a stray byte of a broken
    // character is left out.
    std::string clean;
    for (std::size_t k = 0; k < kept.size();) {
        const unsigned char lead = kept[k];
        const std::size_t length = lead < 0x80         ? 1
                                   : (lead >> 5) == 6  ? 2
                                   : (lead >> 4) == 14 ? 3
                                   : (lead >> 3) == 30 ? 4
                                                       : 0;
        bool whole = length > 0 && k + length <= kept.size();
        for (std::size_t j = 1; whole && j < length; ++j)
            whole = (static_cast<unsigned char>(kept[k + j]) >> 6) == 2;
        if (!whole) {
            ++k;
            continue;
        }
        if (clean.size() + length > maxBytes) break;
        clean.append(kept, k, length);
        k += length;
    }
    while (!clean.empty() && clean.back() == ' ') clean.pop_back();
    return clean;
}

}  // namespace

std::string cleanSongName(const std::string& name) {
    const std::string clean = headerText(name, "-=<>", 48);
    return clean.empty() ? "我的乐曲" : clean;
}

std::string cleanFileStem(const std::string& stem) {
    std::string clean;
    for (char ch : stem.substr(0, 40)) {
        const char lower = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
        const bool kept = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == '_';
        clean += kept ? lower : '_';
    }
    return clean.empty() ? "song" : clean;
}

std::string estimateLevel(double notesPerSecond, double blackShare) {
    // The package's songs: lv 1 plays about 0.8 to 1.4 notes a second on white keys, lv 5 2 to 3
    // with up to a fifth on black keys.
    const double measure = 10 * notesPerSecond + 20 * blackShare;
    const int level = measure < 11 ? 1 : measure < 14 ? 2 : measure < 18 ? 3 : measure < 24 ? 4 : 5;
    return "lv " + std::to_string(level);
}

bool importMidiSong(const engine::MidiSong& song, const MidiImportOptions& options, MidiImport& result,
                    std::string& error) {
    result = MidiImport{};
    std::vector<const engine::MidiNote*> pitched;
    for (const engine::MidiNote& n : song.notes)
        if (n.channel != kDrumChannel) pitched.push_back(&n);
    if (pitched.empty()) {
        error =
            song.notes.empty() ? "the file holds no notes" : "the file holds only drums, no notes to play";
        return false;
    }

    // The lead voice's part: the chosen track, or the track and channel whose notes lie highest
    // among those that play at least a quarter as many notes as the busiest.
    std::map<std::pair<int, int>, std::pair<int, long long>> parts;  // (track, channel) -> (notes, pitch sum)
    for (const engine::MidiNote* n : pitched) {
        auto& p = parts[{n->track, n->channel}];
        ++p.first;
        p.second += n->pitch;
    }
    int leadTrack = -1, leadChannel = -1;
    if (options.track > 0) {
        if (options.track > static_cast<int>(song.tracks.size())) {
            error = "the file has no track " + std::to_string(options.track) + " (it has " +
                    std::to_string(song.tracks.size()) + ")";
            return false;
        }
        leadTrack = options.track - 1;
        int most = 0;
        for (const auto& [key, p] : parts)
            if (key.first == leadTrack && p.first > most) most = p.first, leadChannel = key.second;
        if (leadChannel < 0) {
            std::string withNotes;
            for (const auto& [key, p] : parts) {
                const std::string number = std::to_string(key.first + 1);
                if (withNotes.find(" " + number + ",") == std::string::npos) withNotes += " " + number + ",";
            }
            withNotes.pop_back();
            error = "track " + std::to_string(options.track) +
                    " has no notes to play (tracks with notes:" + withNotes + ")";
            return false;
        }
    } else {
        int busiest = 0;
        for (const auto& entry : parts) busiest = std::max(busiest, entry.second.first);
        double highest = -1;
        for (const auto& [key, p] : parts) {
            const double mean = static_cast<double>(p.second) / p.first;
            if (p.first * 4 >= busiest && mean > highest) {
                highest = mean;
                leadTrack = key.first;
                leadChannel = key.second;
            }
        }
    }
    auto inLead = [&](const engine::MidiNote& n) {
        return n.track == leadTrack && (options.track > 0 || n.channel == leadChannel);
    };

    const Quantiser quantiser(song, pitched);
    std::vector<Note> leadPart, others;
    int moved = 0;
    double shiftSum = 0, shiftMax = 0;
    for (const engine::MidiNote* n : pitched) {
        Note q{quantiser.snap(n->startTick), quantiser.snap(n->endTick), intoRange(n->pitch), n->track,
               n->channel};
        q.end = std::max(q.end, q.start + kSixteenth);
        const double shift = quantiser.shiftMs(n->startTick);
        if (shift >= 0.5) {
            ++moved;
            shiftSum += shift;
            shiftMax = std::max(shiftMax, shift);
        }
        (inLead(*n) ? leadPart : others).push_back(q);
    }

    long long pickupShift = 0;  // grid steps added in front of a pickup
    // The meter: the time signatures the format can write, each its bar in grid steps (the last
    // of those that start together).
    std::vector<Segment> raw;
    auto said = [&](const engine::MidiTimeSignature& m, const char* why) {
        result.report.push_back("the time signature " + std::to_string(m.beats) + "/" +
                                std::to_string(m.unit) + why + ": left out");
    };
    for (const engine::MidiTimeSignature& m : song.meters) {
        const long long start = std::llround(static_cast<double>(m.tick) * kGrid / song.ticksPerQuarter);
        // The format's meters count whole notes down to 32nds.
        if (m.unit > 32 || (m.beats * kGrid * 4) % m.unit != 0) {
            said(m, " cannot be written");
            continue;
        }
        const Segment s{start, m.beats * kGrid * 4 / m.unit, m.beats, m.unit};
        if (!raw.empty() && s.start == raw.back().start)
            raw.back() = s;
        else
            raw.push_back(s);
    }
    if (raw.empty() || raw.front().start != 0) raw.insert(raw.begin(), Segment{0, 96, 4, 4});
    // A short first bar before the song's meter is a pickup: it becomes a full bar that starts
    // with a rest, as the format writes one.
    if (raw.size() >= 2 && raw[1].start == raw[0].bar && raw[0].bar < raw[1].bar) {
        const long long shift = pickupShift = raw[1].bar - raw[0].bar;
        const std::string beats = beatsText(raw[0].bar, raw[1].unit);
        raw.erase(raw.begin());
        for (Segment& s : raw) s.start += shift;
        raw.front().start = 0;
        for (std::vector<Note>* voice : {&leadPart, &others})
            for (Note& n : *voice) n.start += shift, n.end += shift;
        result.report.push_back("the first bar is a pickup of " + beats +
                                (beats == "1" ? " beat" : " beats") +
                                ": written as a full bar that starts with a rest");
    }
    if (raw.front().beats > 32) raw.front() = Segment{0, 96, 4, 4};
    // Later meters count the first one's unit and start a bar of the meter before them.
    const int unit = raw.front().unit;
    std::vector<Segment> segments = {raw.front()};
    for (std::size_t k = 1; k < raw.size(); ++k) {
        const engine::MidiTimeSignature m{0, raw[k].beats, raw[k].unit};
        const long long beats = raw[k].bar * unit / (kGrid * 4);
        if (beats * kGrid * 4 != raw[k].bar * unit || beats < 1 || beats > 32) {
            said(m, (" has no whole number of " + std::to_string(unit) + "ths").c_str());
        } else if ((raw[k].start - segments.back().start) % segments.back().bar != 0) {
            said(m, " does not start a bar");
        } else if (raw[k].bar != segments.back().bar) {
            segments.push_back({raw[k].start, raw[k].bar, static_cast<int>(beats), unit});
        }
    }
    // The lead: at each start the top note, unless a higher note of the part still sounds there
    // (then it is the accompaniment under a held melody note). Everything else is backing.
    std::vector<Group> lead;
    std::vector<Note> backingNotes = others;
    {
        std::sort(leadPart.begin(), leadPart.end(), [](const Note& a, const Note& b) {
            return a.start != b.start ? a.start < b.start : a.pitch > b.pitch;
        });
        using Sounding = std::pair<long long, int>;  // end, pitch
        std::priority_queue<Sounding, std::vector<Sounding>, std::greater<Sounding>> ends;
        std::multiset<int> sounding;
        for (std::size_t k = 0; k < leadPart.size();) {
            const long long start = leadPart[k].start;
            while (!ends.empty() && ends.top().first <= start) {
                sounding.erase(sounding.find(ends.top().second));
                ends.pop();
            }
            const Note& top = leadPart[k];
            const bool covered = !sounding.empty() && *sounding.rbegin() > top.pitch;
            if (!covered) lead.push_back({start, top.end, {top.pitch}});
            std::size_t j = k;
            for (; j < leadPart.size() && leadPart[j].start == start; ++j) {
                if (j > k || covered) backingNotes.push_back(leadPart[j]);
                ends.push({leadPart[j].end, leadPart[j].pitch});
                sounding.insert(leadPart[j].pitch);
            }
            k = j;
        }
    }
    if (lead.empty()) {
        error = "the melody's track has no notes to play";
        return false;
    }

    long long songEnd = 0;
    for (const Group& g : lead) songEnd = std::max(songEnd, g.end);
    for (const Note& n : backingNotes) songEnd = std::max(songEnd, n.end);

    // The bars, then the first one that holds a note: empty bars before it are left out.
    struct BarSpan {
        long long start, length;
        int beats;
    };
    std::vector<BarSpan> bars;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const long long until = k + 1 < segments.size() ? std::min(segments[k + 1].start, songEnd) : songEnd;
        for (long long at = segments[k].start; at < until || (bars.empty() && at == 0);
             at += segments[k].bar) {
            if (bars.size() == kMaxBars) {
                error = "the song is longer than " + std::to_string(kMaxBars) + " bars";
                return false;
            }
            bars.push_back({at, segments[k].bar, segments[k].beats});
        }
    }
    long long firstStart = lead.front().start;
    for (const Note& n : backingNotes) firstStart = std::min(firstStart, n.start);
    std::size_t first = 0;
    while (first + 1 < bars.size() && bars[first].start + bars[first].length <= firstStart) ++first;
    if (first > 0)
        result.report.push_back("left out " + std::to_string(first) + " empty bar" + (first == 1 ? "" : "s") +
                                " at the start");
    const long long from = bars[first].start, to = bars.back().start + bars.back().length;

    // The backing: the notes starting together as one group, each moved below the melody by
    // octaves where it would rise above it, the melody's own note left to it, then a bass and up
    // to three chord notes.
    const std::vector<Piece> leadPieces = lay(lead, from, to);
    std::vector<Group> backing = groupByStart(backingNotes);
    int reduced = 0;
    for (int pass = 0; pass < 4; ++pass) {
        bool emptied = false;
        for (std::size_t k = 0; k < backing.size(); ++k) {
            const long long start = backing[k].start, end = soundEnd(backing, k, to);
            int ceiling = kHighest, struck = -1;
            auto p = std::lower_bound(leadPieces.begin(), leadPieces.end(), start,
                                      [](const Piece& piece, long long at) { return piece.end <= at; });
            for (; p != leadPieces.end() && p->start < end; ++p) {
                if (p->pitches.empty()) continue;
                ceiling = std::min(ceiling, p->pitches.back());
                if (p->start == start) struck = p->pitches.back();
            }
            std::vector<int> kept;
            for (int pitch : backing[k].pitches) {
                while (pitch > ceiling && pitch - 12 >= kLowest) pitch -= 12;
                if (pitch <= ceiling && pitch != struck) kept.push_back(pitch);
            }
            std::sort(kept.begin(), kept.end());
            kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
            if (kept.size() > kMaxChord) kept.erase(kept.begin() + 1, kept.end() - (kMaxChord - 1));
            reduced += static_cast<int>(backing[k].pitches.size() - kept.size());
            backing[k].pitches = kept;
            emptied = emptied || kept.empty();
        }
        backing.erase(
            std::remove_if(backing.begin(), backing.end(), [](const Group& g) { return g.pitches.empty(); }),
            backing.end());
        if (!emptied) break;
    }
    const std::vector<Piece> backingPieces = lay(backing, from, to);

    // The tempo: one per song, so a song whose tempo changes is written at its mean tempo over
    // the bars written (their length kept).
    auto tickOf = [&](long long position) {
        return std::max<std::int64_t>(0, (position - pickupShift) * song.ticksPerQuarter / kGrid);
    };
    const std::int64_t startTick = tickOf(from), endTick = tickOf(to);
    std::set<std::int64_t> tempos;
    for (std::size_t k = 0; k < song.tempos.size(); ++k) {
        const bool before = k + 1 < song.tempos.size() && song.tempos[k + 1].tick <= startTick;
        if (!before && song.tempos[k].tick < std::max(endTick, startTick + 1))
            tempos.insert(song.tempos[k].microsPerQuarter);
    }
    double quarterBpm = 60e6 / static_cast<double>(*tempos.begin());
    if (tempos.size() > 1 && endTick > startTick) {
        const double seconds = song.secondsAt(endTick) - song.secondsAt(startTick);
        quarterBpm = static_cast<double>(endTick - startTick) / song.ticksPerQuarter / seconds * 60;
        result.report.push_back(
            "the tempo changes (" + decimal(60e6 / static_cast<double>(*tempos.rbegin())) + " to " +
            decimal(60e6 / static_cast<double>(*tempos.begin())) +
            " quarter notes a minute): written at its mean tempo, " + decimal(quarterBpm));
    }
    double tempo = quarterBpm * unit / 4;
    if (std::round(tempo * 100) < 1 || tempo > 1000) {
        tempo = std::clamp(tempo, 0.01, 1000.0);
        result.report.push_back("the tempo is outside what a song may have: written as " + decimal(tempo));
    }

    // Name, file and level.
    result.name = cleanSongName(!options.name.empty()               ? options.name
                                : !song.tracks.front().name.empty() ? song.tracks.front().name
                                                                    : std::string());
    result.file = cleanFileStem(options.fileStem) + ".xml";
    int black = 0;
    for (const Group& g : lead) black += isBlackKey(g.pitches.back());
    const double seconds =
        static_cast<double>(to - from) / (kGrid * 4) * unit * 60 / std::round(tempo * 100) * 100;
    const double notesPerSecond = static_cast<double>(lead.size()) / std::max(seconds, 1.0);
    const double blackShare = static_cast<double>(black) / static_cast<double>(lead.size());
    result.level = estimateLevel(notesPerSecond, blackShare);

    // The source text, one bar a line.
    std::string text;
    text += "# Imported from a MIDI file; edit freely (assets-src/songs/FORMAT.md).\n";
    text += "name:   " + result.name + "\n";
    text += "file:   " + result.file + "\n";
    text += "level:  " + result.level + "\n";
    const std::string origin = headerText(options.origin, "", 200);
    text += "origin: " + (origin.empty() ? "a MIDI file" : origin) + "\n";
    text += "tempo:  " + decimal(tempo) + "\n";
    text += "meter:  " + std::to_string(bars[first].beats) + "/" + std::to_string(unit) + "\n";
    auto voiceText = [&](const std::vector<Piece>& pieces) {
        std::vector<std::vector<std::pair<std::string, long long>>> events(bars.size());
        std::size_t b = first;
        for (const Piece& piece : pieces) {
            for (long long at = piece.start; at < piece.end;) {
                while (bars[b].start + bars[b].length <= at) ++b;
                const long long end = std::min(piece.end, bars[b].start + bars[b].length);
                // The part of a note held past a bar line is written as a rest: a note is struck once.
                std::string group;
                if (at == piece.start)
                    for (int pitch : piece.pitches) group += (group.empty() ? "" : "+") + pitchName(pitch);
                if (group.empty()) group = "r";
                if (group == "r" && !events[b].empty() && events[b].back().first == "r")
                    events[b].back().second += end - at;
                else
                    events[b].push_back({group, end - at});
                at = end;
            }
        }
        std::string out;
        int beats = bars[first].beats;
        for (std::size_t k = first; k < bars.size(); ++k) {
            if (bars[k].beats != beats) {
                beats = bars[k].beats;
                out += "meter: " + std::to_string(beats) + "/" + std::to_string(unit) + "\n";
            }
            out += "|";
            for (const auto& [group, steps] : events[k])
                out += " " + group + " " + beatsText(steps, unit) + " ";
            out += "|\n";
        }
        return out;
    };
    text += "\nlead:\n" + voiceText(leadPieces) + "\nbacking:\n" + voiceText(backingPieces);
    result.source = text;

    result.bars = static_cast<int>(bars.size() - first);
    result.leadTrack = leadTrack + 1;
    result.leadChannel = leadChannel + 1;
    result.leadNotes = static_cast<int>(lead.size());
    result.movedNotes = moved;
    result.meanShiftMs = moved > 0 ? shiftSum / moved : 0;
    result.maxShiftMs = shiftMax;
    for (const Group& g : backing) result.backingNotes += static_cast<int>(g.pitches.size());

    const engine::MidiTrack& track = song.tracks[leadTrack];
    result.report.insert(result.report.begin(),
                         "lead: track " + std::to_string(result.leadTrack) +
                             (track.name.empty() ? "" : " \"" + cleanSongName(track.name) + "\"") +
                             ", channel " + std::to_string(result.leadChannel) + ", " +
                             std::to_string(result.leadNotes) +
                             " notes (the top note where notes sound together)");
    result.report.push_back("backing: " + std::to_string(result.backingNotes) + " notes" +
                            (reduced > 0
                                 ? ", " + std::to_string(reduced) +
                                       " left out (above the melody with no octave free, or more than four "
                                       "at once)"
                                 : std::string()));
    const std::string triplets = std::to_string(quantiser.tripletBeats()) +
                                 (quantiser.tripletBeats() == 1 ? " beat" : " beats") + " in triplet eighths";
    if (moved > 0) {
        result.report.push_back("moved to the grid: " + std::to_string(moved) + " of " +
                                std::to_string(pitched.size()) + " notes, by " +
                                printf1("%.0f", shiftSum / moved) + " ms on average and " +
                                printf1("%.0f", shiftMax) + " ms at most" +
                                (quantiser.tripletBeats() ? "; " + triplets : std::string()));
    } else {
        result.report.push_back("every note already on the grid" +
                                (quantiser.tripletBeats() ? " (" + triplets + ")" : std::string()));
    }
    result.report.push_back(std::to_string(result.bars) + (result.bars == 1 ? " bar" : " bars") + ", level " +
                            result.level + " (" + printf1("%.2f", notesPerSecond) + " notes a second, " +
                            printf1("%.0f", blackShare * 100) + " % on black keys)");
    return true;
}
