// libFuzzer target: any bytes through the score descrambler and parser, the song-list parser and
// the text helpers must give a defined result (no crash, no out-of-bounds read, no hang), and the
// helpers' basic promises must hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/app/text_helpers.h"
#include "game/challenge/score_parser.h"
#include "game/challenge/song_list.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void useScore(const ParsedScore& score) {
    check(score.barCount == static_cast<int32_t>(score.leadBars.size()));
    float sink = score.barInterval;
    for (int32_t k = 0; k < score.barCount; ++k) {
        for (const NoteRecord& note : score.leadBars[k]) {
            check(note.size() == 2 && note.count("s") && note.count("d"));
            sink += noteGap(note);
        }
        for (const NoteRecord& note : backingBarFor(score, k)) sink += noteGap(note) + noteName(note).size();
    }
    volatile float keep = sink;
    (void)keep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The input as a packaged score file, and as an already descrambled text.
    const std::string text = jiemi(input);
    check(text.size() == input.find('\0') || (input.find('\0') == std::string::npos && text.size() == size));
    useScore(parseScore(text));
    useScore(parseScore(input));

    // Whatever the compiler's inverse accepts, jiemi restores.
    std::string scrambled;
    if (scramble(input, scrambled)) check(jiemi(scrambled) == input);

    for (const SongLine& song : parseSongList(input)) check(song.path.size() + song.name.size() <= 2 * size);

    // Markers taken from the input: byte 0 and 1 give their lengths, then start, end, and the text.
    if (size >= 2) {
        const std::size_t startLength = data[0] % 8, endLength = data[1] % 8;
        if (2 + startLength + endLength <= size) {
            const std::string start = input.substr(2, startLength);
            const std::string end = input.substr(2 + startLength, endLength);
            const std::string body = input.substr(2 + startLength + endLength);
            check(quwenben(body, start, end).size() <= body.size());
            check(quwenben2(body, start, end).size() <= body.size());
            const std::vector<std::string> pieces = split2(body, start);
            check(pieces.size() <= body.size());
            if (start.empty()) check(pieces.size() == body.size());
        }
    }
    return 0;
}
