// Run score, rating and next-song lookup (see run_result.h).
#include "game/challenge/run_result.h"

#include "game/app/text_helpers.h"

int32_t runScore(int32_t perfect, int32_t good, int32_t early, int32_t miss) {
    // 64 bits: the product and the sum cannot overflow whatever the counts.
    const int64_t judged = int64_t(perfect) + miss + good + early;
    if (judged == 0) return 0;
    return static_cast<int32_t>((int64_t(perfect) + good) * 100 / judged);
}

const char* ratingPicture(int32_t score) {
    if (score >= 80) return "Ratings_4.png";
    if (score >= 70) return "Ratings_5.png";
    if (score >= 60) return "Ratings_6.png";
    return "Ratings_7.png";
}

namespace {
// A stored score: decimal digits only, 0 ... 100.
std::optional<int32_t> storedScore(const std::string& text) {
    if (text.empty() || text.size() > 3) return std::nullopt;
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 100) return std::nullopt;
    return value;
}
}  // namespace

int32_t bestScore(int32_t score, std::optional<int> bestRun, const std::string& storedLatest) {
    int32_t best = score;
    if (bestRun && *bestRun > best) best = *bestRun;
    if (std::optional<int32_t> stored = storedScore(storedLatest); stored && *stored > best) best = *stored;
    return best;
}

std::optional<SongLine> nextSongAfter(const std::string& listText, const std::string& name) {
    const std::string ending = name + "-";
    std::size_t start = 0;
    while (start < listText.size()) {
        const std::size_t end = listText.find('\n', start);
        if (end == std::string::npos) return std::nullopt;  // an unterminated last line is no match
        const std::string line = listText.substr(start, end - start);
        // A name that is only the tail of a longer name, or a line with more after the name, is
        // another song.
        const bool endsWithName = line.size() >= ending.size() &&
                                  line.compare(line.size() - ending.size(), ending.size(), ending) == 0;
        if (endsWithName && parseSongLine(line).name == name) {
            const std::string rest = listText.substr(end + 1);
            // Without an "=" the cut would return the whole rest (empty lines) as a name.
            if (rest.find('=') == std::string::npos) return std::nullopt;
            SongLine next;
            next.name = quwenben(rest, "=", "-");
            next.path = quwenben(rest, "-", "=");
            next.level = quwenben(rest, "<", ">");
            if (next.name.empty()) return std::nullopt;
            return next;
        }
        start = end + 1;
    }
    return std::nullopt;
}
