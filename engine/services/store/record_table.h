// Record tables beside the key-value store's entries, in the same SQLite database: rows of named
// whole numbers, reals and texts, appended and read back by one column's value. The store writes
// them in its flush transaction (key_value_store.h); these are the statements it runs. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace engine {

using RecordValue = std::variant<int64_t, double, std::string>;

struct RecordField {
    std::string column;
    RecordValue value;
    bool operator==(const RecordField&) const = default;
};
using Record = std::vector<RecordField>;

// The value of `column` in `record`, or `fallback` when it has none of that type.
int64_t recordNumber(const Record& record, const std::string& column, int64_t fallback = 0);
double recordReal(const Record& record, const std::string& column, double fallback = 0.0);
std::string recordText(const Record& record, const std::string& column);

// A name a table or column may have: 1 to 64 lower-case letters, digits and "_", not starting with
// a digit, not "entries" (the key-value table), "id" (each record's number) or "sqlite_...".
bool isRecordName(const std::string& name);

// Appends `record` to `table`, making the table and any column it lacks. Runs inside the caller's
// transaction; returns SQLite's result code (SQLITE_MISUSE for a name isRecordName refuses).
int insertRecord(sqlite3* db, const std::string& table, const Record& record);

// The newest `limit` records of `table` whose `column` holds `equals`, oldest first, each with its
// columns in the table's order (without "id"; SQL NULL columns left out). No table: nothing.
// Returns SQLite's result code.
int selectRecords(sqlite3* db, const std::string& table, const std::string& column, const RecordValue& equals,
                  std::size_t limit, std::vector<Record>& out);

}  // namespace engine
