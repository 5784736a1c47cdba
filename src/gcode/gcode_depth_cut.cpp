/*
 * Turns a chain of elements into G-code moves that cut it level by level. CutInDepthPasses picks
 * one of two loop orders, and both hand their elements to the same Element method, which writes
 * the rapid, plunge and feed move as needed. What it writes depends on state carried between
 * calls: the current level, whether the tool is down, and the last written position. Pass must
 * therefore run before the first element of a level.
 */
#include "gcode/gcode_depth_cut.h"

#include <cmath>
#include <optional>
#include <vector>

#include "core/numtext.h"
#include "core/tracer.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_writers.h"
#include "toolpath/value_rules.h"

namespace morv {

namespace {

class DepthCut {
public:
    DepthCut(EntryWriter& writer, const ElementList& chain, const DepthCutStyle& style)
        : writer_(writer),
          program_(writer.Program()),
          e_(writer.Entry()),
          chain_(chain),
          style_(style),
          gbrl_(program_.Gbrl()),
          levels_(PassLevels(e_.ztop, e_.depth, e_.step)) {
        if (style.startsAtOrigin) last_ = WrittenPos{0, 0};
    }

    // The tool may stay down between passes: when a pass ends where the next begins, as on a
    // closed chain, Element plunges on from there without a retract or rapid.
    void AllRunsPerStep() {
        for (std::size_t pass = 0; pass < levels_.size(); ++pass) {
            Pass(pass);
            for (const ChainElement& el : chain_) {
                if (el.cut && !el.skip) {
                    if (style_.contour) SpeedWord(el);
                    Element(el);
                } else if (!el.cut) {
                    // A gap of non-cutting elements ends the run, so the next cut element must
                    // check its start position and plunge again.
                    firstMove_ = true;
                }
            }
        }
    }

    void EachRunToDepth() {
        const std::size_t n = chain_.size();
        std::size_t i = 0;
        while (i < n) {
            if (!chain_[i].cut) {
                ++i;
                continue;
            }
            // The run is the half-open range from start to i; skipped elements stay inside it and
            // do not split it.
            const std::size_t start = i;
            while (i < n && chain_[i].cut) ++i;
            for (std::size_t pass = 0; pass < levels_.size(); ++pass) {
                Pass(pass);
                for (std::size_t k = start; k < i; ++k) {
                    if (!chain_[k].skip) Element(chain_[k]);
                }
            }
            // A run that ends the chain is retracted by the entry's foot.
            if (down_ && i < n) Retract();
        }
    }

private:
    // Starts pass `pass`: its level, and what the passes before left
    // standing where it comes down (each run is cut from the top again).
    void Pass(std::size_t pass) {
        level_ = levels_[pass];
        materialTop_ = pass == 0 ? e_.ztop : levels_[pass - 1];
        firstMove_ = true;
    }

    void Retract() {
        program_.Line(program_.RetractLine(style_.depthAxis));
        down_ = false;
    }

    // A percentage of 0 or 100 means the entry's own speed; 80 with a speed of 1000 gives S800.
    // The last speed lives in the program's state, so an unchanged speed is not written again.
    void SpeedWord(const ChainElement& el) {
        const double speed = (el.speedpct == 0 || el.speedpct == 100) ? e_.speed : el.speedpct * e_.speed / 100;
        double& last = program_.State().LastSpeed;
        if (speed == last) return;
        program_.Line(Cat("S", ShortText(speed)));
        last = speed;
    }

    double Feed(const ChainElement& el) const {
        if (style_.contour && el.feedpct > 0) return el.feedpct * e_.feed / 100;
        return e_.feed;
    }

    void Element(const ChainElement& el) {
        bool feedWord = style_.contour;
        // Where the tool stands as the element starts.
        const WrittenPos from = firstMove_ ? Rounded(el.p1) : last_.value_or(Rounded(el.p1));
        if (firstMove_ || !down_) {
            // Positions are compared as rounded for output, so a difference the program text
            // cannot show causes no retract. An empty last_ equals no position and forces the
            // rapid.
            if (firstMove_ && last_ != Rounded(el.p1)) {
                if (down_) Retract();
                GcodeWords rapid;
                style_.moveWords(rapid.W("G00"), el.p1);
                program_.Line(rapid.Text());
            }
            if (!down_) writer_.RapidToTransitPlane(materialTop_, style_.depthAxis);
            GcodeWords plunge;
            plunge.W("G01").Raw(" ").Raw(style_.depthAxis).Raw(CoordText(level_)).F(e_.Plunge, gbrl_);
            program_.Line(plunge.Text());
            down_ = true;
            firstMove_ = false;
            feedWord = true;
        }
        GcodeWords w;
        if (el.isline || !style_.contour || ArcWrittenStraight(el, from)) {
            style_.moveWords(w.W("G01"), el.p2);
        } else {
            double i = el.center.x, j = el.center.y;
            if (!program_.State().AbsIJ) {
                i -= el.p1.x;
                j -= el.p1.y;
            }
            style_.moveWords(w.W(el.sweep > 0 ? "G02" : "G03"), el.p2);
            w.C('I', i).C('J', j);
        }
        if (feedWord) w.F(Feed(el), gbrl_);
        program_.Line(w.Text());
        last_ = Rounded(el.p2);
    }

    // Members are initialised in this order: program_ and e_ must stay above gbrl_ and levels_,
    // which are computed from them.
    EntryWriter& writer_;
    GcodeProgram& program_;
    const MQEntry& e_;
    const ElementList& chain_;
    const DepthCutStyle& style_;
    const bool gbrl_;
    const std::vector<double> levels_;
    double level_ = 0;
    double materialTop_ = 0;
    bool firstMove_ = true;
    bool down_ = false;
    std::optional<WrittenPos> last_;
};

}  // namespace

std::string DepthCutProblem(const MQEntry& e) {
    if (std::string problem = FeedRateProblem(e.feed); !problem.empty()) return problem;
    if (std::string problem = PlungeRateProblem(e.Plunge); !problem.empty()) return problem;
    try {
        // Called only for the exception it throws on invalid passes; the levels are discarded.
        PassLevels(e.ztop, e.depth, e.step);
    } catch (const MorvError& err) {
        return err.Description();
    }
    return "";
}

void CutInDepthPasses(EntryWriter& writer, const ElementList& chain, const DepthCutStyle& style) {
    writer.RequireChain(chain);
    DepthCut cut(writer, chain, style);
    if (writer.Entry().multistrat == 0) {
        cut.AllRunsPerStep();
    } else {
        cut.EachRunToDepth();
    }
}

}  // namespace morv
