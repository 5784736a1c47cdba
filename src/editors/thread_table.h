#pragma once
// The thread tables "tminch.csv" and "tmmetric.csv": one thread a line, six
// fields separated by commas (designation, type or series, TPI or pitch,
// major diameter, external and internal minor diameter). Leading blanks of
// a field are skipped; a field in double quotes may hold commas.
#include <string>
#include <string_view>
#include <vector>

namespace morv {

struct ThreadRow {
    std::string thread, type, pitch, major, minorExt, minorInt;
};

struct ThreadTable {
    std::vector<ThreadRow> rows;
    // One text per line that is not a row ("line 7: 5 fields, a row has 6"),
    // or why the file could not be read at all. Bad lines are left out:
    // they never shift the rows after them.
    std::vector<std::string> problems;
};

// Files larger than this are not read.
constexpr std::size_t kMaxThreadTableBytes = 1 << 20;

ThreadTable ParseThreadTable(std::string_view text);
// Reads the file; a missing, unreadable or too large file gives no rows and
// one problem.
ThreadTable LoadThreadTable(const std::string& path);

// The file name of the thread units: 1 metric ("tmmetric.csv"), else inch.
const char* ThreadTableFile(int units);
// Where a table file is found: beside the program, or in the shared data
// folder of an installed program (<prefix>/share/morv beside <prefix>/bin),
// or in `fallbackDir` (the build's own copy). "" when none holds it.
std::string FindThreadTable(const std::string& programDir, const std::string& name,
                            const std::string& fallbackDir = "");

}  // namespace morv
