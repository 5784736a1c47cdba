#include "dxf/dxf_convert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/globals.h"
#include "core/math_functions.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "dxf/dxf_import.h"
#include "dxf/extrusion.h"
#include "dxf/normalize.h"

namespace morv {

int32_t DXFEntityMask = 0;

namespace {

bool Has(int32_t bits) { return (DXFEntityMask & bits) != 0; }

bool SameXY(const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y; }

constexpr uint64_t kMany = std::numeric_limits<uint64_t>::max();

uint64_t SatAdd(uint64_t a, uint64_t b) { return a > kMany - b ? kMany : a + b; }
uint64_t SatMul(uint64_t a, uint64_t b) { return b != 0 && a > kMany / b ? kMany : a * b; }

// The block names inserts find: the first placeable block of each name;
// and the names of the blocks they do not place.
std::unordered_map<std::string, int32_t> BlockNames;
std::unordered_set<std::string> UnplacedBlockNames;

enum : uint8_t { kUncounted, kCounting, kCounted };

// Whether a copy of a block's element is placed: its kind must be admitted
// once more (circles' centre points, for one, need a box of points).
bool Admitted(const ChainElement& e) {
    const bool closedEnds = SameXY(e.p1, e.p2);
    return e.isline ? (closedEnds ? Has(dxfmask::Points | dxfmask::CircleAsCentre) : Has(dxfmask::Lines))
                    : (closedEnds ? Has(dxfmask::Circles) : Has(dxfmask::Arcs));
}

bool Within(double v) { return std::fabs(v) <= kMaxDrawingCoordinate; }

// How far a polyline's arc may stray from its chord to be taken as that
// chord, in drawing units.
constexpr double kFlatArc = 1e-4;

// One insert's placement of a block's points: scaled about the base point,
// turned, moved onto the (copy's) insertion point, then out of the
// insert's plane.
struct Placement {
    DxfPoint base;
    double sx = 1, sy = 1, cs = 1, sn = 0;
    DxfPoint at;
    OcsMatrix m;
    bool mirrored = false;  // arcs run the other way round

    Point3 Place(const Point3& q) const {
        const double x1 = sx * (q.x - base.x), y1 = sy * (q.y - base.y);
        const double x2 = cs * x1 - sn * y1 + at.x, y2 = sn * x1 + cs * y1 + at.y;
        return Point3{x2 * m.ax.x + y2 * m.ay.x, x2 * m.ax.y + y2 * m.ay.y, q.z};
    }
};

// The copies of an array insert (columns by rows, at least one each).
uint64_t Copies(const DxfInsert& ins) {
    return static_cast<uint64_t>(std::max(1, ins.columns)) * static_cast<uint64_t>(std::max(1, ins.rows));
}

class Converter {
public:
    // out null: counting only (see CountOwn).
    Converter(const DxfFile& file, const std::vector<DxfEntity>& list, DxfConvertRun& run, IElementSink* out,
              std::vector<Placement>& placements)
        : file_(file), list_(list), run_(run), out_(out), placements_(placements) {}

    void Convert(std::size_t index) {
        index_ = index;
        e_ = &list_[index];
        switch (e_->type) {
        case DxfType::Line:
            if (Has(dxfmask::Lines)) Emit(Line(Pt(e_->p1), Pt(e_->p2)));
            break;
        case DxfType::Point:
            if (Has(dxfmask::Points)) Emit(Line(Pt(e_->p1), Pt(e_->p1)));
            break;
        case DxfType::Arc: ArcEntity(); break;
        case DxfType::Circle: CircleEntity(); break;
        case DxfType::LwPolyline:
        case DxfType::Polyline: Polyline(); break;
        case DxfType::Insert: Insert(); break;
        case DxfType::Vertex: break;
        }
    }

    // How many elements the entity (not an INSERT) makes in a block: those
    // its copies place.
    uint64_t CountOwn(std::size_t index) {
        counted_ = 0;
        Convert(index);
        return counted_;
    }

