/*
 * Runs NC programs through the RS274/NGC interpreter as a child process and turns the calls it
 * prints into moves of the tool's centre. RunRs274 writes the program and a tool table into a
 * working folder, starts the interpreter, parses its output with ParseCall and lets CollectMoves
 * derive moves, units and tool changes. A run without errors is then compared with the project's
 * own controller model in ModelDiffers, and a difference is added to the run's errors. AsLinuxCnc,
 * which adapts a program for this interpreter, and Rs274Path, which turns a move into points, are
 * separate steps left to the caller.
 */
#include "support/rs274.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/tracer.h"
#include "gcode/measure_geometry.h"
#include "gcode/program_measure.h"

extern char** environ;

namespace morv::test {

namespace fs = std::filesystem;

namespace {

// Where scripts/rs274.sh unpacked the package; MORV_RS274_DIR overrides it.
fs::path Root() {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("MORV_RS274_DIR"); env && *env) return env;
    return MORV_RS274_DIR;
}
fs::path Binary() { return Root() / "usr/bin/rs274"; }

// A file that cannot be opened gives an empty string, so the caller sees no output rather than an
// error.
std::string ReadAll(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Takes blanks off both ends but line ends only off the back; a text of blanks alone becomes
// empty.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
    std::size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

// "   15 N..... STRAIGHT_FEED(1.0000, 2.0000, ...)" -> the call.
bool ParseCall(const std::string& line, Rs274Call& call) {
    std::size_t n = line.find("N..... ");
    if (n == std::string::npos) return false;
    // The marker "N..... " is 7 characters long.
    std::string rest = line.substr(n + 7);
    std::size_t open = rest.find('(');
    // The call must close the line, so the caller trims it first; a trailing line end would make
    // it fail here.
    if (open == std::string::npos || rest.empty() || rest.back() != ')') return false;
    call.name = rest.substr(0, open);
    call.args.clear();
    // Everything between the first "(" and the last ")", so brackets inside a comment's text
    // survive.
    std::string inner = rest.substr(open + 1, rest.size() - open - 2);
    // The text of a comment may hold commas and must not be split.
    if (call.name == "COMMENT" || call.name == "MESSAGE") {
        call.args.push_back(inner);
        return true;
    }
    std::stringstream s(inner);
    // A call with empty brackets gets no arguments at all, not one empty argument.
    for (std::string item; std::getline(s, item, ',');) call.args.push_back(Trim(item));
    return true;
}

// Goes through the calls in order and carries position, compensation side and tool along, so that
// each move records the state that held when it was made. Calls that do not move the tool change
// that state only.
void CollectMoves(Rs274Run& run) {
    Rs274Point at;
    char comp = 0;
    int tool = -1;
    int selected = -1;
    bool started = false;
    for (const Rs274Call& c : run.calls) {
        if (c.name == "ON_RESET") started = true;
        // Units set before ON_RESET belong to the interpreter's start and are left out. RunRs274
        // relies on this count to recognise a program that switches its unit.
        if (c.name == "USE_LENGTH_UNITS" && started && !c.args.empty()) run.units.push_back(c.args[0]);
        // CHANGE_TOOL names the tool table's row; SELECT_TOOL the tool.
        if (c.name == "SELECT_TOOL") selected = static_cast<int>(c.Arg(0));
        if (c.name == "CHANGE_TOOL") {
            // SELECT_TOOL has to come first; without it the tool stays -1.
            tool = selected;
            run.toolChanges.push_back(tool);
        }
        if (c.name == "COMMENT" && !c.args.empty()) {
            const std::string& t = c.args[0];
            // The side is read from the wording of the interpreter's comments, so these phrases
            // must match its output exactly.
            if (t.find("compensation on left") != std::string::npos) comp = 'L';
            if (t.find("compensation on right") != std::string::npos) comp = 'R';
            if (t.find("compensation off") != std::string::npos) comp = 0;
        }
        Rs274Move m;
        m.from = at;
        m.comp = comp;
        m.tool = tool;
        if (c.name == "STRAIGHT_TRAVERSE" || c.name == "STRAIGHT_FEED") {
            m.kind = c.name == "STRAIGHT_FEED" ? Rs274Move::Kind::Feed : Rs274Move::Kind::Traverse;
            m.to = {c.Arg(0), c.Arg(1), c.Arg(2), c.Arg(3)};
        } else if (c.name == "ARC_FEED") {
            m.kind = Rs274Move::Kind::Arc;
            // ARC_FEED gives the end in X and Y, the centre in X and Y, the rotation, and only
            // then the end in Z and A, so the height is at index 5 and not at 2 as in the straight
            // moves.
            m.to = {c.Arg(0), c.Arg(1), c.Arg(5), c.Arg(6)};
            m.centre = {c.Arg(2), c.Arg(3), 0};
            m.rotation = static_cast<int>(c.Arg(4));
        } else {
            continue;
        }
        run.moves.push_back(m);
        at = m.to;
    }
}

// Where the measure's model of the controller and the interpreter part:
// every point of the one's moves lies within `tol` of the other's (in the
// plane, at a height the move passes), both ways; "" when they agree. The
// machine's first position is the interpreter's own, so only where the
// first move ends counts.
std::string ModelDiffers(const std::string& program, const Rs274Run& run, double tableRadius) {
    std::vector<CentreMove> model;
    try {
        model = ToolCentrePath(program, false, tableRadius);
    } catch (const MorvError& err) {
        // A program the model refuses counts as a difference, since the interpreter has accepted
        // it.
        return "the measure's controller model refuses the program: " + err.Description();
    }
    constexpr double tol = 0.002;
    using measure::Piece;
    // The moves of one party; the three lists share their index, and z0 to z1 is the range of
    // heights a piece passes.
    struct Side {
        std::vector<Piece> pieces;
        std::vector<double> z0, z1;
    };
    Side ours, theirs;
    for (const CentreMove& m : model) {
        ours.pieces.push_back(m.path);
        ours.z0.push_back(std::min(m.z0, m.z1));
        ours.z1.push_back(m.z0 == kZUnknown || m.z1 == kZUnknown ? 1e300 : std::max(m.z0, m.z1));
        // A height unknown at either end opens the range to both sides, so that a point of the
        // other party matches at any height.
        if (m.z0 == kZUnknown || m.z1 == kZUnknown) ours.z0.back() = -1e300;
    }
    for (std::size_t i = 0; i < run.moves.size(); ++i) {
        const Rs274Move& m = run.moves[i];
        // The first piece thus shrinks to the point where the move ends.
        const Rs274Point from = i == 0 ? m.to : m.from;
        Piece p = measure::Segment({from.x, from.y}, {m.to.x, m.to.y});
        // Positive rotation means counter-clockwise. An arc whose ends lie within 1e-9 of each
        // other is flagged as a full circle, which its end points alone cannot tell from no
        // movement.
        if (m.kind == Rs274Move::Kind::Arc) {
            p = measure::Arc({m.centre.x, m.centre.y}, {from.x, from.y}, {m.to.x, m.to.y}, m.rotation > 0,
                             std::hypot(from.x - m.to.x, from.y - m.to.y) < 1e-9);
        }
        theirs.pieces.push_back(p);
        theirs.z0.push_back(std::min(from.z, m.to.z));
        theirs.z1.push_back(std::max(from.z, m.to.z));
    }
    // Points along each move of `a`, each near a move of `b` that passes its height.
    const auto covered = [&](const Side& a, const Side& b, const char* what) -> std::string {
        const measure::PieceGrid grid(b.pieces);
        for (std::size_t i = 0; i < a.pieces.size(); ++i) {
            const Piece& p = a.pieces[i];
            const double len = p.arc ? std::fabs(p.sweep) * p.r : std::hypot(p.b.x - p.a.x, p.b.y - p.a.y);
            // One point every 0.05 or closer, but at most 2000 steps: a move of length 10 gets 200
            // steps, and beyond a length of 100 the steps grow wider. A move without length in the
            // plane still gets one step, so its place is checked.
            const int n = std::min(2000, std::max(1, static_cast<int>(std::ceil(len / 0.05))));
            for (int k = 0; k <= n; ++k) {
                const double t = static_cast<double>(k) / n;
                const measure::Vec q = measure::PointAt(p, t);
                // NAN marks an unknown height, which lets the height test below pass for every
                // candidate.
                const double z = a.z0[i] <= -1e299 ? NAN : a.z0[i] + t * (a.z1[i] - a.z0[i]);
                bool near = false;
                grid.Near({q.x, q.y, q.x, q.y}, tol, [&](std::size_t j) {
                    // The search cannot be stopped from in here, so further candidates are just
                    // skipped after the first match.
                    if (near) return;
                    const bool height = std::isnan(z) || (z >= b.z0[j] - tol && z <= b.z1[j] + tol);
                    if (height && measure::PointToPiece(q, b.pieces[j]).d <= tol) near = true;
                });
                if (!near) {
                    std::ostringstream s;
                    s << what << " X" << q.x << " Y" << q.y << " (move " << i << ")";
                    return s.str();
                }
            }
        }
        return "";
    };
    // One direction alone would miss moves that only the other party makes. The second check runs
    // only if the first finds nothing, so the text names a single place.
    std::string differs = covered(theirs, ours, "the interpreter's tool centre passes, the model's does not, at");
    if (differs.empty()) differs = covered(ours, theirs, "the model's tool centre passes, the interpreter's does not, at");
    return differs;
}

}  // namespace

// An argument that is missing or not a number counts as 0.
double Rs274Call::Arg(std::size_t i) const { return i < args.size() ? std::strtod(args[i].c_str(), nullptr) : 0; }

// Gives points along a move, both ends included, at most `step` apart in the plane; `step` must be
// above 0. A move in Z or A alone has no length in the plane and gives just its two ends.
std::vector<Rs274Point> Rs274Path(const Rs274Move& m, double step) {
    constexpr double kTwoPi = 6.283185307179586;
    std::vector<Rs274Point> pts;
    if (m.kind != Rs274Move::Kind::Arc) {
        const double len = std::hypot(m.to.x - m.from.x, m.to.y - m.from.y);
        const int n = std::max(1, static_cast<int>(std::ceil(len / step)));
        for (int i = 0; i <= n; ++i) {
            const double f = static_cast<double>(i) / n;
            pts.push_back({m.from.x + f * (m.to.x - m.from.x), m.from.y + f * (m.to.y - m.from.y),
                           m.from.z + f * (m.to.z - m.from.z), m.from.a + f * (m.to.a - m.from.a)});
        }
        return pts;
    }
    const double a0 = std::atan2(m.from.y - m.centre.y, m.from.x - m.centre.x);
    const double a1 = std::atan2(m.to.y - m.centre.y, m.to.x - m.centre.x);
    const double radius = std::hypot(m.from.x - m.centre.x, m.from.y - m.centre.y);
    double sweep = a1 - a0;  // counter-clockwise positive
    // The angles fix the sweep only up to whole turns, so it is shifted until its sign fits the
    // rotation. Clockwise from 0 to 90 degrees, 90 becomes -270, and equal angles become a full
    // turn of -360. Each count beyond the first adds a turn: rotation -2 makes -270 into -630.
    if (m.rotation < 0) {
        while (sweep >= 0) sweep -= kTwoPi;
        sweep -= kTwoPi * (-m.rotation - 1);
    } else {
        while (sweep <= 0) sweep += kTwoPi;
        sweep += kTwoPi * (m.rotation - 1);
    }
    const int n = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) * radius / step)));
    for (int i = 0; i <= n; ++i) {
        const double f = static_cast<double>(i) / n;
        const double a = a0 + f * sweep;
        pts.push_back({m.centre.x + radius * std::cos(a), m.centre.y + radius * std::sin(a),
                       m.from.z + f * (m.to.z - m.from.z), m.from.a + f * (m.to.a - m.from.a)});
    }
    // Sine and cosine leave rounding errors and the radius is that of the start, so the exact end
    // is put in.
    pts.back() = m.to;
    return pts;
}

