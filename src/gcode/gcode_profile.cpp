// The profile writer: a cutter-compensated profile (operation types 0 and 1)
// in depth passes, the controller offsetting the tool by G41/G42.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/numtext.h"
#include "core/tracer.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_writers.h"

namespace morv {

WrittenPos Rounded(const Point3& p) { return {RoundHalfEven(p.x, 4), RoundHalfEven(p.y, 4)}; }

bool ArcWrittenStraight(const ChainElement& el, const WrittenPos& from) {
    if (el.isline) return false;
    // Radius below half the last decimal written: the centre is written at
    // the arc's ends (I and J both 0), an arc of no radius to the controller.
    if (std::hypot(el.p2.x - el.center.x, el.p2.y - el.center.y) < 5e-5) return true;
    return std::fabs(el.sweep) < 180 && Rounded(el.p2) == from;
}

std::string FullDepthProblem(double ztop, double depth) {
    const double bottom = -std::fabs(depth);
    if (RoundHalfEven(bottom, 4) < RoundHalfEven(ztop, 4)) return "";
    return Cat("The full depth (", NumText(bottom), ") is not below the top of the work (", NumText(ztop),
               "): the entry would cut nothing");
}

std::string DepthAboveTopProblem(double ztop, double depth) {
    const double bottom = -std::fabs(depth);
    if (RoundHalfEven(bottom, 4) <= RoundHalfEven(ztop, 4)) return "";
    return Cat("The full depth (", NumText(bottom), ") lies above the top of the work (", NumText(ztop),
               "): the entry would cut nothing");
}

std::vector<double> PassLevels(double ztop, double depth, double step) {
    if (std::string problem = DepthAboveTopProblem(ztop, depth); !problem.empty()) {
        Fail(err::InvalidArgument, problem);
    }
    step = std::fabs(step);
    const double bottom = -std::fabs(depth);
    const double target = RoundHalfEven(bottom, 4);
    // A full depth at the top is one pass there, whatever the step: a
    // cutter that works at the top (plasma, laser, water jet) is given it.
    if (target == RoundHalfEven(ztop, 4)) return {bottom};
    std::vector<double> levels;
    double level = ztop;
    while (true) {
        level -= step;
        // The last pass cuts to the full depth itself, not to a level a hair
        // above it.
        if (!(level > bottom) || RoundHalfEven(level, 4) == target) {
            levels.push_back(bottom);
            break;
        }
        levels.push_back(level);
        if (step == 0) Fail(err::InvalidArgument, "Step must not be zero");
        if (static_cast<int>(levels.size()) >= kMaxPasses || !std::isfinite(level)) {
            Fail(err::InvalidArgument,
                 Cat("The cut would take more than ", std::to_string(kMaxPasses), " depth passes"));
        }
    }
    return levels;
}

namespace {

class ProfileWriter {
public:
    ProfileWriter(EntryWriter& writer, ElementList& chain, int compSide)
        : writer_(writer),
          program_(writer.Program()),
          e_(writer.Entry()),
          chain_(chain),
          compSide_(compSide),
          gbrl_(program_.Gbrl()) {
        if (program_.State().StartsAtHome) last_ = WrittenPos{0, 0};
    }

    void Write() {
        std::vector<double> levels = PassLevels(e_.ztop, e_.depth, e_.step);
        std::size_t first = chain_.size(), lastIdx = 0;
        for (std::size_t i = 0; i < chain_.size(); ++i) {
            if (chain_[i].leadkind != lkContour) {
                if (first == chain_.size()) first = i;
                lastIdx = i;
            }
        }
        if (first == chain_.size()) {
            first = 0;
            lastIdx = chain_.size() - 1;
        }
        for (std::size_t pass = 0; pass < levels.size(); ++pass) {
            level_ = levels[pass];
            // What the passes before left standing: the material top, then
            // the floor of the pass before.
            materialTop_ = pass == 0 ? e_.ztop : levels[pass - 1];
            firstPass_ = pass == 0;
            lastPass_ = pass + 1 == levels.size();
            firstMove_ = true;
            for (std::size_t i = first; i <= lastIdx; ++i) Element(chain_[i]);
        }
    }

private:
    void LeadFlags(ChainElement& el) {
        if (el.leadkind == lkContour) {
            leadSafe_ = false;
            return;
        }
        int strategy = e_.lilocompstrat;
        if (strategy != 0 && strategy != 1) return;
        if (el.leadkind == lkLeadIn) {
            if (firstPass_) {
                el.cut = true;
                if (strategy == 0) leadSafe_ = true;
            } else {
                el.skip = true;
            }
        } else if (el.leadkind == lkLeadOut) {
            if (lastPass_) {
                el.cut = true;
                el.skip = false;
                if (strategy == 0) leadSafe_ = true;
            } else {
                el.skip = true;
            }
        }
    }

    bool Differs(const Point3& p) const { return !last_ || !(*last_ == Rounded(p)); }

    void Retract() {
        program_.Line(program_.RetractLine());
        down_ = false;
    }
    void RetractIfDown() {
        if (down_) Retract();
    }
    void Rapid(const Point3& p) { program_.Line(GcodeWords().W("G00").C('X', p.x).C('Y', p.y).Text()); }

    void Plunge() {
        if (!down_) writer_.RapidToTransitPlane(materialTop_);
        program_.Line(GcodeWords().W("G01").C('Z', level_).F(e_.Plunge, gbrl_).Text());
        down_ = true;
    }

