// Note names, sample paths and the preload order (see notes.h).
#include "game/app/notes.h"

#include <algorithm>

namespace {

// Letters of one octave in keyboard order, and which of them have a raised note.
constexpr char kLetters[] = {'c', 'd', 'e', 'f', 'g', 'a', 'b'};
// In a piano octave e and b are followed directly by the next white key, which leaves five raised
// notes and twelve names per octave.
bool hasRaised(char letter) {
    return letter != 'e' && letter != 'b';
}

std::string name(char letter, int octave, bool raised) {
    std::string n(1, letter);
    // One digit only, so the octave must stay within 0 to 9.
    n += static_cast<char>('0' + octave);
    if (raised) n += 'm';
    return n;
}

std::vector<std::string> buildNoteNames() {
    std::vector<std::string> names;
    // Seven octaves of twelve names make 84, and "c8" brings the total to 85; the order fixes each
    // index, such as (4 - 1) * 12 = 36 for "c4".
    for (int octave = 1; octave <= 7; ++octave) {
        for (char letter : kLetters) {
            names.push_back(name(letter, octave, false));
            if (hasRaised(letter)) names.push_back(name(letter, octave, true));
        }
    }
    names.push_back("c8");
    return names;
}

std::vector<std::string> buildPreloadOrder() {
    std::vector<std::string> paths;
    for (char letter : {'a', 'b', 'c', 'd', 'e', 'f', 'g'}) {
        for (int octave = 1; octave <= 7; ++octave) {
            paths.push_back(notePath(name(letter, octave, false)));
            if (hasRaised(letter)) paths.push_back(notePath(name(letter, octave, true)));
        }
        // Still inside the letter loop, so "c8" follows the last c of octave 7 and comes before
        // the d notes.
        if (letter == 'c') paths.push_back(notePath("c8"));
    }
    for (const std::string& file : drumFiles()) paths.push_back(drumPath(file));
    return paths;
}

}  // namespace

const std::vector<std::string>& noteNames() {
    // Built on the first call and kept until the program ends, so the reference stays valid; C++
    // makes this initialisation safe when two threads arrive together.
    static const std::vector<std::string> names = buildNoteNames();
    return names;
}

int noteIndex(const std::string& n) {
    const std::vector<std::string>& names = noteNames();
    const auto it = std::find(names.begin(), names.end(), n);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

bool isNoteName(const std::string& n) {
    return noteIndex(n) >= 0;
}

std::string notePath(const std::string& n) {
    return kPianoSampleFolder + n + ".mp3";
}

std::string drumPath(const std::string& file) {
    return "jzg/" + file;
}

const std::vector<std::string>& drumFiles() {
    static const std::vector<std::string> files = {
        "closehh.ogg", "crash1.ogg", "crash2.ogg", "floor.ogg", "kick.ogg", "openhh.ogg", "ride.ogg",
        "snare.ogg",   "splash.ogg", "tom1.ogg",   "tom2.ogg",  "tom3.ogg", "bell.ogg"};
    return files;
}

std::string laneName(const std::string& n) {
    // Also rejects an empty string, on which n[0] and n.back() below could not be used.
    if (!isNoteName(n)) return std::string();
    std::string lane(1, n[0]);
    if (n.back() == 'm') lane += 'm';
    return lane;
}

const std::vector<std::string>& preloadOrder() {
    // First needed on the preload thread, where building it also fills the drumFiles() list.
    static const std::vector<std::string> paths = buildPreloadOrder();
    return paths;
}
