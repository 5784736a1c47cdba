#pragma once
// An offset's answer as tests take it: its loops or the refusal's text, or
// as numbers for comparing two answers digit for digit.
#include <string>
#include <utility>
#include <vector>

#include "core/tracer.h"
#include "toolpath/offset_engine.h"

namespace morv::test {

// What the engine gives for `chains`, or why not: the loops, or the text of
// the refusal or of the answer that nothing is left.
struct OffsetAnswer {
    std::vector<ElementList> loops;
    std::string refused;
};

inline OffsetAnswer AnswerOf(Group chains, const OffsetJob& job) {
    OffsetAnswer a;
    try {
        const OffsetOutcome out = OffsetEngine().Offset(std::move(chains), job);
        if (out.nothingLeft != nullptr) a.refused = out.nothingLeft;
        else
            for (const GroupChain& c : out.chains) a.loops.push_back(c.elements);
    } catch (const MorvError& e) {
        a.refused = e.Description();
    }
    return a;
}

// Every element's flags and the exact doubles of its points and sweep, each
// chain opened by -1e300; or the text of the answer that nothing is left.
inline std::vector<double> OutcomeDigits(const OffsetOutcome& r) {
    std::vector<double> out;
    if (r.nothingLeft != nullptr) {
        for (const char* p = r.nothingLeft; *p != 0; ++p) out.push_back(*p);
        return out;
    }
    for (const GroupChain& chain : r.chains) {
        out.push_back(-1e300);
        for (const ChainElement& e : chain.elements) {
            out.push_back(int(e.skip) | int(e.cut) << 1 | int(e.isline) << 2 | int(e.compsw) << 3);
            out.insert(out.end(), {e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.center.x, e.center.y, e.sweep});
        }
    }
    return out;
}

// A failure's text, opened by -2e300.
inline std::vector<double> FailureDigits(const std::string& text) {
    std::vector<double> out{-2e300};
    for (char ch : text) out.push_back(ch);
    return out;
}

}  // namespace morv::test
