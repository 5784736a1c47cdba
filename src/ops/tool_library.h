#pragma once
// The tool library: table Tool of the library database (SQLite file
// "morv.db" in the user data folder), one row per cutting tool, and the
// choice of tools by operation type.
//
// Every query binds its values. A library that could not be opened stays
// closed: lists are then empty, tool checks answer "unknown", and every
// other use fails with a MorvError that the command boundary reports.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace morv {

class IMessageBox;
struct AppPaths;

// ToolType codes (field Type).
enum ToolType : int { ttDrill = 0, ttEndmill = 1, ttBallEndmill = 2, ttVBit = 3, ttGearCutter = 4, ttThreadMill = 5 };
// Captions of the tool types, by code ("V bit " ends in a blank).
extern const char* const kToolTypeNames[6];

// One row of table Tool. Field names as the table has them.
struct ToolRecord {
    std::int64_t id = 0;  // the row's key; 0 for a record not yet stored
    double toolnr = 0;
    std::string Description;
    double Diameter = 0;    // in the tool's unit
    int ismetric = 0;       // non-zero: millimetres
    int Type = ttEndmill;   // ToolType
    double Teeth = 0;
    int ToolMat = 0;        // 0 HSS, 1 carbide
    int Toolcoat = 0;       // 0 uncoated, 1 coated
    double ToothLoadMin = 0;
    double ToothLoadMax = 0;
    double cutlen = 0;
    double PlungePct = 0;

    bool IsMetric() const { return ismetric != 0; }
};

// Whether a queue entry's tool still suits its operation. Unknown when the
// library could not be read: the caller must then change nothing. Shared
// when more than one tool of the table has the number: which one is meant
// the table must tell first, so the entry keeps its number.
enum class ToolValidity { Valid, Invalid, Unknown, Shared };

class ToolLibrary {
    friend class ShapeTable;  // the table Shape of the same database

public:
    ToolLibrary() = default;
    ~ToolLibrary();
    ToolLibrary(const ToolLibrary&) = delete;
    ToolLibrary& operator=(const ToolLibrary&) = delete;

    // Opens the database file. Its tables are looked at first: an empty
    // database or one of ours (tables Tool and Shape, each with every field)
    // gets the tables it misses; any other file is refused and left exactly
    // as it was. A file the user may not write opens read-only: its tools
    // can be used, not changed. Returns false, leaving the library closed,
    // when the file cannot be opened, is not a usable database, or stays
    // locked by another program for BusyTimeoutMs.
    bool Open(const std::string& path);
    void Close();
    // Closed, with no path and no open error: the library before start-up.
    void Reset() {
        Close();
        path_.clear();
        openError_.clear();
    }
    bool IsOpen() const { return db_ != nullptr; }
    bool ReadOnly() const { return readOnly_; }
    const std::string& Path() const { return path_; }
    // The reason of the last failed Open, and whether it was that another
    // program holds the database.
    const std::string& OpenError() const { return openError_; }
    bool OpenBusy() const { return openBusy_; }

    // How long a use waits for another program's lock (tests shorten it).
    int BusyTimeoutMs = 3000;

    // Every tool, in the order in which they were added.
    std::vector<ToolRecord> List() const;
    std::optional<ToolRecord> FindById(std::int64_t id) const;
    // The first tool (in list order) with this number.
    std::optional<ToolRecord> FindByNumber(double toolnr) const;
    // The first tool with this number other than the row exceptId.
    std::optional<ToolRecord> FindOtherByNumber(double toolnr, std::int64_t exceptId) const;

    // Stores a new row; returns its key. Add, Update and Delete fail on a
    // read-only library.
    std::int64_t Add(const ToolRecord& rec);
    // Writes every field of the row rec.id.
    void Update(const ToolRecord& rec);
    void Delete(std::int64_t id);

private:
    sqlite3* Db() const;
    sqlite3* WritableDb() const;
    std::vector<ToolRecord> Query(const char* sql, const std::vector<double>& args) const;

    sqlite3* db_ = nullptr;
    std::string path_;
    std::string openError_;
    bool openBusy_ = false;
    bool readOnly_ = false;
};

// The program's tool library (opened at start-up).
extern ToolLibrary ToolLib;

// The database file in the user data folder.
std::string ToolDatabasePath(const AppPaths& paths);
// Opens lib at path at start-up; when it cannot be opened, shows one message
// and the program goes on with tool 0 only; a read-only library opens with a
// message of its own, and so does one that holds tools the lists cannot
// offer (UnusableToolsMessage). Returns whether it opened.
bool OpenToolLibrary(ToolLibrary& lib, const std::string& path, IMessageBox& box);

// "" when every tool of the library has a number 1 to 255 of its own, else
// the message that names the numbers of those that have not (a table from
// elsewhere) and the numbers more than one tool holds: such tools are never
// offered, so that no other number reaches an entry or the program and no
// tool is taken for another of its number. Fails when the library cannot be
// read.
std::string UnusableToolsMessage(const ToolLibrary& lib);

// The tool types that suit an operation type (empty: no library tool).
std::vector<int> SuitableToolTypes(int opType);

// The list text of a tool: its number, two blanks, its description.
std::string ToolItemText(const ToolRecord& rec);
// The tool number of a list text: the number its first three characters
// begin with ("0" is tool 0).
int ToolNumberOfItem(const std::string& itemText);

// The list items of the library tools that suit opType, in library order
// (the caller puts the item "0" for tool 0 before them); a tool whose number
// is not 1 to 255 is left out. None when the library is closed; fails when
// an open library cannot be read.
std::vector<std::string> ToolSelect(const ToolLibrary& lib, int opType);

// Whether tool toolnr suits opType: tool 0 always does; a library tool when
// a row with that number has a suitable type. Unknown when the library is
// closed or cannot be read.
ToolValidity ToolOpValid(const ToolLibrary& lib, int opType, int toolnr);

}  // namespace morv
