// The key-value store: texts by text key in one SQLite database file in the writable folder.
// set() keeps a value pending in memory (get() sees it at once); flush() writes every pending value
// in one transaction, after which it survives a kill of the process. Record tables (record_table.h)
// live in the same file and are written in the same transaction. A file another program holds
// locked, or a folder that cannot be written, is not given up on: what is set stays pending and
// every later get() and flush() tries the file again. Main thread only.
#pragma once

#include <functional>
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
    // Opens (or creates) the database at `path`. A file that cannot be opened, is not a sound
    // database or holds another layout than this store's is renamed aside ("<path>.broken-<n>", kept
    // for inspection), logged as an error, and replaced by a fresh one. A file locked by another
    // program is waited for up to `busyTimeoutMs`, then left closed and tried again later.
    KeyValueStore(std::string path, Log& log, int busyTimeoutMs = 5000);
    ~KeyValueStore();  // flushes what is pending
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The value stored under `key`, or an empty text when there is none (or the file cannot be read
    // yet: then it is tried without waiting).
    std::string get(const std::string& key);
    // Sets `key` to `value`; durable after the next flush().
    void set(const std::string& key, const std::string& value);
    // Sets `key` to `value` unless a value is stored under it; when the file cannot be read yet, the
    // flush that reaches it decides, so a value stored meanwhile is never replaced.
    void setIfAbsent(const std::string& key, const std::string& value);
    // Writes every pending value to the file and syncs it. Returns false (and logs an error) when the
    // file could not be opened or written (locked, read-only, full); the values stay pending and the
    // next flush tries again.
    bool flush();

    // Called after each flush that wrote something, on the main thread: a backend whose files live
    // in memory until it copies them out (the browser's) copies them then. Empty: nothing called.
    void setFlushedListener(std::function<void()> listener) { flushed_ = std::move(listener); }

    // Appends `record` to the record table `table` (made on first use, and given the columns it
    // lacks); pending like a value, written by the next flush() in its transaction. Names must pass
    // isRecordName (record_table.h): a record with another name is logged and dropped.
    void addRecord(const std::string& table, Record record);
    // The newest `limit` records of `table` whose `column` holds `equals`, oldest first, those
    // still pending included.
    std::vector<Record> records(const std::string& table, const std::string& column,
                                const RecordValue& equals, std::size_t limit);

    const std::string& path() const { return path_; }
    // False while the file is not open (locked by another program, or no file could be used).
    bool onDisk() const { return db_ != nullptr; }

private:
    // SQLite's result code: SQLITE_OK once the file is open, checked and the statements ready.
    int open(const std::string& file, int busyTimeoutMs);
    // SQLITE_OK for an empty file or this store's own table, SQLITE_NOTADB for another layout.
    int checkLayout();
    bool opened();
    void close();
    bool moveAside();
    // Opens the file, else (unless it is only locked) moves it aside and opens a fresh one; true once
    // open. Only the first of a row of failures is logged.
    bool openOrRecover(int busyTimeoutMs);
    std::string stored(const std::string& key);

    std::string path_;
    Log& log_;
    int busyTimeoutMs_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* insertNew_ = nullptr;
    bool tried_ = false;
    bool failing_ = false;  // the last attempt to open the file failed (and was logged)
    std::map<std::string, std::string> pending_;
    std::map<std::string, std::string> pendingIfAbsent_;
    std::vector<std::pair<std::string, Record>> pendingRecords_;
    std::function<void()> flushed_;
};

}  // namespace engine
