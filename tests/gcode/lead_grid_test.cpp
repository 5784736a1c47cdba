// The lead arcs as the program writes them (4 decimals): whatever the
// outline, on the grid of the written numbers the lead's move is tangent to
// its arc, the arc is a quarter turn at one radius, and it meets the
// contour as written without turning away from the tool.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "core/math_functions.h"
#include "gcode/lead_grid.h"
#include "test_chains.h"
#include "toolpath/leads.h"

using namespace morv;
using namespace morv::test;

namespace {

// A point or vector in steps of the last written decimal (whole numbers,
// held exactly, for the written program).
struct G {
    double x = 0;
    double y = 0;
    bool operator==(const G&) const = default;
};
G Written(const Point3& p) { return {std::nearbyint(p.x * 1e4), std::nearbyint(p.y * 1e4)}; }
G Exact(const Point3& p) { return {p.x * 1e4, p.y * 1e4}; }
G operator-(G a, G b) { return {a.x - b.x, a.y - b.y}; }
double Cross(G a, G b) { return a.x * b.y - a.y * b.x; }
double Dot(G a, G b) { return a.x * b.x + a.y * b.y; }
double Len2(G a) { return Dot(a, a); }
// Direction of travel of an element at its start or end, as written or
// exact.
G Dir(const ChainElement& el, bool atEnd, G (*at)(const Point3&) = Written) {
    if (el.isline) return at(el.p2) - at(el.p1);
    const G r = at(atEnd ? el.p2 : el.p1) - at(el.center);
    return el.sweep > 0 ? G{r.y, -r.x} : G{-r.y, r.x};
}
// The signed turn from a to b, positive towards the side s (+1 left).
double Turn(G a, G b, double s) {
    return std::atan2(s * Cross(a, b), Dot(a, b));
}


// What is wrong with the written leads of a chain, "" when nothing.
std::string CheckLeads(const ElementList& chain, const ElementList& built, int side) {
    std::ostringstream bad;
    const double s = side == 0 ? 1 : -1;
    std::size_t i = 0;
    while (chain[i].leadkind != lkLeadIn) ++i;
    std::size_t k = chain.size() - 1;
    while (chain[k].leadkind != lkLeadOut) --k;
    // (move, arc, contour element it meets, lead-in)
    const struct {
        std::size_t move, arc, contour;
        bool in;
    } leads[] = {{i, i + 1, i + 2, true}, {k, k - 1, k - 2, false}};
    for (const auto& l : leads) {
        const ChainElement& arc = chain[l.arc];
        const ChainElement& move = chain[l.move];
        const char* name = l.in ? "lead-in: " : "lead-out: ";
        const G c = Written(arc.center), a = Written(arc.p1) - c, b = Written(arc.p2) - c;
        if (Len2(a) != Len2(b) || Dot(a, b) != 0) bad << name << "not a quarter turn at one radius; ";
        const double radius = std::sqrt(static_cast<double>(Len2(a)));
        const double builtRadius = std::hypot(built[l.arc].p1.x - built[l.arc].center.x,
                                              built[l.arc].p1.y - built[l.arc].center.y) * 1e4;
        if (std::fabs(radius - builtRadius) > 1.5) bad << name << "radius " << radius << " for " << builtRadius << "; ";
        // The move: tangent, as long as the radius, joined to the arc.
        const G m = Dir(move, false), t = Dir(arc, !l.in);
        if (Cross(m, t) != 0 || Dot(m, t) <= 0 || Len2(m) != Len2(a)) bad << name << "move not tangent; ";
        if (Written(l.in ? move.p2 : move.p1) - Written(l.in ? arc.p1 : arc.p2) != G{}) bad << name << "move apart; ";
        // Where it meets the contour: never turning away from the tool,
        // and making the corner it was built to make (none, or the contour's
        // own at a vertex that turns towards the tool) within a step of the
        // grid along its radius.
        const ChainElement& el = chain[l.contour];
        const auto corner = [&](const ChainElement& a, const ChainElement& e, G (*at)(const Point3&)) {
            return l.in ? Turn(Dir(a, true, at), Dir(e, false, at), s) : Turn(Dir(e, true, at), Dir(a, false, at), s);
        };
        const double turn = corner(arc, el, Written);
        const double builtTurn = corner(built[l.arc], built[l.contour], Exact);
        const Point3 meet = l.in ? arc.p2 : arc.p1;
        if (Written(meet) - Written(l.in ? el.p1 : el.p2) != G{}) bad << name << "apart from the contour; ";
        if (turn < 0) bad << name << "turns away from the tool by " << -turn << "; ";
        if (std::fabs(turn - builtTurn) > 2 / radius) bad << name << "corner of " << turn << " for " << builtTurn << "; ";
    }
    return bad.str();
}

}  // namespace

// Outlines of short lines, whose written lines turn against the exact ones,
// and of arcs, with leads of a small tool (a few dozen steps of the last
// decimal) and a large one, at a vertex, inside a segment, on both sides.
TEST(LeadGrid, WrittenLeadsAreTangentQuarterArcsMeetingTheContour) {
    struct Outline {
        const char* name;
        ElementList chain;
        double D;
    };
    const std::vector<Outline> outlines = {
        {"2000 lines, radius .4", CircleOfChords(0.4, 2000), 0.01},
        {"64 lines, radius .4", CircleOfChords(0.4, 64), 0.01},
        {"2000 lines, radius 10", CircleOfChords(10, 2000), 0.25},
        {"64 lines, radius .39", CircleOfChords(10 / 25.4, 64), 0.25 / 25.4},
        {"octagon", CircleOfChords(0.3937, 8), 0.00984},
        {"circle arc", {Arc(0.4, 0, 0.4, 0, 0, 0, -360)}, 0.01},
    };
    for (const Outline& o : outlines) {
        for (int side : {0, 1}) {
            for (int pct : {0, 50, 30}) {
                for (int seg : {1, 5, 38, 117}) {
                    ElementList chain = o.chain;
                    const LeadResult r = Addlilo(chain, side, o.D, seg, pct);
                    ASSERT_TRUE(r.fits) << o.name;
                    const ElementList built = chain;
                    FitLeadsToGrid(chain, side);
                    EXPECT_EQ(CheckLeads(chain, built, side), "")
                        << o.name << ", side " << side << ", segment " << seg << " at " << pct << " %";
                }
            }
        }
    }
}

// Leads that the grid holds as they are (the square's, the golden
// programs'), and leads too small for the grid, are written unchanged.
TEST(LeadGrid, LeadsTheGridHoldsOrCannotHoldStay) {
    const ElementList square = {Line(0, 0, 1, 0), Line(1, 0, 1, 1), Line(1, 1, 0, 1), Line(0, 1, 0, 0)};
    for (double D : {0.25, 6.0, 0.0001}) {
        for (int side : {0, 1}) {
            ElementList chain = square;
            Addlilo(chain, side, D, 2, 50);
            const ElementList built = chain;
            FitLeadsToGrid(chain, side);
            for (std::size_t i = 0; i < chain.size(); ++i) {
                EXPECT_EQ(chain[i].p1, built[i].p1) << D << " " << side << " " << i;
                EXPECT_EQ(chain[i].p2, built[i].p2) << D << " " << side << " " << i;
                EXPECT_EQ(chain[i].center, built[i].center) << D << " " << side << " " << i;
            }
        }
    }
}
