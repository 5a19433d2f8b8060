// The key-value store on SQLite: one table of (key, value) texts, statements prepared once and every
// key and value bound as data. Writes go in one immediate transaction per flush, so two programs on
// the same file serialise on SQLite's lock (with a busy time-out) instead of corrupting it.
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
    openOrRecover();
}

KeyValueStore::~KeyValueStore() {
    flush();
    close();
}

int KeyValueStore::open(const std::string& file) {
    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
    sqlite3_extended_result_codes(db_, 1);
    // A rolled-back journal and a full sync at commit: a finished flush is on disk, an unfinished
    // one is undone by the next opener.
    rc = sqlite3_exec(
        db_,
        "PRAGMA synchronous = FULL;"
        "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);",
        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(check);
    bool sound = rc == SQLITE_ROW && bytesOf(check, 0) == "ok";
    sqlite3_finalize(check);
    if (!sound) return rc == SQLITE_ROW ? SQLITE_CORRUPT : rc;
    rc = sqlite3_prepare_v2(db_, "SELECT value FROM entries WHERE key = ?1", -1, &select_, nullptr);
    if (rc != SQLITE_OK) return rc;
    return sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO entries (key, value) VALUES (?1, ?2)", -1,
                              &upsert_, nullptr);
}

void KeyValueStore::close() {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    select_ = upsert_ = nullptr;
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

void KeyValueStore::openOrRecover() {
    int rc = open(path_);
    if (rc == SQLITE_OK) {
        onDisk_ = true;
        return;
    }
    const char* why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    log_.write(LogPriority::Error, kTag, "cannot open the store %s: %s (%d)", path_.c_str(), why, rc);
    close();
    // A file another program holds locked is not broken: never move it aside for that.
    if (!isBusy(rc) && moveAside()) {
        rc = open(path_);
        if (rc == SQLITE_OK) {
            onDisk_ = true;
            return;
        }
        log_.write(LogPriority::Error, kTag, "cannot create the store %s (%d)", path_.c_str(), rc);
        close();
    }
    log_.write(LogPriority::Error, kTag, "the store is kept in memory for this run");
    rc = open(":memory:");
    if (rc != SQLITE_OK) {
        log_.write(LogPriority::Error, kTag, "cannot open a memory store either (%d)", rc);
        close();
    }
}

std::string KeyValueStore::get(const std::string& key) {
    if (auto it = pending_.find(key); it != pending_.end()) return it->second;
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

void KeyValueStore::set(const std::string& key, const std::string& value) {
    pending_[key] = value;
}

bool KeyValueStore::flush() {
    if (pending_.empty() && pendingRecords_.empty()) return true;
    if (!upsert_) {
        log_.write(LogPriority::Error, kTag, "no store to write %zu values and %zu records to",
                   pending_.size(), pendingRecords_.size());
        return false;
    }
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (auto it = pending_.begin(); rc == SQLITE_OK && it != pending_.end(); ++it) {
        bindText(upsert_, 1, it->first);
        bindText(upsert_, 2, it->second);
        rc = sqlite3_step(upsert_);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
    }
    for (auto it = pendingRecords_.begin(); rc == SQLITE_OK && it != pendingRecords_.end(); ++it)
        rc = insertRecord(db_, it->first, it->second);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        log_.write(LogPriority::Error, kTag, "writing %zu values and %zu records failed: %s (%d)",
                   pending_.size(), pendingRecords_.size(), sqlite3_errmsg(db_), rc);
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    pending_.clear();
    pendingRecords_.clear();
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
