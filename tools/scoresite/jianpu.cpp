// From a song's lead voice to numbered notation: degrees and accidentals against the tonic,
// octave dots, and note lengths as underlines, dots, dashes and ties.
#include "tools/scoresite/jianpu.h"

#include <cctype>
#include <cmath>
#include <map>

namespace scoresite {

namespace {

// Tolerance in quarters for lengths that come from division and repeated subtraction. It is far
// below the 1/96 steps jianpuFromSong rounds to, so two different lengths never compare equal.
constexpr double kEps = 1e-6;

// Pitch class and octave of a note name ("c4", "f3m") as a MIDI-like number; -1 when not a name.
int pitchOf(const std::string& name) {
    // Indexed from 'a' but counted in semitones from c, where octave numbers change; that is why a
    // and b hold the largest values.
    static const int letters[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (name.size() < 2 || name[0] < 'a' || name[0] > 'g' ||
        !std::isdigit(static_cast<unsigned char>(name[1])))
        return -1;
    int pc = letters[name[0] - 'a'];
    if (name.size() > 2 && name[2] == 'm') ++pc;
    // "c4" gives 12 * 5 + 0 = 60 and "f3m" gives 12 * 4 + 6 = 54.
    return 12 * (name[1] - '0' + 1) + pc;
}

struct Degree {
    int degree;
    char accidental;
};

// Semitones above the tonic -> degree of the major scale, raised or lowered.
Degree degreeOf(int semitones) {
    static const Degree table[12] = {{1, 0},   {1, '#'}, {2, 0},   {3, 'b'}, {3, 0},   {4, 0},
                                     {4, '#'}, {5, 0},   {5, '#'}, {6, 0},   {7, 'b'}, {7, 0}};
    // The index must be 0 to 11, so the caller takes whole octaves off first. An accidental of 0
    // means none is drawn.
    return table[semitones];
}

// Lengths one cell can show: quarters -> underlines, dotted.
struct Shape {
    double quarters;
    int underlines;
    bool dotted;
};
// Ordered longest first, because cellsFor takes the first entry that fits.
const Shape kShapes[] = {{1.5, 0, true},   {1.0, 0, false},  {0.75, 1, true},  {0.5, 1, false},
                         {0.375, 2, true}, {0.25, 2, false}, {0.125, 3, false}};

}  // namespace

// Returns 0 to 11, or -1 for anything but a letter a to g in either case with an optional '#' or
// 'b'. A flat adds 11 instead of subtracting 1, so "Cb" wraps to 11 without going negative.
int tonicPitchClass(const std::string& key) {
    if (key.empty()) return -1;
    static const int letters[7] = {9, 11, 0, 2, 4, 5, 7};
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
    if (letter < 'a' || letter > 'g') return -1;
    int pc = letters[letter - 'a'];
    if (key.size() == 1) return pc;
    if (key.size() == 2 && key[1] == '#') return (pc + 1) % 12;
    if (key.size() == 2 && key[1] == 'b') return (pc + 11) % 12;
    return -1;
}

// The accidental goes before the letter: "Bb" becomes "1=bB". The key is not checked here.
std::string keyLabel(const std::string& key) {
    std::string letter(1, static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))));
    return "1=" + (key.size() == 2 ? std::string(1, key[1]) : std::string()) + letter;
}

int tonicPitch(const std::string& keyWithOctave, std::string& key) {
    if (keyWithOctave.size() < 2 || keyWithOctave.size() > 3) return -1;
    const char octave = keyWithOctave.back();
    key = keyWithOctave.substr(0, keyWithOctave.size() - 1);
    const int pc = tonicPitchClass(key);
    if (pc < 0 || octave < '1' || octave > '7') return -1;
    return 12 * (octave - '0' + 1) + pc;
}

int ruleTonicPitch(const scorec::Song& song, int tonicPc, int firstBar, int lastBar) {
    const int count = static_cast<int>(song.lead.size());
    if (lastBar == 0 || lastBar > count) lastBar = count;
    std::vector<int> pitches;
    for (int b = std::max(1, firstBar); b <= lastBar; ++b)
        for (const auto& event : song.lead[b - 1].events)
            for (const auto& name : event.notes) pitches.push_back(pitchOf(name));
    int best = 12 * 5 + tonicPc, bestCount = -1;
    for (int octave = 1; octave <= 7; ++octave) {
        const int base = 12 * (octave + 1) + tonicPc;
        int inside = 0;
        for (int p : pitches) inside += p >= base && p < base + 12;
        if (inside > bestCount) bestCount = inside, best = base;
    }
    return best;
}