// Rewrites a program for LinuxCNC. Blocks that begin with G50 are dropped, and a block of just G41
// or G42 with a P word becomes G41.1 or G42.1 with a D word, held back until just before the next
// block that moves in X or Y. The other lines keep their text and comments and end in CR LF.
std::string AsLinuxCnc(const std::string& program) {
    std::string out, pending;
    std::stringstream lines(program);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The words of the block, its comments left out.
        std::string words;
        int depth = 0;
        // The order of the three tests keeps both brackets out of the words: depth rises before
        // "(" is looked at and falls only after ")" has been.
        for (char c : line) {
            if (c == '(') ++depth;
            if (depth == 0) words += c;
            if (c == ')' && depth > 0) --depth;
        }
        std::stringstream tokens(words);
        std::vector<std::string> w;
        for (std::string t; tokens >> t;) w.push_back(t);
        if (!w.empty() && w[0] == "G50") continue;
        if (w.size() == 2 && (w[0] == "G41" || w[0] == "G42") && w[1].size() > 1 && w[1][0] == 'P') {
            char d[64];
            // P holds the radius and D takes the diameter, so "G41 P0.25" becomes "G41.1 D0.5000".
            std::snprintf(d, sizeof d, "%s.1 D%.4f", w[0].c_str(), 2 * std::strtod(w[1].c_str() + 1, nullptr));
            // Another such block before the next move in X or Y replaces this one.
            pending = d;
            continue;
        }
        // The words must be set apart by blanks: "G1 X2" counts as a move, while "G1X2" is one
        // word that begins with G.
        const bool movesXY = std::any_of(w.begin(), w.end(), [](const std::string& t) {
            return t.size() > 1 && (t[0] == 'X' || t[0] == 'Y');
        });
        if (movesXY && !pending.empty()) {
            out += pending + "\r\n";
            pending.clear();
        }
        out += line + "\r\n";
    }
    return out;
}