    // How many elements a copy of the block makes, every insert in it
    // expanded (saturating); an insert that would insert the block inside
    // itself, or go past the nesting limit, counts nothing and is marked cut.
    uint64_t BlockElements(std::size_t b, int depth) {
        BlockCache& c = BlockCacheList[b];
        if (c.state == kCounted) return c.elements;
        c.state = kCounting;
        uint64_t visits = 0;
        const std::vector<DxfEntity>& entities = file_.blocks[c.block].entities;
        std::vector<Placement> none;
        DxfConvertRun quiet;  // no warnings: the expansion gives them
        Converter own(file_, entities, quiet, nullptr, none);
        own.placements_.emplace_back();  // counted as copies are
        uint64_t n = 0;
        for (std::size_t i = 0; i < entities.size(); ++i) {
            const DxfEntity& e = entities[i];
            visits = SatAdd(visits, 1);
            if (e.type != DxfType::Insert) {
                n = SatAdd(n, own.CountOwn(i));
                continue;
            }
            const int32_t child = own.PlaceableBlock(e);
            if (child < 0) continue;
            BlockCache& cc = BlockCacheList[static_cast<std::size_t>(child)];
            if (cc.state == kCounting || depth + 1 >= kMaxBlockNesting) {
                // Told once, here: the expansion passes it over.
                const bool deep = cc.state != kCounting;
                c.cut.push_back(BlockCut{static_cast<uint32_t>(i), deep});
                if (run_.report) run_.report->Add(deep ? DeepText(cc.name) : SelfText(cc.name), e.line);
                continue;
            }
            const uint64_t copies = Copies(file_.InsertOf(e));
            n = SatAdd(n, SatMul(BlockElements(static_cast<std::size_t>(child), depth + 1), copies));
            visits = SatAdd(visits, SatMul(cc.visits, copies));
        }
        c.elements = n;
        c.visits = visits;
        c.state = kCounted;
        return n;
    }

private:
    static Point3 Pt(const DxfPoint& p) { return Point3{p.x, p.y, 0}; }

    void Warn(const std::string& text) {
        if (run_.report) run_.report->Add(text, e_->line);
    }

    static ChainElement Line(const Point3& a, const Point3& b) { return StraightElement(a, b, true); }

    static ChainElement Arc(const Point3& a, const Point3& b, const Point3& c, double sweep) {
        ChainElement e = Line(a, b);
        e.isline = false;
        e.center = Point3{c.x, c.y, 0};
        e.sweep = sweep;
        return e;
    }

    // Hands e over, placed by every insert it lies in, innermost first.
    // Inside a block its kind must be admitted once more, unless `ownRule`:
    // the elements of a polyline follow the polyline's rule alone, there as
    // outside blocks.
    void Emit(ChainElement e, bool ownRule = false) {
        if (!placements_.empty() && !ownRule && !Admitted(e)) return;
        if (!out_) {
            ++counted_;
            return;
        }
        for (auto p = placements_.rbegin(); p != placements_.rend(); ++p) {
            // A mirroring placement turns arcs the other way: running them
            // from end to start keeps their sweep.
            const Point3 a = p->Place(p->mirrored ? e.p2 : e.p1);
            const Point3 b = p->Place(p->mirrored ? e.p1 : e.p2);
            e.center = p->Place(e.center);
            e.p1 = a;
            e.p2 = b;
        }
        if (!Within(e.p1.x) || !Within(e.p1.y) || !Within(e.p2.x) || !Within(e.p2.y) ||
            (!e.isline && (!Within(e.center.x) || !Within(e.center.y) || !std::isfinite(e.sweep)))) {
            Warn(std::string(DxfTypeName(e_->type)) + " reaching beyond the largest coordinate, 1E+12, left out");
            return;
        }
        out_->Add(e);
        ++run_.produced;
    }

    // Arcs and circles drawn in their own plane: only a plane facing the
    // world Z axis (either way) keeps them circles.
    bool Mirrored() {
        const Point3 n = file_.Extrusion(*e_);
        if (!OcsOnZAxis(n))
            Warn(std::string(DxfTypeName(e_->type)) + " drawn in a tilted plane imported as drawn in that plane");
        return OcsOnZAxis(n) && n.z < 0;
    }

