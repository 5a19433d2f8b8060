// The key-value store: values round-trip as data, flushes survive a kill -9, a broken file or one of
// another layout is kept aside and replaced, a locked file is waited for (never given up on), two
// programs on one file do not corrupt it, and record tables live beside the values.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "engine/core/log.h"
#include "engine/services/store/key_value_store.h"

namespace {

namespace fs = std::filesystem;
using engine::KeyValueStore;
using engine::Log;

// Runs KeyValueStore against real SQLite files and compares what a store says with what the disk
// holds. Each test gets its own empty folder and one store path in it. The usual course is to set
// values, flush or close, then open a second store on the same path, because a store also answers
// from its pending values and so proves nothing about the file. Starting states that a store would
// not produce itself come from raw bytes, plain SQLite calls, a second connection holding a lock,
// or forked children that are killed or write at the same time.
class StoreTest : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side apart, and the counter does the same
    // for tests within one process.
    void SetUp() override {
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("pianogame-store-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // A folder may be left from an earlier process that had the same id; its files would look
        // like stored results.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "store.sqlite").string();
    }
    void TearDown() override {
        // With an error code passed in, a failed cleanup does not throw and so cannot fail a test
        // that has already passed.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
    // empty string.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Replaces whatever the file held. The stream closes on return, so the bytes are in place
    // before a store opens the path.
    static void writeFile(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // Opens the file afresh and requires it to be sound (nothing logged at error level).
    std::string reread(const std::string& key) {
        // A log of its own, so the search for errors sees only what this opening wrote.
        Log log;
        KeyValueStore store(path_, log);
        EXPECT_TRUE(store.onDisk());
        EXPECT_EQ(log.lines().find("E/"), std::string::npos) << log.lines();
        return store.get(key);
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(StoreTest, ValuesRoundTripAsData) {
    struct Case {
        std::string key, value;
    };
    // Quotes and SQL text would break a statement put together from strings. The two values with a
    // nul inside need their explicit lengths, 8 and 3, since a string built from a plain literal
    // ends at the first nul.
    const std::vector<Case> cases = {
        {"小星星", "85"},
        {"x'); DROP TABLE entries; --", "'\"; DELETE FROM entries"},
        {"", "under an empty key"},
        {std::string("with\0nul", 8), std::string("v\0v", 3)},
        {"long", std::string(200000, 'z')},
        {"empty value", ""},
    };
    {
        // The first store lives only in this block; the one opened after it has no pending values
        // and must answer from the file.
        Log log;
        KeyValueStore store(path_, log);
        for (const Case& c : cases) store.set(c.key, c.value);
        // Pending values read back before any flush.
        for (const Case& c : cases) EXPECT_EQ(store.get(c.key), c.value) << c.key;
        EXPECT_TRUE(store.flush());
    }
    Log log;
    KeyValueStore store(path_, log);
    for (const Case& c : cases) EXPECT_EQ(store.get(c.key), c.value) << c.key;
    // A key never set reads the same as one stored with an empty value, so get() alone cannot tell
    // the two apart.
    EXPECT_EQ(store.get("never set"), "");
    EXPECT_EQ(store.get("小星"), "") << "keys match whole, not by prefix";
}

TEST_F(StoreTest, OthersSeeAValueOnlyOnceItIsFlushed) {
    Log log;
    KeyValueStore writer(path_, log);
    KeyValueStore reader(path_, log);
    writer.set("song", "60");
    // This miss must not be remembered: the same reader has to find 60 after the flush, and later
    // 40 in place of 60.
    EXPECT_EQ(reader.get("song"), "");
    EXPECT_TRUE(writer.flush());
    EXPECT_EQ(reader.get("song"), "60");
    writer.set("song", "40");  // a worse run replaces a better one
    EXPECT_TRUE(writer.flush());
    EXPECT_EQ(reader.get("song"), "40");
    EXPECT_TRUE(writer.flush()) << "nothing pending is a successful flush";
}

TEST_F(StoreTest, TheFlushedListenerHearsOfEachFlushThatWrote) {
    Log log;
    KeyValueStore store(path_, log);
    int heard = 0;
    store.setFlushedListener([&] { ++heard; });
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(heard, 0) << "nothing pending, nothing written";
    store.set("song", "60");
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(heard, 1);
    // Records count as pending work too: a flush with a record and no value still writes and is
    // heard.
    store.addRecord("runs", {{"score", "60"}});
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(heard, 2);
}

TEST_F(StoreTest, AFailedFlushIsNotHeard) {
    // A regular file stands where the store's folder should be, so the database cannot be created
    // and the flush has to fail.
    writeFile((dir_ / "plainfile").string(), "x");
    Log log;
    KeyValueStore store((dir_ / "plainfile" / "store.sqlite").string(), log);
    int heard = 0;
    store.setFlushedListener([&] { ++heard; });
    store.set("song", "75");
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(heard, 0);
}

TEST_F(StoreTest, ClosingFlushesWhatIsPending) {
    {
        Log log;
        KeyValueStore store(path_, log);
        // No flush() call here on purpose: the store's destructor at the end of the block has to
        // write the value.
        store.set("song", "70");
    }
    EXPECT_EQ(reread("song"), "70");
}

// SIGKILL cannot be caught, so no destructor or exit handler runs in the child. Only what a
// finished flush put in the file can be read back: "new", neither "old" nor the pending value.
TEST_F(StoreTest, KillRightAfterAFlushKeepsTheValue) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Log log;
        auto* store = new KeyValueStore(path_, log);  // never destroyed: the kill is the end
        store->set("song", "old");
        store->flush();
        store->set("song", "new");
        store->flush();
        store->set("song", "pending, never flushed");
        kill(getpid(), SIGKILL);
        // Reached only if the kill fails. The child then leaves without running the rest of the
        // test program, and the parent's check for SIGKILL fails.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(reread("song"), "new");
}

// A child flushes 1, 2, 3, ... and reports each finished flush on a pipe; it is killed at a moment
// of no one's choosing while it writes. The file holds the last reported value or the one after it.
TEST_F(StoreTest, KillDuringWritesLeavesTheOldOrTheNewValue) {
    // The file stays from round to round while each child counts from 1 again. As at least 20
    // flushes are acknowledged before the kill, the counter read back belongs to the current
    // round.
    for (int round = 0; round < 3; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            Log log;
            auto* store = new KeyValueStore(path_, log);
            for (int n = 1;; ++n) {
                store->set("counter", std::to_string(n));
                // The length follows from n, so the parent can work out from the stored counter
                // which filler belongs to it: counter 57 goes with 5057 bytes.
                store->set("filler", std::string(5000 + n % 3000, 'f'));
                // Different exit codes tell a failed flush (3) from a failed pipe write (4) in the
                // parent's message.
                if (!store->flush()) _exit(3);
                char done = 'x';
                // Sent only after flush() has returned true, so the parent never counts a value
                // that is not yet stored.
                if (write(fds[1], &done, 1) != 1) _exit(4);
            }
        }
        // While the parent holds a write end of its own, read() would never report the end of the
        // pipe, and a child that stopped early would leave the loop below waiting forever.
        close(fds[1]);
        int acknowledged = 0;
        // The rounds wait for 20, 57 and 94 acknowledged flushes, so the kill falls at different
        // depths of the file's history.
        const int target = 20 + round * 37;
        char byte;
        while (acknowledged < target && read(fds[0], &byte, 1) == 1) ++acknowledged;
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);
        // Every byte read was a finished flush; the kill may have come after a few more.
        int stored = std::atoi(reread("counter").c_str());
        EXPECT_GE(stored, acknowledged);
        // Both values of one flush land together or not at all.
        EXPECT_EQ(reread("filler").size(), 5000u + stored % 3000);
    }
}

TEST_F(StoreTest, ABrokenFileIsKeptAsideAndReplaced) {
    std::string realHeader;
    {
        Log log;
        KeyValueStore store(path_, log);
        for (int i = 0; i < 200; ++i) store.set("key" + std::to_string(i), std::string(100, 'v'));
        store.flush();
    }
    // The first 100 bytes of an SQLite file are its header. With a real one in front, the second
    // case looks like a database at first and proves broken only in its pages.
    realHeader = readFile(path_).substr(0, 100);
    struct Case {
        const char* what;
        std::string bytes;  // empty: a folder stands where the file should be
    };
    const std::vector<Case> cases = {
        {"text that is no database", "this is not a database, just a few words of text\n"},
        {"a database header over junk pages", realHeader + std::string(8192, '\x5a')},
        {"a folder in place of the file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from an empty folder makes the name ".broken-1" free again; otherwise the next
        // case would get a higher number.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (c.bytes.empty())
            fs::create_directories(path_);
        else
            writeFile(path_, c.bytes);
        {
            Log log;
            KeyValueStore store(path_, log);
            EXPECT_TRUE(store.onDisk());
            EXPECT_NE(log.lines().find("E/store"), std::string::npos) << log.lines();
            EXPECT_EQ(store.get("key1"), "");
            store.set("song", "80");
            EXPECT_TRUE(store.flush());
        }
        std::string aside = path_ + ".broken-1";
        if (c.bytes.empty())
            EXPECT_TRUE(fs::is_directory(aside));
        else
            EXPECT_EQ(readFile(aside), c.bytes) << "the broken file is kept as it was";
        EXPECT_EQ(reread("song"), "80");
    }
}

// The first opening leaves a sound new store at the path, which the second write breaks again.
// With ".broken-1" taken, the next free number has to be used.
TEST_F(StoreTest, ASecondBrokenFileDoesNotOverwriteTheFirstKeptAside) {
    writeFile(path_, "first broken file");
    {
        Log log;
        KeyValueStore store(path_, log);
    }
    writeFile(path_, "second broken file");
    {
        Log log;
        KeyValueStore store(path_, log);
    }
    EXPECT_EQ(readFile(path_ + ".broken-1"), "first broken file");
    EXPECT_EQ(readFile(path_ + ".broken-2"), "second broken file");
}

TEST_F(StoreTest, NoUsableFolderKeepsValuesInMemoryAndSaysTheyAreNotSaved) {
    // A regular file where the folder should be: nothing can be created inside it.
    writeFile((dir_ / "plainfile").string(), "x");
    Log log;
    KeyValueStore store((dir_ / "plainfile" / "store.sqlite").string(), log);
    // Unlike a broken file, a path that cannot be used leaves nothing to move aside, so the store
    // goes on without a file: get() answers from memory while flush() keeps returning false.
    EXPECT_FALSE(store.onDisk());
    EXPECT_NE(log.lines().find("waits in memory"), std::string::npos) << log.lines();
    store.set("song", "75");
    EXPECT_FALSE(store.flush()) << "a value that is not on disk is not reported as saved";
    EXPECT_EQ(store.get("song"), "75");
    EXPECT_TRUE(fs::is_regular_file(dir_ / "plainfile")) << "the file in the way is left alone";
    EXPECT_FALSE(fs::exists(dir_ / "plainfile.broken-1"));
}

// Another connection holding the file's exclusive lock, as the sqlite3 shell or a backup would.
class Locker {
public:
    explicit Locker(const std::string& path) {
        sqlite3_open(path.c_str(), &db_);
        // BEGIN EXCLUSIVE takes the lock at once rather than at the first write, so locked() can
        // be checked right after construction.
        locked_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Locker() { release(); }
    // Tells whether the constructor got the lock; it stays true after release().
    bool locked() const { return locked_; }
    // May be called twice, as when a test releases early and the destructor follows: the handle is
    // null by then, the COMMIT is skipped and sqlite3_close does nothing with null.
    void release() {
        if (db_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

TEST_F(StoreTest, AFileLockedAtStartIsReadAndWrittenOnceTheLockIsGone) {
    {
        Log log;
        KeyValueStore store(path_, log);
        store.set("old", "55");
        ASSERT_TRUE(store.flush());
    }
    // The store above is closed by now; the lock is taken before the next one opens, so that one
    // meets it from its first access.
    Locker locker(path_);
    ASSERT_TRUE(locker.locked());
    Log log;
    KeyValueStore store(path_, log, 50);
    EXPECT_FALSE(store.onDisk());
    EXPECT_NE(log.lines().find("locked"), std::string::npos) << log.lines();
    EXPECT_EQ(store.get("old"), "");
    store.set("song", "90");
    EXPECT_FALSE(store.flush()) << "nothing could be written yet";
    EXPECT_EQ(store.get("song"), "90");

    locker.release();
    // This get() has to try the file again by itself, since nothing else tells the store that the
    // lock is gone. The pending song waits through this and is written by the flush below.
    EXPECT_EQ(store.get("old"), "55") << "the stored results show as soon as the file can be read";
    EXPECT_TRUE(store.onDisk());
    EXPECT_TRUE(store.flush());
    EXPECT_FALSE(fs::exists(path_ + ".broken-1")) << "a locked file is not a broken one";
    EXPECT_EQ(reread("song"), "90");
    EXPECT_EQ(reread("old"), "55");
}

TEST_F(StoreTest, SetIfAbsentNeverReplacesAValueStoredWhileTheFileWasLocked) {
    {
        Log log;
        KeyValueStore store(path_, log);
        store.set("played", "85");
        ASSERT_TRUE(store.flush());
    }
    {
        Locker locker(path_);
        Log log;
        KeyValueStore store(path_, log, 50);
        ASSERT_FALSE(store.onDisk());
        // With the file locked, the store cannot know whether the key exists, so the choice must
        // wait for the flush: "played" keeps its 85, and "new", absent from the file, gets its 0.
        store.setIfAbsent("played", "0");
        store.setIfAbsent("new", "0");
        EXPECT_EQ(store.get("new"), "0");
        EXPECT_FALSE(store.flush());
        locker.release();
        EXPECT_TRUE(store.flush());
        store.setIfAbsent("played", "0");  // open now: looked up at once
        EXPECT_EQ(store.get("played"), "85");
    }
    EXPECT_EQ(reread("played"), "85");
    EXPECT_EQ(reread("new"), "0");
}

TEST_F(StoreTest, AFileOfAnotherLayoutIsKeptAsideAndReplaced) {
    struct Case {
        const char* what;
        const char* sql;
    };
    const Case cases[] = {
        {"a table without a unique key",
         "CREATE TABLE entries (key TEXT, value TEXT); INSERT INTO entries VALUES ('song', '100');"},
        {"a column more",
         "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL, at INTEGER);"},
        {"another program's tables", "CREATE TABLE photos (id INTEGER PRIMARY KEY, name TEXT);"},
        {"our table beside another's",
         "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL); CREATE TABLE x (y);"},
        {"record tables without our table", "CREATE TABLE runs (id INTEGER PRIMARY KEY, song TEXT);"},
        {"another's index",
         "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
         "CREATE INDEX by_value ON entries (value);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        sqlite3* db = nullptr;
        sqlite3_open(path_.c_str(), &db);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        // Taken before any store sees the file, so a store that wrote to it ahead of checking its
        // layout would fail the comparison below.
        std::string before = readFile(path_);
        {
            Log log;
            KeyValueStore store(path_, log);
            EXPECT_TRUE(store.onDisk());
            EXPECT_NE(log.lines().find("not a store of this game"), std::string::npos) << log.lines();
            // The first case does hold a song with the value 100; an empty answer shows that it
            // was not taken over.
            EXPECT_EQ(store.get("song"), "");
            store.set("song", "80");
            EXPECT_TRUE(store.flush());
        }
        EXPECT_EQ(readFile(path_ + ".broken-1"), before) << "the other file is kept as it was";
        EXPECT_EQ(reread("song"), "80");
    }
}

// Two programs write to the same file at once, each its own keys and one key they share.
TEST_F(StoreTest, TwoProgramsOnOneFileDoNotCorruptIt) {
    constexpr int kWrites = 150;
    std::vector<pid_t> children;
    for (int program = 0; program < 2; ++program) {
        // The parent has no store open here, as an SQLite connection must not be carried across a
        // fork. The file does not exist yet either, so both children may try to create it at once.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Failures are counted and passed on through the exit status, because a failed
            // expectation in a child would not reach the parent's test result.
            int failures = 0;
            {
                // The block closes the store before _exit, which runs no destructors.
                Log log;
                KeyValueStore store(path_, log);
                for (int i = 0; i < kWrites; ++i) {
                    store.set("p" + std::to_string(program) + "-" + std::to_string(i), std::to_string(i));
                    store.set("shared", std::to_string(program));
                    if (!store.flush()) ++failures;
                    // Read what the other one wrote, as a second program's song list would.
                    store.get("p" + std::to_string(1 - program) + "-" + std::to_string(i));
                }
            }
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer saw a failed flush";
    }
    Log log;
    KeyValueStore store(path_, log);
    EXPECT_EQ(log.lines().find("E/"), std::string::npos) << log.lines();
    for (int program = 0; program < 2; ++program)
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(store.get("p" + std::to_string(program) + "-" + std::to_string(i)), std::to_string(i));
    std::string shared = store.get("shared");
    // Which program wrote last is open, so either value is right; anything else would be a damaged
    // one.
    EXPECT_TRUE(shared == "0" || shared == "1") << shared;
}

// Records keep their types and order, are read by one column's value (the newest first cut by the
// limit), go in the values' transaction, and only names fit for a table reach a statement.
TEST_F(StoreTest, RecordsBesideTheValues) {
    using engine::Record;
    // One field of each kind: text that would harm a pasted statement, a whole number and a
    // fraction.
    const Record first = {
        {"song", std::string("x'); DROP TABLE entries; --")}, {"score", int64_t{85}}, {"mean", -12.5}};
    {
        Log log;
        KeyValueStore store(path_, log);
        store.set("song", "85");
        store.addRecord("runs", first);
        store.addRecord("runs", {{"song", std::string("other")}, {"score", int64_t{1}}});
        // A later record may bring a column the table lacks.
        store.addRecord("runs",
                        {{"song", first[0].value}, {"score", int64_t{90}}, {"extra", std::string("e")}});
        // SQLite ignores case in table names, so "Runs" let through would land in "runs" and add a
        // third match to the counts below.
        for (const char* bad : {"Runs", "entries", "1runs", "runs; DROP TABLE entries", "", "sqlite_master"})
            store.addRecord(bad, first);
        store.addRecord("runs", {{"song\"", std::string("quoted column")}});
        EXPECT_EQ(store.records("runs", "song", first[0].value, 10).size(), 2u);  // pending ones count
        EXPECT_TRUE(store.flush());
        EXPECT_NE(log.lines().find("dropped"), std::string::npos);
    }
    EXPECT_EQ(reread("song"), "85");
    Log log;
    KeyValueStore store(path_, log);
    const std::vector<Record> found = store.records("runs", "song", first[0].value, 10);
    ASSERT_EQ(found.size(), 2u);
    // The table has gained the "extra" column since this record was added, yet the record must
    // come back with its own three fields and no empty fourth.
    EXPECT_EQ(found[0], first);
    EXPECT_EQ(engine::recordNumber(found[1], "score"), 90);
    EXPECT_EQ(engine::recordText(found[1], "extra"), "e");
    // The limit keeps the newest matches, while the list itself runs from oldest to newest: a
    // limit of 1 gives the record with score 90, which is last in the full list.
    EXPECT_EQ(store.records("runs", "song", first[0].value, 1), std::vector<Record>{found[1]});
    EXPECT_EQ(store.records("runs", "score", int64_t{1}, 10).size(), 1u);
    EXPECT_TRUE(store.records("runs", "song", std::string("nobody"), 10).empty());
    EXPECT_TRUE(store.records("no_such_table", "song", first[0].value, 10).empty());
    EXPECT_TRUE(store.records("runs", "no_such_column", first[0].value, 10).empty());
    // Asking for a table or column that does not exist is an ordinary empty result and must not be
    // logged as an error.
    EXPECT_EQ(log.lines().find("E/"), std::string::npos) << log.lines();
}

}  // namespace
