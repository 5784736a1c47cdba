/*
 * Records drawing calls as plain data and reads them back as shapes and texts. Most calls pass
 * through Add, which puts them in the list being compiled or in the frame's calls, while the calls
 * that manage lists go straight to the frame and act at once. EndList files the pending calls
 * under their id. Expanded replaces list calls by their contents, and the free functions then
 * replay that flat sequence, carrying the drawing state from call to call.
 */
#include "view/recording_gl_sink.h"

namespace morv {

namespace {
using Op = GlCall::Op;

// Arguments not given stay 0, so a reader of v cannot tell an omitted one from a zero.
GlCall Make(Op op, double a = 0, double b = 0, double c = 0, double d = 0) {
    GlCall g;
    g.op = op;
    g.v[0] = a;
    g.v[1] = b;
    g.v[2] = c;
    g.v[3] = d;
    return g;
}
GlCall MakeId(Op op, uint32_t id) {
    GlCall g;
    g.op = op;
    g.id = id;
    return g;
}
}  // namespace

// The one place that chooses between the open list and the frame; a call that bypasses it can
// never end up inside a list.
void RecordingGlSink::Add(GlCall c) {
    if (compiling_) pending_.push_back(std::move(c));
    else calls.push_back(std::move(c));
}

// Logged directly in calls, since compiling_ may only be set after that. An element list of this
// id goes at once, but an older display list stays readable until EndList replaces it.
void RecordingGlSink::NewList(uint32_t id) {
    calls.push_back(MakeId(Op::NewList, id));
    arrays.Drop(id);
    compiling_ = true;
    compilingId_ = id;
    pending_.clear();
}

// An EndList with no list open is still logged, but stores nothing. An empty list is stored as an
// empty entry, so HasList finds it.
void RecordingGlSink::EndList() {
    calls.push_back(MakeId(Op::EndList, compilingId_));
    if (!compiling_) return;
    lists[compilingId_] = std::move(pending_);
    pending_.clear();
    compiling_ = false;
}

// Takes effect at once even while another list is compiled, as OpenGL does not compile deletions
// into lists.
void RecordingGlSink::DeleteList(uint32_t id) {
    calls.push_back(MakeId(Op::DeleteList, id));
    lists.erase(id);
    arrays.Drop(id);
}

// An id holds either a display list or an element list, so keeping one kind removes the other.
void RecordingGlSink::NewArrays(uint32_t id, std::unique_ptr<const ElementArrays> list) {
    calls.push_back(MakeId(Op::NewArrays, id));
    lists.erase(id);
    arrays.Keep(id, std::move(list));
}

// Copies the arrays, so the caller may reuse its buffers afterwards. Each vertex takes two floats
// and one colour: a count of 3 stores 6 values in xy and 3 in rgba. A count of 0 is recorded too,
// with empty arrays.
void RecordingGlSink::DrawArrays(GlPrim prim, const float* xy, const uint32_t* rgba, std::size_t count, double z) {
    GlCall c = Make(Op::DrawArrays, z);
    c.id = static_cast<uint32_t>(prim);
    c.xy.assign(xy, xy + 2 * count);
    c.rgba.assign(rgba, rgba + count);
    Add(std::move(c));
}

// Stores only the id, so the list need not exist yet; its contents are looked up when the calls
// are expanded.
void RecordingGlSink::CallList(uint32_t id) { Add(MakeId(Op::CallList, id)); }
void RecordingGlSink::Begin(GlPrim prim) { Add(MakeId(Op::Begin, static_cast<uint32_t>(prim))); }
void RecordingGlSink::End() { Add(Make(Op::End)); }
void RecordingGlSink::Vertex(double x, double y, double z) { Add(Make(Op::Vertex, x, y, z)); }
void RecordingGlSink::Color(double r, double g, double b) { Add(Make(Op::Color, r, g, b)); }
void RecordingGlSink::LineWidth(double width) { Add(Make(Op::LineWidth, width)); }
void RecordingGlSink::PointSize(double size) { Add(Make(Op::PointSize, size)); }
// The factor goes into v[0] and the pattern into id, where Replay::Step reads them back.
void RecordingGlSink::LineStipple(int factor, uint16_t pattern) {
    GlCall c = Make(Op::LineStipple, factor);
    c.id = pattern;
    Add(c);
}
void RecordingGlSink::Enable(GlCap cap) { Add(MakeId(Op::Enable, static_cast<uint32_t>(cap))); }
void RecordingGlSink::Disable(GlCap cap) { Add(MakeId(Op::Disable, static_cast<uint32_t>(cap))); }
void RecordingGlSink::MatrixMode(GlMatrix mode) { Add(MakeId(Op::MatrixMode, static_cast<uint32_t>(mode))); }
void RecordingGlSink::PushMatrix() { Add(Make(Op::PushMatrix)); }
void RecordingGlSink::PopMatrix() { Add(Make(Op::PopMatrix)); }
void RecordingGlSink::LoadIdentity() { Add(Make(Op::LoadIdentity)); }
void RecordingGlSink::Translate(double x, double y, double z) { Add(Make(Op::Translate, x, y, z)); }
void RecordingGlSink::Rotate(double degrees, double x, double y, double z) {
    Add(Make(Op::Rotate, degrees, x, y, z));
}
void RecordingGlSink::Scale(double x, double y, double z) { Add(Make(Op::Scale, x, y, z)); }
void RecordingGlSink::Ortho2D(double left, double right, double bottom, double top) {
    Add(Make(Op::Ortho2D, left, right, bottom, top));
}
void RecordingGlSink::Perspective(double fovyDegrees, double aspect, double zNear, double zFar) {
    Add(Make(Op::Perspective, fovyDegrees, aspect, zNear, zFar));
}
void RecordingGlSink::InitNames() { Add(Make(Op::InitNames)); }
void RecordingGlSink::PushName(uint32_t name) { Add(MakeId(Op::PushName, name)); }
void RecordingGlSink::PopName() { Add(Make(Op::PopName)); }
void RecordingGlSink::RasterPos(double x, double y, double z) { Add(Make(Op::RasterPos, x, y, z)); }
void RecordingGlSink::BitmapMove(double dx, double dy) { Add(Make(Op::BitmapMove, dx, dy)); }
void RecordingGlSink::BitmapText(GlFont font, const std::string& text) {
    GlCall c = MakeId(Op::BitmapText, static_cast<uint32_t>(font));
    c.text = text;
    Add(c);
}
void RecordingGlSink::ClearColor(double r, double g, double b, double a) { Add(Make(Op::ClearColor, r, g, b, a)); }
void RecordingGlSink::Clear() { Add(Make(Op::Clear)); }
void RecordingGlSink::Flush() { Add(Make(Op::Flush)); }

// Also abandons a list still being compiled, so the next calls go to the frame again.
void RecordingGlSink::Reset() {
    calls.clear();
    lists.clear();
    arrays.Clear();
    pending_.clear();
    compiling_ = false;
}

// The shared empty vector lets a missing id return a valid reference. A reference to a real list
// ends when that list is deleted or the sink is reset.
const std::vector<GlCall>& RecordingGlSink::List(uint32_t id) const {
    static const std::vector<GlCall> kEmpty;
    auto it = lists.find(id);
    return it == lists.end() ? kEmpty : it->second;
}

// Copies calls in order and descends into each list called. The depth limit ends lists that call
// themselves: a list holding one vertex and a call to itself yields 64 vertices. An id found only
// among the element lists adds nothing.
void RecordingGlSink::Expand(const std::vector<GlCall>& in, std::vector<GlCall>& out, int depth) const {
    for (const GlCall& c : in) {
        if (c.op == Op::CallList) {
            auto it = lists.find(c.id);
            if (it != lists.end() && depth < 64) Expand(it->second, out, depth + 1);
        } else {
            out.push_back(c);
        }
    }
}

// Lists are read as they stand now, so a call made before its list was rebuilt expands to the new
// contents.
std::vector<GlCall> RecordingGlSink::Expanded() const {
    std::vector<GlCall> out;
    Expand(calls, out, 0);
    return out;
}

namespace {
// Replays the drawing state of a call sequence.
struct Replay {
    // These starting values are OpenGL's own defaults, so a sequence that sets nothing replays as
    // in a fresh context.
    double r = 1, g = 1, b = 1;
    bool stipple = false;
    int factor = 1;
    uint16_t pattern = 0xFFFF;
    double lineWidth = 1, pointSize = 1;
    std::vector<uint32_t> names;
    GlVertex raster;