    void ArcEntity() {
        const bool mirrored = Mirrored();
        const Point3 c{mirrored ? -e_->p1.x : e_->p1.x, e_->p1.y, 0};
        // Equal angles draw nothing, or a whole circle to some programs:
        // either way the arc is not guessed at.
        if (Has(dxfmask::Arcs) && e_->angle1 == e_->angle2)
            Warn("ARC whose start and end angles are equal (no arc, or a whole circle?) left out");
        if (Has(dxfmask::Arcs) && e_->angle1 != e_->angle2) {
            // Counter-clockwise from the start angle to the end angle, the
            // difference taken into (0, 360].
            double d = std::fmod(e_->angle2 - e_->angle1, 360.0);
            if (d <= 0) d += 360.0;
            const double r = e_->radius;
            Point3 s{r * std::cos(DtR(e_->angle1)) + e_->p1.x, r * std::sin(DtR(e_->angle1)) + e_->p1.y, 0};
            Point3 t{r * std::cos(DtR(e_->angle2)) + e_->p1.x, r * std::sin(DtR(e_->angle2)) + e_->p1.y, 0};
            if (mirrored) {
                // Mirrored about the Y axis: still counter-clockwise, from the
                // mirrored end to the mirrored start.
                Emit(Arc(Point3{-t.x, t.y, 0}, Point3{-s.x, s.y, 0}, c, -d));
            } else {
                Emit(Arc(s, t, c, -d));
            }
        }
        if (Has(dxfmask::ArcWithCentre)) Emit(Line(c, c));
    }

    void CircleEntity() {
        if (!Has(dxfmask::Circles)) return;
        const bool mirrored = Mirrored();
        const Point3 c{mirrored ? -e_->p1.x : e_->p1.x, e_->p1.y, 0};
        if (Has(dxfmask::CircleAsCentre)) {
            Emit(Line(c, c));
            return;
        }
        const Point3 top{e_->radius * std::cos(DtR(90)) + c.x, e_->radius * std::sin(DtR(90)) + c.y, 0};
        Emit(Arc(top, top, c, 360));
        if (Has(dxfmask::CircleWithCentre)) Emit(Line(c, c));
    }

    // One polyline segment from a to b (world points); bulge is that of a,
    // already turned for a mirrored plane. A segment of length zero adds
    // nothing; a straight one needs Lines, an arc Lines or Arcs (the
    // polyline itself needs one of them).
    void Segment(const Point3& a, double bulge, const Point3& b) {
        if (SameXY(a, b)) return;
        if (bulge == 0) {
            if (Has(dxfmask::Lines)) Emit(Line(a, b), true);
            return;
        }
        const double dx = b.x - a.x, dy = b.y - a.y;
        if (std::fabs(bulge) == 1) {
            // A half circle: the centre is the chord's midpoint.
            Emit(Arc(a, b, Point3{a.x + dx / 2, a.y + dy / 2, 0}, bulge > 0 ? -180.0 : 180.0), true);
            return;
        }
        // The centre lies on the chord's left normal (seen from a to b) at
        // (1 - b^2) / (4 b) chord lengths from its midpoint: beyond the
        // largest coordinate for a bulge near 0 (a flat arc) and for a huge
        // one (nearly a whole turn of a huge circle).
        const double k = (1 / bulge - bulge) / 4;
        const Point3 c{a.x + dx / 2 - k * dy, a.y + dy / 2 + k * dx, 0};
        // The arc strays from its chord by bulge * chord / 2 at the most:
        // where that is below a ten-thousandth (what a coordinate as large
        // as the largest still holds), the chord is the arc.
        if ((!Within(c.x) || !Within(c.y)) && std::fabs(bulge) < 1 &&
            std::fabs(bulge) * std::hypot(dx, dy) / 2 <= kFlatArc) {
            Emit(Line(a, b), true);
            return;
        }
        // An arc whose centre lies beyond the largest coordinate is left
        // out, with the warning.
        Emit(Arc(a, b, c, -RtD(4 * std::atan(bulge))), true);
    }

