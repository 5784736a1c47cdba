/*
 * Reads and changes the shapes in the library's Shape table. Each operation gets its database
 * through Connection(), which refuses a closed library and, for changes, a read-only one. Both
 * lookups share Query(), and the rowid it returns as id is what Update() and Delete() use to find
 * the shape again.
 */
#include "ops/shape_table.h"

#include <cstdlib>

#include "ops/db_statement.h"

namespace morv {

// Shares the tool library's database, so shapes are available only while that one is open.
ShapeTable ShapeLib(ToolLib);

namespace {

constexpr const char* kTable = "Shape table";
// The column order is tied to the indexes 0 to 4 in Query().
constexpr const char* kColumns = "SELECT rowid, Name, Description, ismetric, shape FROM Shape ";

}  // namespace

// The library's connection; fails when the database did not open, or, for
// a change, is read-only.
sqlite3* ShapeTable::Connection(bool write) const {
    if (!db_.IsOpen())
        Fail(kDatabaseError, "The shape library is not available" + (db_.Path().empty() ? "" : ": " + db_.Path()));
    if (write && db_.ReadOnly())
        Fail(kDatabaseError, "The shape library is read-only: its shapes can be used but not changed");
    return db_.Db();
}

std::vector<LibraryShape> ShapeTable::Query(const char* where, const std::string* arg) const {
    // The joined SQL text is a temporary that ends with this line, so Statement must not keep the
    // pointer.
    Statement st(Connection(false), (std::string(kColumns) + where).c_str(), kTable);
    if (arg) st.Bind(1, *arg);
    std::vector<LibraryShape> out;
    while (st.Step()) {
        LibraryShape s;
        s.id = st.Int(0);
        s.Name = st.Text(1);
        s.Description = st.Text(2);
        // Any nonzero value counts as metric; a stored -1 becomes 1.
        s.ismetric = std::llabs(st.Int(3)) != 0 ? 1 : 0;
        s.shape = st.Text(4);
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<LibraryShape> ShapeTable::List() const {
    MORV_TRACE("ShapeTable.List");
    return Query("ORDER BY rowid", nullptr);
}

std::optional<LibraryShape> ShapeTable::FindByName(const std::string& name) const {
    MORV_TRACE("ShapeTable.FindByName");
    // NOCASE ignores case for the letters A to Z only. Among equal names the lowest rowid wins.
    auto r = Query("WHERE Name = ?1 COLLATE NOCASE ORDER BY rowid LIMIT 1", &name);
    if (r.empty()) return std::nullopt;
    return r.front();
}

std::int64_t ShapeTable::Add(const LibraryShape& s) {
    MORV_TRACE("ShapeTable.Add");
    sqlite3* db = Connection(true);
    Statement st(db, "INSERT INTO Shape (Name, Description, ismetric, shape) VALUES (?1, ?2, ?3, ?4)", kTable);
    st.Bind(1, s.Name);
    st.Bind(2, s.Description);
    st.Bind(3, s.IsMetric() ? 1 : 0);
    st.Bind(4, s.shape);
    st.Step();
    // SQLite keeps this value per connection, so it must be read before another insert on db.
    return sqlite3_last_insert_rowid(db);
}

void ShapeTable::Update(const LibraryShape& s) {
    MORV_TRACE("ShapeTable.Update");
    sqlite3* db = Connection(true);
    Statement st(db, "UPDATE Shape SET Name = ?1, Description = ?2, ismetric = ?3, shape = ?4 WHERE rowid = ?5",
                 kTable);
    st.Bind(1, s.Name);
    st.Bind(2, s.Description);
    st.Bind(3, s.IsMetric() ? 1 : 0);
    st.Bind(4, s.shape);
    st.Bind(5, s.id);
    st.Step();
    // SQLite counts matched rows even if their values stay the same, so 0 means the rowid is gone.
    if (sqlite3_changes(db) != 1) Fail(kDatabaseError, "The shape to change is no longer in the library");
}

// Unlike Update(), an id that no longer exists is no error here.
void ShapeTable::Delete(std::int64_t id) {
    MORV_TRACE("ShapeTable.Delete");
    Statement st(Connection(true), "DELETE FROM Shape WHERE rowid = ?1", kTable);
    st.Bind(1, id);
    st.Step();
}

}  // namespace morv
