/*
 * Keeps the tools in a table of an SQLite file and decides which of them a tool list may offer.
 * Open checks that the file belongs to the program before it writes, and only then sets the
 * connection that the queries and changes use; Db and WritableDb stand before that connection and
 * fail when it is closed or read-only. Rows are known by their rowid, while the lists know a tool
 * by its number. Hence ToolSelect and ToolOpValid first collect the numbers held by several rows
 * and leave those tools out, and OpenToolLibrary tells the user about them.
 */
#include "ops/tool_library.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>

#include "core/numtext.h"
#include "core/tool_numbers.h"
#include "ops/db_statement.h"
#include "core/shared_state.h"
#include "core/tracer.h"
#include "platform/app_paths.h"
#include "platform/message_box.h"

namespace morv {

const char* const kToolTypeNames[6] = {"Drill", "Endmill", "Ball Endmill", "V bit ", "Gear Cutter", "Thread Mill"};

ToolLibrary ToolLib;

namespace {

// Stands after ToolLib because objects of one source file are constructed in the order of their
// definition.
const SharedStateReset kToolLibReset(StateScope::Everything, [] { ToolLib.Reset(); });

// No column is declared as the key, so SQLite's own rowid identifies a tool. An existing table is
// left as it is.
constexpr const char* kCreateTool =
    "CREATE TABLE IF NOT EXISTS Tool ("
    "toolnr REAL, Description TEXT, Diameter REAL, ismetric INTEGER, Type INTEGER, Teeth REAL, "
    "ToolMat INTEGER, Toolcoat INTEGER, ToothLoadMin REAL, ToothLoadMax REAL, cutlen REAL, PlungePct REAL)";
constexpr const char* kCreateShape =
    "CREATE TABLE IF NOT EXISTS Shape (Name TEXT, Description TEXT, ismetric INTEGER, shape TEXT)";
// ReadRow picks the columns by position, so both must change together. The space at the end lets
// Query append its clause directly.
constexpr const char* kColumns =
    "SELECT rowid, toolnr, Description, Diameter, ismetric, Type, Teeth, ToolMat, Toolcoat, "
    "ToothLoadMin, ToothLoadMax, cutlen, PlungePct FROM Tool ";

// Clamps before narrowing, so an outsized value in the file cannot wrap around: 40000 becomes
// 32767.
int SmallInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -32768, 32767)); }

ToolRecord ReadRow(const Statement& st) {
    ToolRecord r;
    r.id = st.Int(0);
    r.toolnr = st.Real(1);
    r.Description = st.Text(2);
    r.Diameter = st.Real(3);
    r.ismetric = SmallInt(st.Int(4));
    r.Type = SmallInt(st.Int(5));
    r.Teeth = st.Real(6);
    r.ToolMat = SmallInt(st.Int(7));
    r.Toolcoat = SmallInt(st.Int(8));
    r.ToothLoadMin = st.Real(9);
    r.ToothLoadMax = st.Real(10);
    r.cutlen = st.Real(11);
    r.PlungePct = st.Real(12);
    return r;
}

// Binds the twelve fields as parameters 1 to 12.
void BindFields(Statement& st, const ToolRecord& r) {
    st.Bind(1, r.toolnr);
    st.Bind(2, r.Description);
    st.Bind(3, r.Diameter);
    st.Bind(4, r.ismetric);
    st.Bind(5, r.Type);
    st.Bind(6, r.Teeth);
    st.Bind(7, r.ToolMat);
    st.Bind(8, r.Toolcoat);
    st.Bind(9, r.ToothLoadMin);
    st.Bind(10, r.ToothLoadMax);
    st.Bind(11, r.cutlen);
    st.Bind(12, r.PlungePct);
}

}  // namespace

ToolLibrary::~ToolLibrary() { Close(); }

namespace {

// The columns each of our tables must have.
const std::vector<std::string> kToolColumns = {"toolnr", "Description", "Diameter",     "ismetric",
                                               "Type",   "Teeth",       "ToolMat",      "Toolcoat",
                                               "ToothLoadMin", "ToothLoadMax", "cutlen", "PlungePct"};
const std::vector<std::string> kShapeColumns = {"Name", "Description", "ismetric", "shape"};

// Changes the letters A to Z alone, which is also how SQLite compares table and column names by
// default.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// The rows of a one-column query, lower case. Throws MorvError.
std::vector<std::string> Names(sqlite3* db, const std::string& sql) {
    std::vector<std::string> out;
    for (Statement st(db, sql.c_str()); st.Step();) out.push_back(Lower(st.Text(0)));
    return out;
}

// Lowers just the name looked for; the list must already be in lower case, as Names returns it.
bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), Lower(name)) != names.end();
}

