// Score text parsing by the game's markers, with the game's own text helpers (see score_parser.h).
#include "game/challenge/score_parser.h"

#include <cstdlib>

#include "engine/core/log.h"
#include "game/app/text_helpers.h"

namespace {

// A note value: from just after the first `start` up to the first `end` of the whole chunk. The end
// marker is searched from the chunk's start, so one that stands before the start marker (or none)
// makes the value run to the end of the chunk. The caller has checked that `start` occurs.
std::string noteValue(const std::string& chunk, const std::string& start, const std::string& end) {
    const std::size_t p = chunk.find(start) + start.size();
    const std::size_t b = chunk.find(end);
    if (b != std::string::npos && b >= p) return chunk.substr(p, b - p);
    return chunk.substr(p);
}

Voice parseVoice(const std::string& voiceText) {
    Voice voice;
    for (const std::string& barText : split2(voiceText, "</nu")) {
        Bar bar;
        for (const std::string& chunk : split2(barText, "</no")) {
            if (chunk.find("<s") == std::string::npos || chunk.find("<d") == std::string::npos) continue;
            NoteRecord note;
            note["s"] = noteValue(chunk, "<s", "</s");
            note["d"] = noteValue(chunk, "<d", "</d");
            bar.push_back(std::move(note));
        }
        voice.push_back(std::move(bar));
    }
    return voice;
}

}  // namespace

float textToFloat(const std::string& text) {
    // c_str() stops the conversion at an embedded NUL, as the C library would.
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

ParsedScore parseScore(const std::string& descrambled) {
    ParsedScore score;
    if (descrambled.find("<tou>") == std::string::npos) {
        logDebug("score without header: empty score");
        return score;
    }
    score.headerText = quwenben(descrambled, "<tou>", "</tou");
    const std::vector<std::string> voices = split2(descrambled, "</part>");
    if (voices.size() == 2) {
        score.leadBars = parseVoice(voices[0]);
        score.backingBars = parseVoice(voices[1]);
    } else {
        logDebug("score has %zu voices, not 2: empty score", voices.size());
    }
    score.barCount = static_cast<int32_t>(score.leadBars.size());
    score.headerValue = textToFloat(score.headerText);
    score.barInterval = (score.headerValue + 5.0f) / 1000.0f;
    logDebug("bar interval %f s", static_cast<double>(score.barInterval));
    return score;
}

ParsedScore parseScoreFile(const std::string& raw) {
    return parseScore(jiemi(raw));
}

float noteGap(const NoteRecord& note) {
    const auto it = note.find("d");
    return it == note.end() ? 0.0f : textToFloat(it->second);
}

std::string noteName(const NoteRecord& note) {
    const auto it = note.find("s");
    return it == note.end() ? std::string() : it->second;
}

const Bar& backingBarFor(const ParsedScore& score, int32_t index) {
    static const Bar kEmpty;
    if (index < 0 || static_cast<std::size_t>(index) >= score.backingBars.size()) return kEmpty;
    return score.backingBars[static_cast<std::size_t>(index)];
}
