#pragma once
// A prepared SQLite statement of the library database that finalises
// itself. Values are always bound, never written into the SQL. A failing
// step throws MorvError (kDatabaseError) naming the table it served.
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "core/tracer.h"

namespace morv {

// Error number of a failed database operation.
constexpr int kDatabaseError = 3146;

class Statement {
public:
    // table: the name used in failure messages ("Tool table").
    Statement(sqlite3* db, const char* sql, const char* table = "Tool table") : db_(db), table_(table) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) Fail();
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(int i, double v) { Check(sqlite3_bind_double(st_, i, v)); }
    void Bind(int i, std::int64_t v) { Check(sqlite3_bind_int64(st_, i, v)); }
    void Bind(int i, int v) { Check(sqlite3_bind_int(st_, i, v)); }
    void Bind(int i, const std::string& v) {
        Check(sqlite3_bind_text(st_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    // True while there is a row.
    bool Step() {
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) Fail();
        return false;
    }
    double Real(int c) const { return sqlite3_column_double(st_, c); }
    std::int64_t Int(int c) const { return sqlite3_column_int64(st_, c); }
    std::string Text(int c) const {
        auto* t = sqlite3_column_text(st_, c);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(st_, c))) : std::string();
    }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) Fail();
    }
    [[noreturn]] void Fail() {
        const int rc = sqlite3_errcode(db_) & 0xff;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            ::morv::Fail(kDatabaseError, std::string(table_) + ": the database is in use by another program");
        ::morv::Fail(kDatabaseError, std::string(table_) + ": " + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    const char* table_;
    sqlite3_stmt* st_ = nullptr;
};

}  // namespace morv
