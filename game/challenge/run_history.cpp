// A run as a record of the run table and back (see run_history.h).
#include "game/challenge/run_history.h"

#include <algorithm>
#include <limits>

#include "engine/services/store/key_value_store.h"

namespace {

// Translates a run into a store record and back, and answers questions about a song's runs from
// those records. The writing and the reading side must use the same column names and matching
// types, or a field would not come back as it was saved. Adding a run goes through the one,
// listing a song's runs through the other, and the best score is worked out from that list.
// Nothing is cached here, so each query asks the store again.
engine::Record recordOf(const RunEntry& run) {
    return {
        {"time", run.time},
        {"song", run.song},
        {"list", run.list},
        {"mode", run.mode},
        {"speed", int64_t{run.speed}},
        {"wait", int64_t{run.wait}},
        {"from_bar", int64_t{run.fromBar}},
        {"to_bar", int64_t{run.toBar}},
        {"loop", int64_t{run.loop}},
        {"perfect", int64_t{run.perfect}},
        {"good", int64_t{run.good}},
        {"early", int64_t{run.early}},
        {"miss", int64_t{run.miss}},
        {"wrong", int64_t{run.wrong}},
        {"score", int64_t{run.score}},
        {"offset_count", int64_t{run.offsetCount}},
        {"offset_mean_ms", run.offsetMeanMs},
        {"offset_spread_ms", run.offsetSpreadMs},
    };
}

// Clamps before narrowing: a stored 3000000000 reads as 2147483647 instead of wrapping to a
// negative number.
int number(const engine::Record& record, const char* column, int fallback = 0) {
    const int64_t value = engine::recordNumber(record, column, fallback);
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

RunEntry runOf(const engine::Record& record) {
    RunEntry run;
    run.time = engine::recordNumber(record, "time");
    run.song = engine::recordText(record, "song");
    run.list = engine::recordText(record, "list");
    run.mode = engine::recordText(record, "mode");
    // The fallbacks here and for from_bar repeat the defaults of RunEntry, 100 and 1; the other
    // numbers fall back to 0.
    run.speed = number(record, "speed", 100);
    run.wait = number(record, "wait") != 0;
    run.fromBar = number(record, "from_bar", 1);
    run.toBar = number(record, "to_bar");
    run.loop = number(record, "loop") != 0;
    run.perfect = number(record, "perfect");
    run.good = number(record, "good");
    run.early = number(record, "early");
    run.miss = number(record, "miss");
    run.wrong = number(record, "wrong");
    run.score = number(record, "score");
    run.offsetCount = number(record, "offset_count");
    run.offsetMeanMs = engine::recordReal(record, "offset_mean_ms");
    run.offsetSpreadMs = engine::recordReal(record, "offset_spread_ms");
    return run;
}

}  // namespace

void addRun(engine::KeyValueStore& store, const RunEntry& run) {
    store.addRecord(kRunTable, recordOf(run));
}

std::vector<RunEntry> songRuns(engine::KeyValueStore& store, const std::string& song, std::size_t limit) {
    std::vector<RunEntry> runs;
    for (const engine::Record& record : store.records(kRunTable, "song", song, limit))
        runs.push_back(runOf(record));
    return runs;
}

std::optional<int> bestChallengeScore(engine::KeyValueStore& store, const std::string& song) {
    std::optional<int> best;
    // No limit, because the mode is tested only after the store has applied it: with a small
    // limit, recent practice runs could push the best challenge run out.
    for (const RunEntry& run : songRuns(store, song, std::numeric_limits<std::size_t>::max()))
        if (run.mode == kChallengeMode) best = std::max(best.value_or(run.score), run.score);
    return best;
}
