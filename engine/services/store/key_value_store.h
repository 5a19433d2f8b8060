// The key-value store: texts by text key in one SQLite database file in the writable folder.
// set() keeps a value pending in memory (get() sees it at once); flush() writes every pending value
// in one transaction, after which it survives a kill of the process. Record tables (record_table.h)
// live in the same file and are written in the same transaction. Main thread only.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/store/record_table.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Log;

class KeyValueStore {
public:
    // Opens (or creates) the database at `path`. A file that cannot be opened or is not a sound
    // database is renamed aside ("<path>.broken-<n>", kept for inspection), logged as an error, and
    // replaced by a fresh one; when not even that works the store lives in memory for this run.
    // Another program using the same file waits for its lock up to `busyTimeoutMs`.
    KeyValueStore(std::string path, Log& log, int busyTimeoutMs = 5000);
    ~KeyValueStore();  // flushes what is pending
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The value stored under `key`, or an empty text when there is none.
    std::string get(const std::string& key);
    // Sets `key` to `value`; durable after the next flush().
    void set(const std::string& key, const std::string& value);
    // Writes every pending value to the file and syncs it. Returns false (and logs an error) when the
    // write failed; the values stay pending and the next flush tries again.
    bool flush();

    // Appends `record` to the record table `table` (made on first use, and given the columns it
    // lacks); pending like a value, written by the next flush() in its transaction. Names must pass
    // isRecordName (record_table.h): a record with another name is logged and dropped.
    void addRecord(const std::string& table, Record record);
    // The newest `limit` records of `table` whose `column` holds `equals`, oldest first, those
    // still pending included.
    std::vector<Record> records(const std::string& table, const std::string& column,
                                const RecordValue& equals, std::size_t limit);

    const std::string& path() const { return path_; }
    // False when the store fell back to memory because no database file could be used.
    bool onDisk() const { return onDisk_; }

private:
    // SQLite's result code: SQLITE_OK once the file is open, checked and the statements ready.
    int open(const std::string& file);
    void close();
    bool moveAside();
    // Opens the file, else moves it aside and opens a fresh one, else opens a memory database.
    void openOrRecover();

    std::string path_;
    Log& log_;
    int busyTimeoutMs_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    bool onDisk_ = false;
    std::map<std::string, std::string> pending_;
    std::vector<std::pair<std::string, Record>> pendingRecords_;
};

}  // namespace engine
