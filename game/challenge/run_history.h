// Every run played, challenge and practice, kept in the record table "runs" of the key-value
// store's database: what was played and how, its counts, score and timing figures. The result
// screen adds a run and flushes it with the song's result; the song list reads a song's best
// challenge score and its latest runs. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class KeyValueStore;
}  // namespace engine

inline constexpr const char* kRunTable = "runs";
inline constexpr const char* kChallengeMode = "challenge";
inline constexpr const char* kPracticeMode = "practice";

struct RunEntry {
    int64_t time = 0;  // seconds since 1970 (UTC) when the result screen was built
    std::string song;  // the song's name
    std::string list;  // its list file
    std::string mode;  // kChallengeMode or kPracticeMode
    int speed = 100;   // percent, at the end of the run (a speed-up raises it)
    bool wait = false;
    int fromBar = 1, toBar = 0;  // counted from 1; toBar 0: the song's last bar
    bool loop = false;
    int perfect = 0, good = 0, early = 0, miss = 0;
    int wrong = 0;  // presses that judged no note
    int score = 0;
    int offsetCount = 0;  // judged taps with a timing offset
    double offsetMeanMs = 0.0, offsetSpreadMs = 0.0;
    bool operator==(const RunEntry&) const = default;
};

// Adds `run` to the store's run table; it is written by the store's next flush, in its transaction.
void addRun(engine::KeyValueStore& store, const RunEntry& run);

// The song's latest `limit` runs, oldest first.
std::vector<RunEntry> songRuns(engine::KeyValueStore& store, const std::string& song, std::size_t limit);

// The highest score of the song's challenge runs; nothing before its first.
std::optional<int> bestChallengeScore(engine::KeyValueStore& store, const std::string& song);
