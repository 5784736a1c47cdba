// Typed tool boxes, constraint boxes and speeds-and-feeds numbers: nothing
// typed may crash, store an unusable value or give a non-finite speed. And
// the tool database as another program may leave it: rows of any kind of
// value in any field, or a file of any bytes, read without a crash, and a
// file that is refused is left as it was.
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/numtext.h"
#include "core/tracer.h"
#include "ops/constraint_settings.h"
#include "ops/speeds_feeds.h"
#include "ops/tool_input.h"
#include "ops/tool_library.h"
#include "platform/memory_settings_store.h"

using namespace morv;

namespace {

// Files in memory where there is such a folder: a database syncs every write.
std::string FuzzFolder() { return ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp"; }

// Rows of hostile values in table Tool, read back through the library.
void ReadHostileRows(const uint8_t* data, size_t size) {
    // The process id keeps fuzz processes that run side by side from sharing one file.
    static const std::string path = FuzzFolder() + "/morv_tool_fuzz_" + std::to_string(::getpid()) + ".db";
    ::unlink(path.c_str());
    ToolLibrary lib;
    lib.BusyTimeoutMs = 0;
    if (!lib.Open(path)) std::abort();  // a new file is always ours
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
    sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Tool (toolnr, Description, Diameter, ismetric, Type, Teeth, ToolMat, Toolcoat, "
                       "ToothLoadMin, ToothLoadMax, cutlen, PlungePct) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                       "?10, ?11, ?12)",
                       -1, &st, nullptr);
    size_t pos = 0;
    // Copies the next n bytes of input. The buffer is zeroed first and k is capped at what is
    // left, so pos never passes size: with 3 bytes left, an 8-byte take gets those 3 and five
    // zeros.
    auto take = [&](void* out, size_t n) {
        std::memset(out, 0, n);
        const size_t k = std::min(n, size - pos);
        std::memcpy(out, data + pos, k);
        pos += k;
    };
    // The size is tested only between rows. A row whose input runs out halfway is finished with
    // zero kinds, which bind NULL, so each insert still gets all twelve values.
    for (int row = 0; row < 4 && pos < size; ++row) {
        for (int col = 1; col <= 12; ++col) {
            uint8_t kind = 0;
            take(&kind, 1);
            switch (kind % 5) {
                case 0: sqlite3_bind_null(st, col); break;
                case 1: {
                    sqlite3_int64 v;
                    take(&v, sizeof v);
                    sqlite3_bind_int64(st, col, v);
                    break;
                }
                case 2: {
                    double v;
                    take(&v, sizeof v);
                    sqlite3_bind_double(st, col, v);
                    break;
                }
                default: {
                    char t[6];
                    take(t, sizeof t);
                    // The length is passed because t has no terminating zero, and SQLite must take
                    // its own copy because t is gone before sqlite3_step runs.
                    if (kind % 5 == 3) sqlite3_bind_text(st, col, t, sizeof t, SQLITE_TRANSIENT);
                    else sqlite3_bind_blob(st, col, t, sizeof t, SQLITE_TRANSIENT);
                }
            }
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // The commit must come before this: List reads through lib's own connection, which would not
    // see rows of an open transaction.
    for (const ToolRecord& r : lib.List()) {
        (void)ToolItemText(r);
        (void)lib.FindByNumber(r.toolnr);
        SpeedsFeedsInput sf;
        // The finite test comes first because clamp lets NaN through, and the clamp because
        // casting a double that int cannot hold is undefined. Teeth of 1e300 becomes 1000000.
        sf.tool = {r.Diameter, std::isfinite(r.Teeth) ? static_cast<int>(std::clamp(r.Teeth, -1e6, 1e6)) : 0, r.IsMetric(), r.ToolMat, r.Toolcoat,
                   r.ToothLoadMin, r.ToothLoadMax, r.PlungePct};
        sf.surfaceSpeed = 92;
        sf.maxRPM = 24000;
        sf.maxFeed = 1000;
        SpeedsFeedsResult res = CalcSpeedsFeeds(sf);
        if (res.calculated && (!std::isfinite(res.rpm) || !std::isfinite(res.feed) || !std::isfinite(res.plunge)))
            std::abort();
    }
    for (int op = 0; op < 15; ++op) {
        (void)ToolSelect(lib, op);
        (void)ToolOpValid(lib, op, 1);
    }
}

// A database file of any bytes: opened or refused, never changed when refused.
void OpenHostileFile(const uint8_t* data, size_t size) {
    // A journal left by an earlier input could be rolled back into the new file and change its
    // bytes, so it is removed before they are written.
    static const std::string path = FuzzFolder() + "/morv_tool_file_fuzz_" + std::to_string(::getpid()) + ".db";
    ::unlink((path + "-journal").c_str());
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // Open reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ToolLibrary lib;
    lib.BusyTimeoutMs = 0;
    // A file that opens may be altered, so its bytes are not compared. Damage may still show on
    // reading: List may then throw MorvError, but another exception ends the run as a failure.
    if (lib.Open(path)) {
        try {
            (void)lib.List();
        } catch (const MorvError&) {
        }
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(in), {}) != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> f;
    std::size_t start = 0;
    // Takes up to twelve lines as the typed fields. Missing lines become empty strings through the
    // resize below, and text after the twelfth line is not used here.
    while (f.size() < 12) {
        std::size_t nl = text.find('\n', start);
        f.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    f.resize(12);

    // Kept from one input to the next so the database is set up once. The record added below is
    // deleted again, so that no input's tool is left to affect the next.
    static ToolLibrary lib;
    if (!lib.IsOpen() && !lib.Open(":memory:")) std::abort();
    ToolInput in;
    in.number = f[0];
    in.description = f[1];
    in.diameter = f[2];
    in.cutLength = f[3];
    in.teeth = f[4];
    in.loadMin = f[5];
    in.loadMax = f[6];
    in.plunge = f[7];
    double type = Val(f[8], false);
    // The range test guards the cast, and NaN fails it and gives -1. Both -1 and 6 can reach the
    // check, one step outside the 0 to 5 that an accepted record must have.
    in.type = type >= -1 && type <= 6 ? static_cast<int>(type) : -1;
    ToolCheck c = CheckToolInput(in, lib, 0);
    if (c.message.empty()) {
        const ToolRecord& r = c.record;
        // Written as !(x > 0), a test also catches NaN, which x <= 0 would let pass.
        if (r.toolnr < 1 || r.toolnr > 255 || r.toolnr != std::floor(r.toolnr) || !(r.Diameter > 0) ||
            r.Teeth < 1 || !(r.ToothLoadMin > 0) || r.ToothLoadMin > r.ToothLoadMax || r.PlungePct < 0 ||
            r.PlungePct > 100 || r.Type < 0 || r.Type > 5)
            std::abort();
        auto id = lib.Add(r);
        auto back = lib.FindById(id);
        if (!back || back->Description != r.Description || back->Diameter != r.Diameter) std::abort();
        lib.Delete(id);

        SpeedsFeedsInput sf;
        sf.tool = {r.Diameter, static_cast<int>(r.Teeth), r.IsMetric(), 0, 0, r.ToothLoadMin, r.ToothLoadMax,
                   r.PlungePct};
        sf.surfaceSpeed = NumberOr(f[9], 92);
        sf.maxRPM = NumberOr(f[10], 24000);
        sf.maxFeed = NumberOr(f[11], 1000);
        // Fields do double duty here: the length of f[9] picks whether the user's feed counts, and
        // f[3], the cut length, is also that feed.
        sf.feedUser = f[9].size() % 2 == 1;
        sf.userFeed = NumberOr(f[3], 100);
        SpeedsFeedsResult res = CalcSpeedsFeeds(sf);
        if (res.calculated && (!std::isfinite(res.rpm) || !std::isfinite(res.feed) || !std::isfinite(res.plunge)))
            std::abort();
    }

    ReadHostileRows(data, size);
    OpenHostileFile(data, size);

    MemorySettingsStore s;
    ConstraintSettings cs(s);
    const ConstraintBox boxes[] = {ConstraintBox::SafeZ, ConstraintBox::TransitPlane, ConstraintBox::MaxFeed,
                                   ConstraintBox::MaxRPM, ConstraintBox::UPM};
    for (int i = 0; i < 5; ++i) {
        BoxChange b = cs.BoxChanged(boxes[i], f[i]);
        if (b.Stored() && !ParseNumber(b.text)) std::abort();
    }
    return 0;
}
