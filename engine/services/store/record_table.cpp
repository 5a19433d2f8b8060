// The record tables' statements. Table and column names cannot be bound, so only names that
// isRecordName accepts are ever put into a statement (and quoted); every value is bound as data.
#include "engine/services/store/record_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <set>

namespace engine {

namespace {

// Builds and runs the SQL that appends records to tables and reads them back by one column's
// value. Inserting and selecting both check names with isRecordName before quoting them into a
// statement, then ask columnsOf what the table really holds, so a table can gain columns record by
// record. Values go in through bindValue and are rebuilt from the type SQLite stored for each
// cell. Nothing is kept between calls, and failures come back as SQLite result codes.
std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// The table's columns; empty when there is no such table.
int columnsOf(sqlite3* db, const std::string& table, std::set<std::string>& columns) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &statement, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void bindValue(sqlite3_stmt* statement, int index, const RecordValue& value) {
    if (const auto* number = std::get_if<int64_t>(&value)) {
        sqlite3_bind_int64(statement, index, *number);
    } else if (const auto* real = std::get_if<double>(&value)) {
        sqlite3_bind_double(statement, index, *real);
    } else {
        const std::string& text = std::get<std::string>(value);
        // The explicit length keeps zero bytes inside a text, and SQLITE_TRANSIENT makes SQLite
        // copy it, so the record need not outlive the statement.
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
}

// Null stands both for a missing column and for a value of another type. The pointer leads into
// the record and lasts only while that is unchanged.
template <class T>
const T* fieldOf(const Record& record, const std::string& column) {
    for (const RecordField& field : record)
        if (field.column == column) return std::get_if<T>(&field.value);
    return nullptr;
}

}  // namespace

int64_t recordNumber(const Record& record, const std::string& column, int64_t fallback) {
    const int64_t* value = fieldOf<int64_t>(record, column);
    return value ? *value : fallback;
}

double recordReal(const Record& record, const std::string& column, double fallback) {
    if (const double* value = fieldOf<double>(record, column)) return *value;
    // A whole number widens to a real, so a stored 3 reads as 3.0; recordNumber does not convert
    // the other way.
    if (const int64_t* value = fieldOf<int64_t>(record, column)) return static_cast<double>(*value);
    return fallback;
}

std::string recordText(const Record& record, const std::string& column) {
    const std::string* value = fieldOf<std::string>(record, column);
    return value ? *value : std::string();
}

bool isRecordName(const std::string& name) {
    if (name.empty() || name.size() > 64 || (name[0] >= '0' && name[0] <= '9')) return false;
    // Searching from position 0 can match only at the start: "sqlite_x" is refused, "my_sqlite_x"
    // passes.
    if (name == "entries" || name == "id" || name.rfind("sqlite_", 0) == 0) return false;
    // No quote character gets through, which is why quoted() needs no escaping. Capitals are
    // refused too: SQLite ignores case in names, while the column sets here compare exactly.
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

int insertRecord(sqlite3* db, const std::string& table, const Record& record) {
    if (!isRecordName(table) || record.empty()) return SQLITE_MISUSE;
    std::set<std::string> named;
    // Names and duplicates are checked before the first statement runs, so a refused record leaves
    // the database unchanged.
    for (const RecordField& field : record)
        if (!isRecordName(field.column) || !named.insert(field.column).second) return SQLITE_MISUSE;

    // SQLite numbers the id itself when an insert leaves it out; selectRecords relies on it for
    // the order of age.
    int rc = sqlite3_exec(
        db, ("CREATE TABLE IF NOT EXISTS " + quoted(table) + " (id INTEGER PRIMARY KEY)").c_str(), nullptr,
        nullptr, nullptr);
    std::set<std::string> columns;
    if (rc == SQLITE_OK) rc = columnsOf(db, table, columns);
    std::string names, places;
    for (std::size_t i = 0; rc == SQLITE_OK && i < record.size(); ++i) {
        const std::string& column = record[i].column;
        // The new column has no declared type, so each value keeps the type it was bound with.
        // Older rows hold NULL there.
        if (!columns.count(column))
            rc = sqlite3_exec(db, ("ALTER TABLE " + quoted(table) + " ADD COLUMN " + quoted(column)).c_str(),
                              nullptr, nullptr, nullptr);
        // For the fields score and name this builds "score", "name" and ?1, ?2, matching the bind
        // indexes below, which start at 1.
        names += (i ? ", " : "") + quoted(column);
        places += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    if (rc != SQLITE_OK) return rc;

    sqlite3_stmt* insert = nullptr;
    rc = sqlite3_prepare_v2(
        db, ("INSERT INTO " + quoted(table) + " (" + names + ") VALUES (" + places + ")").c_str(), -1,
        &insert, nullptr);
    if (rc != SQLITE_OK) return rc;
    for (std::size_t i = 0; i < record.size(); ++i)
        bindValue(insert, static_cast<int>(i) + 1, record[i].value);
    rc = sqlite3_step(insert);
    sqlite3_finalize(insert);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int selectRecords(sqlite3* db, const std::string& table, const std::string& column, const RecordValue& equals,
                  std::size_t limit, std::vector<Record>& out) {
    if (!isRecordName(table) || !isRecordName(column)) return SQLITE_MISUSE;
    std::set<std::string> columns;
    int rc = columnsOf(db, table, columns);
    // An absent table or column matches nothing and returns SQLITE_OK. The check also matters
    // because SQLite can take an unknown double-quoted name for a text literal.
    if (rc != SQLITE_OK || !columns.count(column)) return rc;

    sqlite3_stmt* select = nullptr;
    rc = sqlite3_prepare_v2(
        db,
        ("SELECT * FROM " + quoted(table) + " WHERE " + quoted(column) + " = ?1 ORDER BY id DESC LIMIT ?2")
            .c_str(),
        -1, &select, nullptr);
    if (rc != SQLITE_OK) return rc;
    bindValue(select, 1, equals);
    const auto most = static_cast<std::size_t>(std::numeric_limits<int64_t>::max());
    // A negative LIMIT means no limit, so a huge size_t does not wrap into some other number.
    sqlite3_bind_int64(select, 2, limit >= most ? -1 : static_cast<int64_t>(limit));
    // Descending order makes LIMIT keep the newest rows, and the reversed copy below restores age
    // order: with ids 1 to 5 and a limit of 2, rows 5 and 4 are read and 4, 5 appended.
    std::vector<Record> newestFirst;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        Record row;
        for (int i = 0; i < sqlite3_column_count(select); ++i) {
            const std::string name = sqlite3_column_name(select, i);
            if (name == "id") continue;
            switch (sqlite3_column_type(select, i)) {
                case SQLITE_INTEGER:
                    row.push_back({name, static_cast<int64_t>(sqlite3_column_int64(select, i))});
                    break;
                case SQLITE_FLOAT:
                    row.push_back({name, sqlite3_column_double(select, i)});
                    break;
                case SQLITE_NULL:
                    break;
                default: {
                    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select, i));
                    const int size = sqlite3_column_bytes(select, i);
                    row.push_back(
                        {name, bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string()});
                }
            }
        }
        newestFirst.push_back(std::move(row));
    }
    sqlite3_finalize(select);
    // Rows read before a failing step are appended as well, so the result code tells whether the
    // list is complete.
    out.insert(out.end(), newestFirst.rbegin(), newestFirst.rend());
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace engine
