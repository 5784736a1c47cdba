/*
 * Finds a thread table file and turns its comma separated text into rows. FindThreadTable picks
 * the path, LoadThreadTable reads the file within a size limit, and ParseThreadTable hands its
 * non-blank lines to SplitFields. Trouble comes back as text in problems, next to the rows that
 * could be read, so a caller has to look at both.
 */
#include "editors/thread_table.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace morv {

namespace {

// The fields of one line; false when a quote is not closed.
bool SplitFields(std::string_view line, std::vector<std::string>& out) {
    out.clear();
    std::size_t i = 0;
    // One field per turn. The line "1/4, 20",UNC gives 1/4, 20 and UNC; a trailing comma adds an
    // empty last field, so a,b, has three.
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::string field;
        if (i < line.size() && line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            field = std::string(line.substr(i + 1, close - i - 1));
            i = close + 1;
            while (i < line.size() && line[i] != ',') ++i;  // text after the quote is not kept
        } else {
            // Without a further comma find returns npos, and the minimum makes the field end with
            // the line.
            const std::size_t comma = std::min(line.find(',', i), line.size());
            field = std::string(line.substr(i, comma - i));
            while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
            i = comma;
        }
        out.push_back(std::move(field));
        if (i >= line.size()) return true;
        ++i;  // the comma
    }
}

}  // namespace

ThreadTable ParseThreadTable(std::string_view text) {
    ThreadTable t;
    std::size_t pos = 0;
    int lineNr = 0;
    std::vector<std::string> f;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Counted before blank lines are skipped, so a reported number matches the line in the
        // file.
        ++lineNr;
        // The file is read in binary mode, so a Windows line still ends in a carriage return,
        // which SplitFields would leave in the sixth field.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (!SplitFields(line, f)) {
            t.problems.push_back("line " + std::to_string(lineNr) + ": a quote is not closed");
            continue;
        }
        if (f.size() != 6) {
            t.problems.push_back("line " + std::to_string(lineNr) + ": " + std::to_string(f.size()) +
                                 " fields, a row has 6");
            continue;
        }
        t.rows.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
    }
    return t;
}

ThreadTable LoadThreadTable(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return {{}, {"the thread table " + path + " cannot be read"}};
    if (size > kMaxThreadTableBytes)
        return {{}, {"the thread table " + path + " is larger than " + std::to_string(kMaxThreadTableBytes) + " bytes"}};
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    // An empty file sets the fail bit on s, not on in, and so gives no rows and no problem.
    if (!in) return {{}, {"the thread table " + path + " cannot be read"}};
    return ParseThreadTable(s.str());
}

const char* ThreadTableFile(int units) { return units == 1 ? "tmmetric.csv" : "tminch.csv"; }

std::string FindThreadTable(const std::string& programDir, const std::string& name, const std::string& fallbackDir) {
    namespace fs = std::filesystem;
    std::vector<fs::path> dirs{fs::path(programDir), fs::path(programDir) / ".." / "share" / "morv"};
    if (!fallbackDir.empty()) dirs.emplace_back(fallbackDir);
    // The first folder holding the file wins. A folder that cannot be examined counts as not
    // holding it, since the error code overload does not throw.
    for (const fs::path& d : dirs) {
        std::error_code ec;
        const fs::path p = d / name;
        if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
    }
    return "";
}

}  // namespace morv