    void Polyline() {
        if (!Has(dxfmask::Lines | dxfmask::Arcs)) return;
        const Point3 n = file_.Extrusion(*e_);
        const OcsMatrix m = SetOCS(n);
        const bool mirrored = OcsMirrors(n);
        const std::span<const DxfVertex> v = file_.VerticesOf(*e_);
        if (v.size() < 2) return;
        // Straight segments project exactly; an arc seen from off its plane
        // is an ellipse.
        const bool closed = (e_->flags & 1) != 0;
        const std::size_t segments = closed ? v.size() : v.size() - 1;
        if (!OcsOnZAxis(n) && std::any_of(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(segments),
                                          [](const DxfVertex& d) { return d.bulge != 0; }))
            Warn(std::string(DxfTypeName(e_->type)) +
                 " drawn in a tilted plane: its arcs imported as circular arcs between its projected vertices");
        // Each vertex in the world, from one to the next: nothing is held
        // per vertex, however long the polyline.
        auto world = [&](const DxfVertex& d) {
            return Point3{d.x * m.ax.x + d.y * m.ay.x + e_->elevation * m.n.x,
                          d.x * m.ax.y + d.y * m.ay.y + e_->elevation * m.n.y, 0};
        };
        auto bulge = [mirrored](const DxfVertex& d) { return mirrored ? -d.bulge : d.bulge; };
        const Point3 first = world(v[0]);
        Point3 a = first;
        for (std::size_t k = 0; k + 1 < v.size(); ++k) {
            const Point3 b = world(v[k + 1]);
            Segment(a, bulge(v[k]), b);
            a = b;
        }
        if (closed) Segment(a, bulge(v.back()), first);
    }

    // The index in the block cache of the block the INSERT e places, with
    // the warning why there is none (when the run has a report).
    int32_t PlaceableBlock(const DxfEntity& e) {
        e_ = &e;
        const DxfInsert& ins = file_.InsertOf(e);
        const int32_t b = FindCblock(ins.block);
        if (b < 0) {
            Warn(UnplacedBlockNames.count(ins.block)
                     ? "INSERT of block \"" + ins.block + "\", an anonymous block or external reference, left out"
                     : "INSERT of block \"" + ins.block + "\", which the drawing does not define, left out");
            return -1;
        }
        const double sx = ins.scaleX, sy = ins.scaleY;
        if (sx == 0 || sy == 0 || std::fabs(std::fabs(sx) - std::fabs(sy)) > 1e-9 * std::fabs(sx)) {
            Warn("INSERT with a scale of 0 or with unequal X and Y scales left out");
            return -1;
        }
        return b;
    }

    // Whether the insert at index_ of `block` is cut.
    bool Cut(std::size_t block) const {
        const std::vector<BlockCut>& cut = BlockCacheList[block].cut;
        return std::any_of(cut.begin(), cut.end(), [this](const BlockCut& c) { return c.entity == index_; });
    }

    static std::string DeepText(const std::string& block) {
        return "INSERT of block \"" + block + "\" nested more than " + std::to_string(kMaxBlockNesting) +
               " blocks deep left out";
    }
    static std::string SelfText(const std::string& block) {
        return "INSERT of block \"" + block + "\" inside the block itself left out";
    }

