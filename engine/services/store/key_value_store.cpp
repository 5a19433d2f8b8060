// The key-value store on SQLite: one table of (key, value) texts, statements prepared once and every
// key and value bound as data. Writes go in one immediate transaction per flush, so two programs on
// the same file serialise on SQLite's lock (with a busy time-out) instead of corrupting it. While
// the file cannot be opened, values wait in memory and each get() and flush() tries it again.
#include "engine/services/store/key_value_store.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "engine/core/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
constexpr const char* kTag = "store";

bool isBusy(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string bytesOf(sqlite3_stmt* statement, int column) {
    const void* data = sqlite3_column_blob(statement, column);
    int size = sqlite3_column_bytes(statement, column);
    if (!data || size <= 0) return {};
    return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}
}  // namespace

KeyValueStore::KeyValueStore(std::string path, Log& log, int busyTimeoutMs)
    : path_(std::move(path)), log_(log), busyTimeoutMs_(busyTimeoutMs) {
    openOrRecover(busyTimeoutMs_);
}

KeyValueStore::~KeyValueStore() {
    flush();
    close();
}

int KeyValueStore::open(const std::string& file, int busyTimeoutMs) {
    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    // A rolled-back journal and a full sync at commit: a finished flush is on disk, an unfinished
    // one is undone by the next opener.
    rc = sqlite3_exec(db_, "PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(check);
    bool sound = rc == SQLITE_ROW && bytesOf(check, 0) == "ok";
    sqlite3_finalize(check);
    if (!sound) return rc == SQLITE_ROW ? SQLITE_CORRUPT : rc;
    rc = checkLayout();
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_exec(
        db_, "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);",
        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_prepare_v2(db_, "SELECT value FROM entries WHERE key = ?1", -1, &select_, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_prepare_v2(db_, "INSERT OR IGNORE INTO entries (key, value) VALUES (?1, ?2)", -1,
                            &insertNew_, nullptr);
    if (rc != SQLITE_OK) return rc;
    return sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO entries (key, value) VALUES (?1, ?2)", -1,
                              &upsert_, nullptr);
}

namespace {

// "name type notnull pk;" for each column of `table`, in order.
int columnsOf(sqlite3* db, const std::string& table, std::string& columns) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)", -1,
                                &statement, nullptr);
    if (rc != SQLITE_OK) return rc;
    bindText(statement, 1, table);
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        columns += bytesOf(statement, 0) + " " + bytesOf(statement, 1) + " " +
                   std::to_string(sqlite3_column_int(statement, 2)) + " " +
                   std::to_string(sqlite3_column_int(statement, 3)) + ";";
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

int KeyValueStore::checkLayout() {
    // Ours is an empty file, or the table "entries" (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT
    // NULL) with its key's index and record tables (record_table.h: a record name, an INTEGER
    // PRIMARY KEY "id" first). Another layout (no unique key, another program's tables) would take
    // duplicate rows or belong to someone else: never written into.
    sqlite3_stmt* objects = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT type, name FROM sqlite_master", -1, &objects, nullptr);
    if (rc != SQLITE_OK) return rc;
    bool others = false, entries = false;
    std::vector<std::string> recordTables;
    while ((rc = sqlite3_step(objects)) == SQLITE_ROW) {
        std::string type = bytesOf(objects, 0), name = bytesOf(objects, 1);
        if (type == "table" && name == "entries")
            entries = true;
        else if (type == "table" && isRecordName(name))
            recordTables.push_back(name);
        else if (!(type == "index" && name == "sqlite_autoindex_entries_1"))
            others = true;
    }
    sqlite3_finalize(objects);
    if (rc != SQLITE_DONE) return rc;
    if (others || (!entries && !recordTables.empty())) return SQLITE_NOTADB;
    if (!entries) return SQLITE_OK;
    std::string columns;
    if ((rc = columnsOf(db_, "entries", columns)) != SQLITE_OK) return rc;
    if (columns != "key TEXT 1 1;value TEXT 1 0;") return SQLITE_NOTADB;
    for (const std::string& table : recordTables) {
        columns.clear();
        if ((rc = columnsOf(db_, table, columns)) != SQLITE_OK) return rc;
        if (columns.rfind("id INTEGER 0 1;", 0) != 0) return SQLITE_NOTADB;
    }
    return SQLITE_OK;
}

void KeyValueStore::close() {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    sqlite3_finalize(insertNew_);
    select_ = upsert_ = insertNew_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool KeyValueStore::moveAside() {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path_, ec))) return true;
    std::string aside;
    for (int n = 1;; ++n) {
        aside = path_ + ".broken-" + std::to_string(n);
        if (!fs::exists(fs::symlink_status(aside, ec))) break;
    }
    fs::rename(path_, aside, ec);
    if (ec) {
        log_.write(LogPriority::Error, kTag, "cannot move the broken store %s aside: %s", path_.c_str(),
                   ec.message().c_str());
        return false;
    }
    // A journal belongs to the file it was written for: it goes along, never onto the fresh store.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        if (fs::exists(fs::symlink_status(path_ + suffix, ec)))
            fs::rename(path_ + suffix, aside + suffix, ec);
    }
    log_.write(LogPriority::Error, kTag, "the store %s could not be used; kept as %s, starting a fresh one",
               path_.c_str(), aside.c_str());
    return true;
}

