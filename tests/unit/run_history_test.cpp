// The run table: runs round-trip through the store's file, a song's latest runs and its best
// challenge score, and a writer killed in the middle of its writes leaves every earlier run intact.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/services/store/key_value_store.h"
#include "game/challenge/run_history.h"

namespace {

namespace fs = std::filesystem;

class RunHistory : public ::testing::Test {
protected:
    RunHistory() {
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("pianogame-runs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "store.sqlite").string();
    }
    ~RunHistory() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static RunEntry run(const std::string& song, const char* mode, int score, int64_t time) {
        RunEntry r;
        r.time = time;
        r.song = song;
        r.list = "liuxingyinyue.txt";
        r.mode = mode;
        r.score = score;
        r.perfect = score;
        r.miss = 100 - score;
        return r;
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(RunHistory, RunsRoundTripAndTheBestChallengeScore) {
    RunEntry practice = run("小星星", kPracticeMode, 100, 1700000002);
    practice.speed = 65;
    practice.wait = true;
    practice.fromBar = 2;
    practice.toBar = 3;
    practice.loop = true;
    practice.good = 3;
    practice.early = 2;
    practice.wrong = 4;
    practice.offsetCount = 97;
    practice.offsetMeanMs = 61.25;
    practice.offsetSpreadMs = 8.5;
    {
        engine::Log log;
        engine::KeyValueStore store(path_, log);
        EXPECT_FALSE(bestChallengeScore(store, "小星星"));
        addRun(store, run("小星星", kChallengeMode, 72, 1700000001));
        addRun(store, practice);
        addRun(store, run("两只老虎", kChallengeMode, 99, 1700000003));
        addRun(store, run("小星星", kChallengeMode, 55, 1700000004));
        EXPECT_EQ(bestChallengeScore(store, "小星星"), 72);  // pending runs count already
        ASSERT_TRUE(store.flush());
    }
    engine::Log log;
    engine::KeyValueStore store(path_, log);
    const std::vector<RunEntry> runs = songRuns(store, "小星星", 20);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], run("小星星", kChallengeMode, 72, 1700000001));
    EXPECT_EQ(runs[1], practice);
    EXPECT_EQ(runs[2].score, 55);
    EXPECT_EQ(songRuns(store, "小星星", 2).front(), practice);  // the latest two
    // A practice run's 100 is no challenge score.
    EXPECT_EQ(bestChallengeScore(store, "小星星"), 72);
    EXPECT_EQ(bestChallengeScore(store, "两只老虎"), 99);
    EXPECT_FALSE(bestChallengeScore(store, "nobody"));
}

// A child adds run after run, each flushed on its own, and reports each finished flush on a pipe;
// it is killed while it writes. Every reported run is in the file, whole, in order.
TEST_F(RunHistory, AKillDuringAWriteLeavesEveryEarlierRun) {
    int acknowledged = 0;
    for (int round = 0; round < 3; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            engine::Log log;
            auto* store = new engine::KeyValueStore(path_, log);  // never destroyed: the kill is the end
            for (int n = acknowledged;; ++n) {
                RunEntry r = run("song", kChallengeMode, n % 101, n);
                r.list = std::string(2000 + n % 1000, 'l');  // a write of a few pages
                addRun(*store, r);
                store->set("song", std::to_string(n % 101));
                if (!store->flush()) _exit(3);
                char done = 'x';
                if (write(fds[1], &done, 1) != 1) _exit(4);
            }
        }
        close(fds[1]);
        const int target = acknowledged + 15 + round * 23;
        char byte;
        while (acknowledged < target && read(fds[0], &byte, 1) == 1) ++acknowledged;
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);

        engine::Log log;
        engine::KeyValueStore store(path_, log);
        ASSERT_TRUE(store.onDisk());
        const std::vector<RunEntry> runs = songRuns(store, "song", 100000);
        // The kill may have come after a few more finished flushes than were read.
        ASSERT_GE(runs.size(), std::size_t(acknowledged));
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].time, int64_t(i)) << "run " << i;
            EXPECT_EQ(runs[i].list.size(), 2000u + i % 1000) << "run " << i;
            EXPECT_EQ(runs[i].score, int(i % 101)) << "run " << i;
        }
        // The next writer goes on after the last run the file holds.
        acknowledged = int(runs.size());
        EXPECT_EQ(log.lines().find("E/"), std::string::npos) << log.lines();
    }
}

}  // namespace