    void Insert() {
        if (!out_) return;  // counted through the block cache
        const int32_t b = PlaceableBlock(*e_);
        if (b < 0) return;
        const auto block = static_cast<std::size_t>(b);
        const DxfInsert& ins = file_.InsertOf(*e_);
        if (!placements_.empty() && Cut(block_)) return;  // told when it was counted
        if (static_cast<int>(placements_.size()) >= kMaxBlockNesting) {
            Warn(DeepText(ins.block));
            return;
        }
        const uint64_t each = Converter(file_, list_, run_, out_, placements_).BlockElements(block, 0);
        const uint64_t total = SatMul(each, Copies(ins));
        if (total == 0) return;
        auto count = [](uint64_t n) { return n == kMany ? std::string("countless") : GroupedDigits(n); };
        if (total > run_.cap || run_.produced + total > run_.cap) {
            Warn("INSERT of block \"" + ins.block + "\" left out: its " + count(total) + " elements would pass the " +
                 GroupedDigits(run_.cap) + " one import makes");
            return;
        }
        // Entities that make nothing still take their time: their copies
        // are counted against the same limit.
        const uint64_t visits = SatMul(BlockCacheList[block].visits, Copies(ins));
        if (placements_.empty() && (visits > run_.cap || run_.visited + visits > run_.cap)) {
            Warn("INSERT of block \"" + ins.block + "\" left out: placing it would go through " + count(visits) +
                 " entities, more than the " + GroupedDigits(run_.cap) + " one import goes through");
            return;
        }
        if (placements_.empty()) run_.visited += visits;
        const Point3 n = file_.Extrusion(*e_);
        if (!OcsOnZAxis(n)) Warn("INSERT drawn in a tilted plane imported as drawn in that plane");
        const BlockCache& cache = BlockCacheList[block];
        Placement p;
        p.base = cache.base;
        p.sx = ins.scaleX;
        p.sy = ins.scaleY;
        p.cs = std::cos(DtR(ins.rotation));
        p.sn = std::sin(DtR(ins.rotation));
        p.m = SetOCS(n);
        p.mirrored = ((p.sx < 0) != (p.sy < 0)) != OcsMirrors(n);
        const std::vector<DxfEntity>& entities = file_.blocks[cache.block].entities;
        for (int32_t col = 0; col < std::max(1, ins.columns); ++col) {
            for (int32_t row = 0; row < std::max(1, ins.rows); ++row) {
                // A copy of an array lies its column and row spacings on,
                // along the insert's turned axes.
                const double ox = col * ins.columnSpacing, oy = row * ins.rowSpacing;
                p.at = DxfPoint{e_->p1.x + p.cs * ox - p.sn * oy, e_->p1.y + p.sn * ox + p.cs * oy};
                placements_.push_back(p);
                Converter inner(file_, entities, run_, out_, placements_);
                inner.block_ = block;
                for (std::size_t i = 0; i < entities.size(); ++i)
                    if (entities[i].visible) inner.Convert(i);
                placements_.pop_back();
            }
        }
    }

    const DxfFile& file_;
    const std::vector<DxfEntity>& list_;
    DxfConvertRun& run_;
    IElementSink* out_;
    std::vector<Placement>& placements_;
    std::size_t block_ = 0;  // the block list_ belongs to, when inside one
    std::size_t index_ = 0;
    const DxfEntity* e_ = nullptr;
    uint64_t counted_ = 0;
};

// Appends to WorkChain.
class WorkChainSink : public IElementSink {
public:
    void Add(const ChainElement& e) override { WorkChain.push_back(e); }
};

}  // namespace

std::vector<BlockCache> BlockCacheList;

int32_t FindCblock(const std::string& name) {
    MORV_TRACE("FindCblock");
    const auto it = BlockNames.find(name);
    return it == BlockNames.end() ? -1 : it->second;
}

void PrepareBlocks(const DxfFile& file) {
    ResetBlockCache();
    for (std::size_t i = 0; i < file.blocks.size(); ++i) {
        const DxfBlock& b = file.blocks[i];
        // Not anonymous, not an external reference (a block with attributes
        // is placed).
        if ((b.flags & ~2) != 0) {
            UnplacedBlockNames.insert(b.name);
            continue;
        }
        BlockNames.try_emplace(b.name, static_cast<int32_t>(BlockCacheList.size()));
        BlockCacheList.push_back(BlockCache{b.name, b.base, i, 0, 0, kUncounted, {}});
    }
}

void ResetBlockCache() {
    BlockCacheList.clear();
    BlockNames.clear();
    UnplacedBlockNames.clear();
}

void ConvertEntity(const DxfFile& file, const std::vector<DxfEntity>& entities, std::size_t index, DxfConvertRun& run,
                   IElementSink& out) {
    MORV_TRACE("DXFtoChain");
    if (index >= entities.size() || !entities[index].visible) return;
    std::vector<Placement> placements;
    try {
        Converter(file, entities, run, &out, placements).Convert(index);
    } catch (const MorvError& e) {
        if (run.report)
            run.report->Add(std::string(DxfTypeName(entities[index].type)) + " that could not be converted left out (" +
                                e.Description() + ")",
                            entities[index].line);
    }
}

void DXFtoChain(int /*slot*/, const DxfFile& file, const std::vector<DxfEntity>& entities, std::size_t index,
                DxfConvertRun* run) {
    DxfConvertRun local;
    WorkChainSink sink;
    ConvertEntity(file, entities, index, run ? *run : local, sink);
}

}  // namespace morv
