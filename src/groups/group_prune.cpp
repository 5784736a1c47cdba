#include "groups/group_prune.h"

#include <cstddef>
#include <utility>

#include "core/globals.h"
#include "core/tracer.h"

namespace morv {
namespace {

bool IsPointElement(const ChainElement& e) { return e.isline && e.p1.x == e.p2.x && e.p1.y == e.p2.y; }

bool Meets(const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y; }

// Prunes one chain element by element and appends what it leaves to `out`.
// `seq` holds the chain's elements in their current order, `run` the kept
// elements of the chain being built (every element before the one examined,
// none of them a target). A deletion decides, in this order: the only
// element left removes the chain; the first or the last element is dropped
// and the chain opened; an embedded point (remove only) is dropped; a closed
// chain is opened there, rotated to start after the element; an open chain
// is split there (a tail of targets only then vanishes by the first rules).
class ChainPruner {
public:
    ChainPruner(const GroupChain& chain, bool keep, Group& out)
        : chain_(chain), keep_(keep), out_(out), seq_(chain.elements), closed_(chain.closed) {}

    void Run() {
        std::size_t pos = 0;
        while (pos < seq_.size()) {
            const ChainElement& e = seq_[pos];
            if (!Target(e)) {
                run_.push_back(e);
                ++pos;
                continue;
            }
            const std::size_t j = run_.size();
            const std::size_t m = j + (seq_.size() - pos);
            if (m == 1) return;  // nothing of this chain is left
            if (j == 0) {
                ++pos;
                closed_ = false;
                continue;
            }
            if (j == m - 1) {
                closed_ = false;
                break;
            }
            if (!keep_ && IsPointElement(e) && Meets(run_.back().p2, e.p1) && Meets(e.p2, seq_[pos + 1].p1)) {
                ++pos;  // a point inside a continuous path: the path stays whole
                continue;
            }
            if (closed_) {
                OpenAt(pos);
                pos = 0;
                continue;
            }
            Emit();
            ++pos;
        }
        Emit();
    }

private:
    bool Target(const ChainElement& e) const { return e.selected != keep_; }

    // Rotates the chain so that it starts after the element at `pos` and ends
    // before it, without that element; the chain is open from then on.
    void OpenAt(std::size_t pos) {
        ElementList rotated;
        rotated.reserve(seq_.size() - 1);
        rotated.insert(rotated.end(), seq_.begin() + static_cast<std::ptrdiff_t>(pos) + 1, seq_.end());
        rotated.insert(rotated.end(), run_.begin(), run_.end());
        seq_ = std::move(rotated);
        run_.clear();
        closed_ = false;
    }

    // Ends the chain being built: the first keeps the record of the chain it
    // came from, each later one is a new record holding its elements only.
    void Emit() {
        if (first_) {
            GroupChain& own = out_.emplace_back(chain_);
            own.elements = std::move(run_);
            own.closed = closed_;
            first_ = false;
        } else {
            out_.emplace_back().elements = std::move(run_);
        }
        run_.clear();
    }

    const GroupChain& chain_;
    const bool keep_;
    Group& out_;
    ElementList seq_;
    ElementList run_;
    bool closed_;
    bool first_ = true;
};

}  // namespace

void PruneSelection(Group& group, bool keep) {
    Group out;
    out.reserve(group.size());
    for (const GroupChain& c : group) {
        if (c.selected) {
            if (keep) out.push_back(c);
            continue;
        }
        ChainPruner(c, keep, out).Run();
    }
    group = std::move(out);
}

void GroupRemoveSelection() {
    MORV_TRACE("GroupRemoveSelection");
    PruneSelection(Cgrp, false);
}

void GroupKeepSelection() {
    MORV_TRACE("GroupKeepSelection");
    PruneSelection(Cgrp, true);
}

}  // namespace morv