// An empty answer means the interpreter can be run; otherwise the text gives the reason, fit for a
// skipped test's message.
std::string Rs274Unavailable() {
    if (access(Binary().c_str(), X_OK) == 0) return "";
    return "the RS274/NGC interpreter is not at " + Binary().string() +
           ": scripts/rs274.sh fetches Debian's linuxcnc-uspace (it could not be had on this machine)";
}

Rs274Run RunRs274(const std::string& program, const std::vector<Rs274Tool>& tools) {
    Rs274Run run;
    // mkdtemp writes the folder's final name into this array, so it cannot be a string literal.
    char tmpl[] = "/tmp/morv-rs274-XXXXXX";
    if (!mkdtemp(tmpl)) {
        run.errors = "cannot make a working folder";
        return run;
    }
    const fs::path work = tmpl;
    std::ofstream(work / "prog.ngc", std::ios::binary) << program;
    {
        // The enclosing block closes the table, so that it is complete on disk before the
        // interpreter starts.
        std::ofstream table(work / "tool.tbl");
        for (const Rs274Tool& t : tools) {
            char line[96];
            // The table is written in inches: a metric tool of 12.7 becomes 0.5.
            const double inches = t.metric ? t.diameter / 25.4 : t.diameter;
            std::snprintf(line, sizeof line, "T%d P%d D%.8f Z0\n", t.number, t.number, inches);
            table << line;
        }
    }
    const std::string bin = Binary().string();
    const std::string table = (work / "tool.tbl").string();
    const std::string prog = (work / "prog.ngc").string();
    const std::string out = (work / "out.txt").string();
    const std::string err = (work / "err.txt").string();
    std::vector<std::string> args = {bin, "-t", table, "-g", prog};
    // These pointers lead into the strings of args, which must stay unchanged until the process
    // has been started; the list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Its own libraries beside it; HOME for the tool table's memory map.
    std::vector<std::string> env = {"LD_LIBRARY_PATH=" + (Root() / "usr/lib").string(), "HOME=" + work.string(),
                                    "LC_ALL=C", "PATH=/usr/bin:/bin"};
    // The child gets these variables and nothing of the test's own environment. LC_ALL=C keeps the
    // decimal point a point.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // With no input to wait for and both outputs going into files, the child cannot block on a
    // full pipe while nobody reads.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawn returns its error directly. No child exists in this case, so only the folder
    // needs clearing away.
    if (rc != 0) {
        run.errors = "cannot start " + bin;
        fs::remove_all(work);
        return run;
    }
    // A program never needs more than a few seconds; a hang is a failure.
    int wstatus = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // With WNOHANG, waitpid returns 0 as long as the child is still running.
    while (waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Collects the killed child, so that no zombie stays behind. It did not exit by
            // itself, so the status below becomes -1.
            waitpid(pid, &wstatus, 0);
            run.errors = "the interpreter did not finish within 60 s\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    std::stringstream lines(ReadAll(out));
    for (std::string line; std::getline(lines, line);) {
        Rs274Call call;
        // Lines that are not calls are passed over.
        if (ParseCall(Trim(line), call)) run.calls.push_back(call);
    }
    std::stringstream errs(ReadAll(err));
    for (std::string line; std::getline(errs, line);) {
        line = Trim(line);
        // "executing" is an ordinary message of the interpreter; whatever else it writes to its
        // error output counts as an error.
        if (!line.empty() && line != "executing") run.errors += line + "\n";
    }
    // Both output files have been read by now, so the folder can go.
    fs::remove_all(work);
    CollectMoves(run);
    // Every program the interpreter runs goes through the measure's model
    // of the controller too: the two place the tool's centre alike.
    // (A program that switches its unit midway is left out: the moves here
    // keep each call's own unit.)
    if (run.status == 0 && run.errors.empty() && run.units.size() <= 1) {
        // The model gets the radius of the first tool, in the unit the tool was given in and not
        // in the table's inches.
        const double tableRadius = tools.empty() ? 0 : tools.front().diameter / 2;
        run.modelDiffers = ModelDiffers(program, run, tableRadius);
        // Also put among the errors, so a test that looks only at those fails on a difference too.
        if (!run.modelDiffers.empty()) run.errors += "measure model: " + run.modelDiffers + "\n";
    }
    return run;
}

}  // namespace morv::test