// Splits one length into cells that together last `quarters`. A note of 2.5 becomes a plain note,
// a dash and a note with one underline, tied to the first note across the dash.
std::vector<Cell> cellsFor(const Cell& pitch, double quarters, double start) {
    std::vector<Cell> cells;
    bool rest = pitch.kind == Cell::Kind::Rest;
    double left = quarters;
    double at = start;
    auto push = [&](int underlines, bool dotted, double length) {
        Cell cell = pitch;
        cell.underlines = underlines;
        cell.dotted = dotted;
        cell.start = at;
        // Must be read before the cell is appended. addLyrics relies on it to give a tied note one
        // syllable only.
        cell.startsNote = cells.empty();
        cell.lyric.clear();
        if (!rest && !cells.empty()) {
            // Continue the note: tie it from the last note cell before.
            for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
                if (it->kind == Cell::Kind::Note) {
                    it->tiedToNext = true;
                    break;
                }
            }
        }
        cells.push_back(cell);
        at += length;
        left -= length;
    };
    // Whole beats: a note and dashes, or one rest per beat. A dotted quarter where it fits exactly.
    if (left + kEps >= 1.0) {
        // Only a total of exactly 1.5 is dotted; 3.5 becomes a note, two dashes and a half-quarter
        // note.
        if (std::fabs(left - 1.5) < kEps) {
            push(0, true, 1.5);
            return cells;
        }
        int beats = static_cast<int>(std::floor(left + kEps));
        push(0, false, 1.0);
        for (int i = 1; i < beats; ++i) {
            if (rest) {
                push(0, false, 1.0);
            } else {
                Cell dash;
                dash.kind = Cell::Kind::Dash;
                dash.start = at;
                dash.startsNote = false;
                cells.push_back(dash);
                at += 1.0;
                left -= 1.0;
            }
        }
    }
    // What is left of a beat, from the longest shape down.
    while (left > kEps) {
        const Shape* shape = nullptr;
        for (const Shape& s : kShapes) {
            if (s.quarters <= left + kEps && s.quarters < 1.0 + kEps && !(s.dotted && s.quarters > 1.0)) {
                shape = &s;
                break;
            }
        }
        if (!shape) {  // shorter than any shape (a tuplet remainder): shown as the shortest
            // A triplet third of a quarter leaves 0.0833 after the 0.25 shape. The true remainder
            // is passed as the length, so the running position stays exact although the drawn
            // shape is longer.
            push(3, false, left);
            break;
        }
        push(shape->underlines, shape->dotted, shape->quarters);
    }
    return cells;
}

bool jianpuFromSong(const scorec::Song& song, int tonic, int firstBar, int lastBar, Jianpu& out,
                    std::string& error) {
    int unit = 4;
    auto slash = song.meterText.find('/');
    if (slash != std::string::npos) unit = std::atoi(song.meterText.c_str() + slash + 1);
    if (unit <= 0) unit = 4;
    for (const auto& bar : song.lead) {
        if (bar.beats != song.beatsPerBar) {
            error = "the song's meter changes; its bars cannot be shown one by one";
            return false;
        }
    }
    int count = static_cast<int>(song.lead.size());
    if (lastBar == 0) lastBar = count;
    if (firstBar < 1 || lastBar > count || firstBar > lastBar) {
        error = "bars " + std::to_string(firstBar) + "-" + std::to_string(lastBar) +
                " are not in a song of " + std::to_string(count) + " bars";
        return false;
    }
    double beatUs = static_cast<double>(song.barUs) / song.beatsPerBar;
    out.meterText = song.meterText;
    out.tempoText = song.tempoText;
    out.beatUnit = unit;
    out.beamGroup = unit == 8 && song.beatsPerBar % 3 == 0 ? 1.5 : 1.0;
    double quartersPerBeat = 4.0 / unit;

    // The pickup: what follows the rest that opens the song's first bar (none when it opens on a
    // note, or holds nothing but rests).
    long long pickupStartUs = 0;
    for (const auto& event : song.lead[0].events) {
        if (!event.notes.empty()) {
            pickupStartUs = event.startUs;
            break;
        }
    }

    out.bars.clear();
    for (int b = firstBar; b <= lastBar; ++b) {
        // The events shown: from the pickup's first note in the opening bar, and up to the next
        // verse's pickup in a last bar that ends with one.
        long long fromUs = b == 1 ? pickupStartUs : 0;
        long long toUs = song.barUs;
        if (b == lastBar && lastBar < count && pickupStartUs > 0) {
            for (const auto& event : song.lead[b - 1].events)
                if (event.startUs == pickupStartUs) toUs = pickupStartUs;
        }
        Bar bar;
        bool anyNote = false;
        for (const auto& event : song.lead[b - 1].events) {
            if (event.startUs < fromUs || event.startUs >= toUs) continue;
            double quarters = std::round(event.gapUs / beatUs * quartersPerBeat * 96.0) / 96.0;
            double at = std::round(event.startUs / beatUs * quartersPerBeat * 96.0) / 96.0;
            Cell pitch;
            if (event.notes.empty()) {
                pitch.kind = Cell::Kind::Rest;
                pitch.degree = 0;
            } else {
                anyNote = true;
                int top = -1;
                for (const auto& name : event.notes) top = std::max(top, pitchOf(name));
                int rel = top - tonic;
                int octave = static_cast<int>(std::floor(rel / 12.0));
                Degree d = degreeOf(rel - 12 * octave);
                pitch.degree = d.degree;
                pitch.accidental = d.accidental;
                pitch.octave = std::max(-2, std::min(2, octave));
            }
            for (Cell& cell : cellsFor(pitch, quarters, at)) bar.cells.push_back(cell);
        }
        if (!anyNote && toUs < song.barUs && !out.bars.empty()) continue;  // only the next pickup's rest
        out.bars.push_back(std::move(bar));
    }
    return true;
}

// Too few syllables leave later notes bare and still succeed. Too many fail, with the lyrics
// already placed left in the score.
bool addLyrics(Jianpu& score, const std::vector<std::string>& syllables, std::string& error) {
    std::size_t next = 0;
    // Kept across bars, so a slur can cross a bar line.
    Cell* previous = nullptr;
    for (Bar& bar : score.bars) {
        for (Cell& cell : bar.cells) {
            if (cell.kind != Cell::Kind::Note || !cell.startsNote) continue;
            if (next >= syllables.size()) return true;
            // "_" uses up a note without text and slurs it from the note before; at the very first
            // note there is nothing to slur from.
            bool held = syllables[next] == "_";
            cell.lyric = held ? "" : syllables[next];
            if (held && previous) previous->slurredToNext = true;
            previous = &cell;
            ++next;
        }
    }
    if (next < syllables.size()) {
        error = std::to_string(syllables.size()) + " syllables for " + std::to_string(next) + " notes";
        return false;
    }
    return true;
}

}  // namespace scoresite