    // Must see every call in order, since each one changes what later shapes inherit. Matrix calls
    // are ignored, so positions stay as they were passed. Of the capabilities only the line
    // stipple is followed, and popping an empty name stack does nothing.
    void Step(const GlCall& c) {
        switch (c.op) {
            case Op::Color: r = c.v[0]; g = c.v[1]; b = c.v[2]; break;
            case Op::LineStipple: factor = static_cast<int>(c.v[0]); pattern = static_cast<uint16_t>(c.id); break;
            case Op::Enable: if (c.id == static_cast<uint32_t>(GlCap::LineStipple)) stipple = true; break;
            case Op::Disable: if (c.id == static_cast<uint32_t>(GlCap::LineStipple)) stipple = false; break;
            case Op::LineWidth: lineWidth = c.v[0]; break;
            case Op::PointSize: pointSize = c.v[0]; break;
            case Op::InitNames: names.clear(); break;
            case Op::PushName: names.push_back(c.id); break;
            case Op::PopName: if (!names.empty()) names.pop_back(); break;
            case Op::RasterPos: raster = {c.v[0], c.v[1], c.v[2]}; break;
            default: break;
        }
    }
};
}  // namespace

std::vector<GlShape> Shapes(const std::vector<GlCall>& calls) {
    std::vector<GlShape> out;
    Replay st;
    // Points into out, whose storage may move when it grows, so it holds only until the next shape
    // is added; Begin renews it and End clears it.
    GlShape* open = nullptr;
    // Copies the state at this moment, so later changes of width, stipple or names leave the shape
    // as it is.
    auto start = [&](GlPrim prim) {
        out.push_back({});
        GlShape& s = out.back();
        s.prim = prim;
        s.names = st.names;
        s.stippled = st.stipple;
        s.stippleFactor = st.factor;
        s.stipplePattern = st.pattern;
        s.lineWidth = st.lineWidth;
        s.pointSize = st.pointSize;
        s.r = st.r;
        s.g = st.g;
        s.b = st.b;
        return &s;
    };
    for (const GlCall& c : calls) {
        st.Step(c);
        if (c.op == Op::Begin) {
            open = start(static_cast<GlPrim>(c.id));
        } else if (c.op == Op::DrawArrays) {
            // Complete in one call, so it never becomes the open shape. The single z in v[0]
            // serves all its vertices.
            GlShape* s = start(static_cast<GlPrim>(c.id));
            for (std::size_t i = 0; i < c.rgba.size(); ++i)
                s->vertices.push_back({c.xy[2 * i], c.xy[2 * i + 1], c.v[0]});
            s->rgba = c.rgba;
            // The first vertex's colour stands for the shape, with red in the lowest byte:
            // 0xFF0080FF gives r = 1, g = 128 / 255, about 0.5, and b = 0. Without vertices the
            // replayed colour stays.
            if (!c.rgba.empty()) {
                s->r = static_cast<double>(c.rgba[0] & 0xFF) / 255;
                s->g = static_cast<double>((c.rgba[0] >> 8) & 0xFF) / 255;
                s->b = static_cast<double>((c.rgba[0] >> 16) & 0xFF) / 255;
            }
        } else if (c.op == Op::End) {
            open = nullptr;
        } else if (c.op == Op::Vertex && open) {
            // A colour set between Begin and the first vertex still counts, so it is taken again
            // here; colour changes after that vertex are not kept.
            if (open->vertices.empty()) {
                open->r = st.r;
                open->g = st.g;
                open->b = st.b;
            }
            open->vertices.push_back({c.v[0], c.v[1], c.v[2]});
        }
    }
    return out;
}

// The position is that of the last RasterPos as passed. BitmapMove and the advance of earlier text
// do not shift it, so two texts after one RasterPos report the same point.
std::vector<GlText> Texts(const std::vector<GlCall>& calls) {
    std::vector<GlText> out;
    Replay st;
    for (const GlCall& c : calls) {
        st.Step(c);
        if (c.op == Op::BitmapText) {
            GlText t;
            t.font = static_cast<GlFont>(c.id);
            t.text = c.text;
            t.at = st.raster;
            t.r = st.r;
            t.g = st.g;
            t.b = st.b;
            out.push_back(t);
        }
    }
    return out;
}

// Counts only the entries given: calls inside lists count only when the sequence was expanded
// first.
int CountOps(const std::vector<GlCall>& calls, GlCall::Op op) {
    int n = 0;
    for (const GlCall& c : calls) n += c.op == op;
    return n;
}

}  // namespace morv