    // A line or arc to the element's end; with the feed word or modal.
    void Move(const ChainElement& el, bool withFeed) {
        WritePendingComp(el);
        GcodeWords w;
        if (el.isline || ArcWrittenStraight(el, last_.value_or(Rounded(el.p1)))) {
            w.W("G01").C('X', el.p2.x).C('Y', el.p2.y);
        } else {
            double i = el.center.x, j = el.center.y;
            if (!program_.State().AbsIJ) {
                // From where the tool is: with the compensation on, a pass
                // takes up the contour where the pass before left it, on its
                // first arc beyond the arc's start.
                const bool elsewhere = comp_ && Differs(el.p1);
                i -= elsewhere ? last_->x : el.p1.x;
                j -= elsewhere ? last_->y : el.p1.y;
            }
            w.W(el.sweep > 0 ? "G02" : "G03").C('X', el.p2.x).C('Y', el.p2.y).C('I', i).C('J', j);
        }
        if (withFeed) w.F(e_.feed, gbrl_);
        program_.Line(w.Text());
    }

    void CompensationOn(const ChainElement& el) {
        if (Differs(el.p1)) {
            RetractIfDown();
            Rapid(el.p1);
        }
        comp_ = true;
        pendingComp_ = CompensationLine();
        // LinuxCNC and the standard interpreter take the move right after
        // G41/G42 as the entry move: it must be a move in X and Y, so the
        // line waits for the element's own move (behind any plunge).
        if (!EntryOnNextMove()) WritePendingComp(el);
    }

    bool EntryOnNextMove() const {
        const int controller = program_.State().Controller;
        return controller == ctLinuxCNC || controller == ctGeneric;
    }

    // The compensation-on words of the controller. Mach and GBRL take the
    // radius in P; LinuxCNC takes the diameter in D of its dynamic form
    // G41.1/G42.1; the standard form names the tool whose radius the
    // controller's tool table holds.
    std::string CompensationLine() const {
        const bool left = compSide_ == 0;
        // Written to four decimals, rounded away from the part: a radius
        // rounded down would cut the stock to leave, or the part.
        const double radius = CompRadiusAsWritten(CompRadius());
        const int controller = program_.State().Controller;
        if (controller == ctLinuxCNC) {
            return GcodeWords().W(left ? "G41.1" : "G42.1").C('D', 2 * radius).Text();
        }
        if (controller == ctGeneric) {
            if (e_.stockleave != 0) {
                Fail(err::InvalidArgument,
                     "The Generic (NIST standard) controller takes the compensation radius from its tool table: "
                     "a stock to leave cannot be written for it");
            }
            if (e_.toolnr <= 0) {
                Fail(err::InvalidArgument,
                     "The Generic (NIST standard) controller takes the compensation radius from its tool table: "
                     "the profile needs a numbered tool");
            }
            return Cat(left ? "G41" : "G42", " D", std::to_string(e_.toolnr));
        }
        return GcodeWords().W(left ? "G41" : "G42").C('P', radius).Text();
    }

    double CompRadius() const { return writer_.UnitScale() * e_.tooldia / 2 + e_.stockleave; }

    // Writes the waiting compensation-on line before the move of el, which
    // the controller takes as the entry move: it must be longer than the
    // compensation radius.
    void WritePendingComp(const ChainElement& el) {
        if (pendingComp_.empty()) return;
        if (EntryOnNextMove()) {
            const double len = std::hypot(el.p2.x - el.p1.x, el.p2.y - el.p1.y);
            if (!el.isline || !(len > CompRadius())) {
                Fail(err::InvalidArgument,
                     Cat("The lead-in is too short to switch the cutter compensation on: its first move (",
                         CoordText(len), ") must be longer than the compensation radius ", CoordText(CompRadius())));
            }
        }
        program_.Line(pendingComp_);
        pendingComp_.clear();
    }

    void Element(ChainElement& el) {
        LeadFlags(el);
        if (el.skip) return;
        if (el.compsw) {
            if (comp_) {
                // A lead cut at safe height leaves the cut before the
                // compensation is cancelled: cancelling it moves the tool
                // onto the programmed path, the wall itself.
                if (leadSafe_) RetractIfDown();
                pendingComp_.clear();
                program_.Line("G40  (cancel cutter radius comp)");
                comp_ = false;
            } else {
                CompensationOn(el);
            }
        }
        if (el.cut) {
            if (firstMove_) {
                if (Differs(el.p1) && !comp_) {
                    RetractIfDown();
                    Rapid(el.p1);
                }
                if (!leadSafe_) Plunge();
                Move(el, true);
                firstMove_ = false;
            } else if (down_) {
                if (leadSafe_) Retract();
                Move(el, false);
            } else {
                if (!leadSafe_) Plunge();
                Move(el, true);
                firstMove_ = false;
            }
        } else if (Differs(el.p2)) {
            WritePendingComp(el);
            RetractIfDown();
            Rapid(el.p2);
        }
        last_ = Rounded(el.p2);
    }

    EntryWriter& writer_;
    GcodeProgram& program_;
    const MQEntry& e_;
    ElementList& chain_;
    const int compSide_;
    const bool gbrl_;
    double level_ = 0;
    double materialTop_ = 0;
    bool firstPass_ = false;
    bool lastPass_ = false;
    bool firstMove_ = true;
    bool down_ = false;
    bool leadSafe_ = false;
    bool comp_ = false;
    std::string pendingComp_;  // a compensation-on line waiting for its entry move
    std::optional<WrittenPos> last_;
};

}  // namespace

void EntryWriter::WriteCompensatedProfile(ElementList& chain, int compSide) {
    MORV_TRACE("GcodeOff");
    RequireChain(chain);
    ProfileWriter(*this, chain, compSide).Write();
}

}  // namespace morv