bool KeyValueStore::openOrRecover(int busyTimeoutMs) {
    // The first attempt moves aside any file it cannot use; later ones only a file that has turned
    // out broken, so a full disk or a read-only folder does not leave a kept copy per attempt.
    const bool first = !tried_;
    tried_ = true;
    int rc = open(path_, busyTimeoutMs);
    if (rc == SQLITE_OK) return opened();
    const char* why = (rc & 0xff) == SQLITE_NOTADB && db_ ? "not a store of this game"
                      : db_                               ? sqlite3_errmsg(db_)
                                                          : sqlite3_errstr(rc);
    if (!failing_)
        log_.write(LogPriority::Error, kTag, "cannot open the store %s: %s (%d)", path_.c_str(), why, rc);
    close();
    const int primary = rc & 0xff;
    const bool broken = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
    // A file another program holds locked is not broken: never move it aside for that.
    if (!isBusy(rc) && (first || broken) && moveAside()) {
        rc = open(path_, busyTimeoutMs);
        if (rc == SQLITE_OK) return opened();
        if (!failing_)
            log_.write(LogPriority::Error, kTag, "cannot create the store %s (%d)", path_.c_str(), rc);
        close();
    }
    if (!failing_)
        log_.write(LogPriority::Error, kTag, "%s: what is saved waits in memory and the store is tried again",
                   isBusy(rc) ? "the store is locked by another program" : "the store cannot be used");
    failing_ = true;
    return false;
}

bool KeyValueStore::opened() {
    if (failing_) log_.write(LogPriority::Info, kTag, "the store %s is open", path_.c_str());
    failing_ = false;
    return true;
}

std::string KeyValueStore::stored(const std::string& key) {
    if (!select_) return {};
    bindText(select_, 1, key);
    std::string value;
    int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW)
        value = bytesOf(select_, 0);
    else if (rc != SQLITE_DONE)
        log_.write(LogPriority::Error, kTag, "reading a value failed: %s (%d)", sqlite3_errmsg(db_), rc);
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
    return value;
}

std::string KeyValueStore::get(const std::string& key) {
    if (auto it = pending_.find(key); it != pending_.end()) return it->second;
    if (!db_) openOrRecover(0);  // a look, without waiting for a lock
    std::string value = stored(key);
    if (auto it = pendingIfAbsent_.find(key); value.empty() && it != pendingIfAbsent_.end())
        return it->second;
    return value;
}

void KeyValueStore::set(const std::string& key, const std::string& value) {
    pending_[key] = value;
}

void KeyValueStore::setIfAbsent(const std::string& key, const std::string& value) {
    if (pending_.count(key)) return;
    if (!db_) openOrRecover(0);
    if (db_) {
        if (stored(key).empty()) pending_[key] = value;
    } else {
        pendingIfAbsent_.emplace(key, value);
    }
}

bool KeyValueStore::flush() {
    const std::size_t count = pending_.size() + pendingIfAbsent_.size();
    if (count == 0 && pendingRecords_.empty()) return true;
    if (!db_ && !openOrRecover(busyTimeoutMs_)) {
        log_.write(LogPriority::Error, kTag, "%zu values and %zu records wait for the store %s", count,
                   pendingRecords_.size(), path_.c_str());
        return false;
    }
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (auto* values : {&pending_, &pendingIfAbsent_}) {
        sqlite3_stmt* statement = values == &pending_ ? upsert_ : insertNew_;
        for (auto it = values->begin(); rc == SQLITE_OK && it != values->end(); ++it) {
            bindText(statement, 1, it->first);
            bindText(statement, 2, it->second);
            rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    }
    for (auto it = pendingRecords_.begin(); rc == SQLITE_OK && it != pendingRecords_.end(); ++it)
        rc = insertRecord(db_, it->first, it->second);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        log_.write(LogPriority::Error, kTag, "writing %zu values and %zu records failed: %s (%d)", count,
                   pendingRecords_.size(), sqlite3_errmsg(db_), rc);
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    pending_.clear();
    pendingIfAbsent_.clear();
    pendingRecords_.clear();
    if (flushed_) flushed_();
    return true;
}

void KeyValueStore::addRecord(const std::string& table, Record record) {
    bool named = isRecordName(table) && !record.empty();
    for (const RecordField& field : record) named = named && isRecordName(field.column);
    if (!named) {
        log_.write(LogPriority::Error, kTag, "a record for '%s' with a name no table may have: dropped",
                   table.c_str());
        return;
    }
    pendingRecords_.emplace_back(table, std::move(record));
}

std::vector<Record> KeyValueStore::records(const std::string& table, const std::string& column,
                                           const RecordValue& equals, std::size_t limit) {
    std::vector<Record> found;
    if (!db_) openOrRecover(0);  // a look, without waiting for a lock
    if (db_) {
        int rc = selectRecords(db_, table, column, equals, limit, found);
        if (rc != SQLITE_OK)
            log_.write(LogPriority::Error, kTag, "reading records of '%s' failed: %s (%d)", table.c_str(),
                       sqlite3_errmsg(db_), rc);
    }
    for (const auto& [name, record] : pendingRecords_) {
        if (name != table) continue;
        for (const RecordField& field : record)
            if (field.column == column && field.value == equals) found.push_back(record);
    }
    if (found.size() > limit) found.erase(found.begin(), found.end() - static_cast<std::ptrdiff_t>(limit));
    return found;
}

}  // namespace engine