// "" when the table (if there) has every column, else what it lacks.
std::string MissingColumn(sqlite3* db, const char* table, const std::vector<std::string>& columns) {
    const auto have = Names(db, std::string("SELECT name FROM pragma_table_info('") + table + "')");
    // A table that does not exist yields no rows. That is no error here, because Open creates it
    // later.
    if (have.empty()) return "";
    for (const std::string& c : columns)
        if (!Has(have, c)) return std::string("table ") + table + " has no field " + c;
    return "";
}

bool IsBusy(sqlite3* db) {
    // The low byte is the primary result code. An extended code such as 517 (SQLITE_BUSY_SNAPSHOT)
    // thus counts as 5, SQLITE_BUSY.
    const int rc = sqlite3_errcode(db) & 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

}  // namespace

bool ToolLibrary::Open(const std::string& path) {
    Close();
    path_ = path;
    openError_.clear();
    openBusy_ = false;
    readOnly_ = false;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Shared exit for a failed Open. The busy state is read before the handle is closed, and the
    // error text has by then been copied into a string, since SQLite's own text goes with the
    // handle. A busy file replaces the given reason.
    auto fail = [&](const std::string& what) {
        openBusy_ = db && IsBusy(db);
        openError_ = openBusy_ ? "The file is in use by another program." : what;
        sqlite3_close(db);
        return false;
    };
    // SQLite hands out a handle even when opening fails, and it must still be closed. It is null
    // when there was no memory for it.
    if (rc != SQLITE_OK) return fail(db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    // Nothing is written before the file has shown to be ours (or empty).
    try {
        // SQLite reads the file at the first query, not when opening it, so a file that is no
        // database or is locked shows up here as a MorvError.
        const auto tables = Names(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
        const bool ours = Has(tables, "Tool") || Has(tables, "Shape");
        // A new, empty file has no tables and is accepted. Otherwise one of the two tables is
        // enough to count as the program's own.
        if (!tables.empty() && !ours) return fail("The file is the database of another program: it has no table Tool.");
        for (const std::string& lacks :
             {MissingColumn(db, "Tool", kToolColumns), MissingColumn(db, "Shape", kShapeColumns)}) {
            if (!lacks.empty()) return fail("The file's " + lacks + ".");
        }
        // SQLite falls back to read-only when the system refuses write access, so the outcome has
        // to be asked for after opening.
        readOnly_ = sqlite3_db_readonly(db, "main") == 1;
        if (!Has(tables, "Tool") && readOnly_) return fail("The file is read-only and has no table Tool.");
        if (!readOnly_) {
            if (sqlite3_exec(db, kCreateTool, nullptr, nullptr, nullptr) != SQLITE_OK ||
                sqlite3_exec(db, kCreateShape, nullptr, nullptr, nullptr) != SQLITE_OK)
                return fail(sqlite3_errmsg(db));
        }
    } catch (const MorvError& e) {
        return fail(e.Description());
    }
    // Set last, so that after a failure the library stays closed, as Close left it at the start.
    db_ = db;
    return true;
}

void ToolLibrary::Close() {
    if (db_) sqlite3_close(db_);
    // Cleared so that a second Close, for instance from the destructor, does nothing.
    db_ = nullptr;
}

sqlite3* ToolLibrary::Db() const {
    if (!db_) Fail(kDatabaseError, "The tool table is not available" + (path_.empty() ? "" : ": " + path_));
    return db_;
}

sqlite3* ToolLibrary::WritableDb() const {
    sqlite3* db = Db();
    if (readOnly_) Fail(kDatabaseError, "The tool table is read-only: its tools can be used but not changed");
    return db;
}

// The clause becomes part of the SQL text, so it must be fixed text from the code; values go in
// through args, where args[0] is ?1.
std::vector<ToolRecord> ToolLibrary::Query(const char* where, const std::vector<double>& args) const {
    Statement st(Db(), (std::string(kColumns) + where).c_str());
    for (std::size_t i = 0; i < args.size(); ++i) st.Bind(static_cast<int>(i + 1), args[i]);
    std::vector<ToolRecord> out;
    while (st.Step()) out.push_back(ReadRow(st));
    return out;
}

std::vector<ToolRecord> ToolLibrary::List() const {
    MORV_TRACE("ToolLibrary.List");
    return Query("ORDER BY rowid", {});
}

std::optional<ToolRecord> ToolLibrary::FindById(std::int64_t id) const {
    MORV_TRACE("ToolLibrary.FindById");
    // The id travels as a double, which is exact up to 2^53.
    auto r = Query("WHERE rowid = ?1", {static_cast<double>(id)});
    if (r.empty()) return std::nullopt;
    return r.front();
}

std::optional<ToolRecord> ToolLibrary::FindByNumber(double toolnr) const {
    // SQLite numbers new rows from 1, so leaving out row 0 leaves out none of them.
    return FindOtherByNumber(toolnr, 0);
}

std::optional<ToolRecord> ToolLibrary::FindOtherByNumber(double toolnr, std::int64_t exceptId) const {
    MORV_TRACE("ToolLibrary.FindByNumber");
    // Where several rows match, the one with the lowest rowid is taken, so repeated calls agree.
    auto r = Query("WHERE toolnr = ?1 AND rowid <> ?2 ORDER BY rowid LIMIT 1",
                   {toolnr, static_cast<double>(exceptId)});
    if (r.empty()) return std::nullopt;
    return r.front();
}

std::int64_t ToolLibrary::Add(const ToolRecord& rec) {
    MORV_TRACE("ToolLibrary.Add");
    Statement st(WritableDb(),
                 "INSERT INTO Tool (toolnr, Description, Diameter, ismetric, Type, Teeth, ToolMat, Toolcoat, "
                 "ToothLoadMin, ToothLoadMax, cutlen, PlungePct) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                 "?10, ?11, ?12)");
    BindFields(st, rec);
    st.Step();
    // Must follow the insert directly: the value belongs to the connection, which the shape
    // library shares, and a later insert would replace it.
    return sqlite3_last_insert_rowid(db_);
}

void ToolLibrary::Update(const ToolRecord& rec) {
    MORV_TRACE("ToolLibrary.Update");
    Statement st(WritableDb(),
                 "UPDATE Tool SET toolnr = ?1, Description = ?2, Diameter = ?3, ismetric = ?4, Type = ?5, "
                 "Teeth = ?6, ToolMat = ?7, Toolcoat = ?8, ToothLoadMin = ?9, ToothLoadMax = ?10, cutlen = ?11, "
                 "PlungePct = ?12 WHERE rowid = ?13");
    BindFields(st, rec);
    st.Bind(13, rec.id);
    st.Step();
    // An update that finds no row is no error to SQLite, so the count of changed rows is what
    // reveals a tool deleted in the meantime.
    if (sqlite3_changes(db_) != 1) Fail(kDatabaseError, "The tool to change is no longer in the table");
}

void ToolLibrary::Delete(std::int64_t id) {
    MORV_TRACE("ToolLibrary.Delete");
    Statement st(WritableDb(), "DELETE FROM Tool WHERE rowid = ?1");
    st.Bind(1, id);
    st.Step();
}

std::string ToolDatabasePath(const AppPaths& paths) { return paths.dataDir + "/morv.db"; }

namespace {

// The numbers that more than one tool of the table holds, in table order:
// the list and the program know a tool by its number alone, so either row
// could be taken for the other (the diameter of a drill for an end mill's).
std::vector<double> SharedToolNumbers(const std::vector<ToolRecord>& tools) {
    // Counts first, then walks the table again to keep its order: the numbers 5, 3, 5, 3 give 5,
    // 3. Numbers outside the valid range are left to the other list of UnusableToolsMessage.
    std::map<double, int> count;
    for (const ToolRecord& r : tools) ++count[r.toolnr];
    std::vector<double> shared;
    for (const ToolRecord& r : tools) {
        if (IsTableToolNumber(r.toolnr) && count[r.toolnr] > 1 &&
            std::find(shared.begin(), shared.end(), r.toolnr) == shared.end()) {
            shared.push_back(r.toolnr);
        }
    }
    return shared;
}

bool Offered(const ToolRecord& r, const std::vector<double>& shared) {
    return IsTableToolNumber(r.toolnr) && std::find(shared.begin(), shared.end(), r.toolnr) == shared.end();
}

std::string NumberList(const std::vector<double>& numbers) {
    constexpr std::size_t kNamed = 10;
    std::string t;
    for (std::size_t i = 0; i < numbers.size() && i < kNamed; ++i) t += (i ? ", " : "") + NumText(numbers[i]);
    // Twelve numbers show as the first ten followed by " and 2 more", which keeps the message box
    // small.
    if (numbers.size() > kNamed) t += " and " + std::to_string(numbers.size() - kNamed) + " more";
    return t;
}

}  // namespace

std::string UnusableToolsMessage(const ToolLibrary& lib) {
    const std::vector<ToolRecord> tools = lib.List();
    std::vector<double> bad;
    for (const ToolRecord& r : tools)
        if (!IsTableToolNumber(r.toolnr)) bad.push_back(r.toolnr);
    const std::vector<double> shared = SharedToolNumbers(tools);
    if (bad.empty() && shared.empty()) return "";
    std::string t;
    if (!bad.empty()) {
        t += "The tool table holds tools whose numbers are not whole numbers from 1 to " +
             std::to_string(kMaxToolNumber) + ":\n" + NumberList(bad) + "\n";
    }
    if (!shared.empty()) t += "The tool table holds more than one tool numbered:\n" + NumberList(shared) + "\n";
    return t + "These tools are not offered in the tool lists until their numbers are changed in the Tool Table.";
}

bool OpenToolLibrary(ToolLibrary& lib, const std::string& path, IMessageBox& box) {
    MORV_TRACE("OpenToolLibrary");
    if (lib.Open(path)) {
        if (lib.ReadOnly()) {
            box.Show("The tool table is read-only:\n" + path + "\nIts tools can be used but not changed.",
                     "Tool Table", mb::OKOnly | mb::Exclamation);
        }
        std::string unusable;
        // The file did open, so a failed read is reported but the function still returns true.
        try {
            unusable = UnusableToolsMessage(lib);
        } catch (const MorvError& e) {
            unusable = "The tool table could not be read:\n" + path + "\n" + e.Description();
        }
        if (!unusable.empty()) box.Show(unusable, "Tool Table", mb::OKOnly | mb::Exclamation);
        return true;
    }
    box.Show("The tool table could not be opened:\n" + path + "\n" + lib.OpenError() +
                 (lib.OpenBusy() ? "\nOnly tool 0 can be used until the other program has closed it."
                                 : "\nOnly tool 0 can be used until the file is repaired."),
             "Tool Table", mb::OKOnly | mb::Exclamation);
    return false;
}

std::vector<int> SuitableToolTypes(int opType) {
    switch (opType) {
        case 0: case 1: return {ttEndmill, ttBallEndmill};
        case 2: case 8: case 9: return {ttEndmill, ttBallEndmill, ttVBit};
        case 3: case 4: case 5: case 6: return {ttDrill};
        case 11: return {ttThreadMill};
        case 12: return {ttGearCutter};
        // An operation without suitable types gets an empty list: ToolSelect then offers no
        // library tool and ToolOpValid answers Invalid.
        default: return {};
    }
}

std::string ToolItemText(const ToolRecord& rec) { return NumText(rec.toolnr) + "  " + rec.Description; }

int ToolNumberOfItem(const std::string& itemText) {
    // Three characters hold the longest number, 255. For "5  10 mm drill" they are "5  ": the two
    // spaces ToolItemText puts in keep the digits of the description out.
    return static_cast<int>(Val(std::string_view(itemText).substr(0, 3), false));
}

std::vector<std::string> ToolSelect(const ToolLibrary& lib, int opType) {
    MORV_TRACE("ToolSelect");
    std::vector<std::string> items;
    auto types = SuitableToolTypes(opType);
    // Without a library (reported once at start) only tool 0 is offered.
    if (types.empty() || !lib.IsOpen()) return items;
    const std::vector<ToolRecord> tools = lib.List();
    const std::vector<double> shared = SharedToolNumbers(tools);
    for (const auto& r : tools)
        if (Offered(r, shared) && std::find(types.begin(), types.end(), r.Type) != types.end())
            items.push_back(ToolItemText(r));
    return items;
}

ToolValidity ToolOpValid(const ToolLibrary& lib, int opType, int toolnr) {
    MORV_TRACE("ToolOpValid");
    // Tool 0 is not in the library, so it is accepted before the library is looked at, even when
    // that is closed.
    if (toolnr == 0) return ToolValidity::Valid;
    if (!lib.IsOpen()) return ToolValidity::Unknown;
    auto types = SuitableToolTypes(opType);
    if (types.empty()) return ToolValidity::Invalid;
    try {
        const std::vector<ToolRecord> tools = lib.List();
        const std::vector<double> shared = SharedToolNumbers(tools);
        // Tested before the type, so a number held twice is reported as Shared even if neither
        // tool suits the operation.
        if (std::find(shared.begin(), shared.end(), toolnr) != shared.end()) return ToolValidity::Shared;
        for (const auto& r : tools)
            if (r.toolnr == toolnr && Offered(r, shared) &&
                std::find(types.begin(), types.end(), r.Type) != types.end())
                return ToolValidity::Valid;
    } catch (const MorvError&) {
        // A failed read says nothing about the tool, so the answer is Unknown, as for a closed
        // library, and not Invalid.
        return ToolValidity::Unknown;
    }
    return ToolValidity::Invalid;
}

}  // namespace morv
