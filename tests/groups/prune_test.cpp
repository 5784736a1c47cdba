/*
 * Tests how GroupRemoveSelection and GroupKeepSelection cut the chains of Cgrp down to the runs of
 * elements that remain. The table cases use chains whose elements are numbered by start X, so
 * Numbers reads back what survived and in which order. LiteralWalk does the same job in small
 * steps on the row calls, and the last test demands equal results from both on random groups. A
 * chain's own selected flag outranks the flags of its elements.
 */
#include <random>

#include "group_fixture.h"

using namespace morv;
using namespace morv::test;

namespace {

// An open chain of n lines along X, element k from (k, 0) to (k + 1, 0),
// with the listed elements selected. Element k is told apart by its start X.
GroupChain Lines(int n, std::initializer_list<int> selected, bool closed = false) {
    ElementList els;
    for (int k = 0; k < n; ++k) els.push_back(Line(k, 0, k + 1, 0));
    for (int k : selected) els[static_cast<std::size_t>(k)].selected = true;
    GroupChain c = Chain(std::move(els));
    c.closed = closed;
    return c;
}

// The old element numbers of every chain of Cgrp.
std::vector<std::vector<int>> Numbers() {
    std::vector<std::vector<int>> out;
    for (const GroupChain& c : Cgrp) {
        auto& row = out.emplace_back();
        for (const ChainElement& e : c.elements) row.push_back(static_cast<int>(e.p1.x));
    }
    return out;
}

using Rows = std::vector<std::vector<int>>;

// The walk element by element as the editor has always done it, on the row
// primitives; the reference for the one-pass pruning.
void LiteralWalk(bool keep) {
    // True for an element that has to go: a selected one when removing, an unselected one when
    // keeping.
    auto target = [keep](const ChainElement& e) { return e.selected != keep; };
    std::size_t i = 0;
    while (!Cgrp.empty() && i < Cgrp.size()) {
        // A flagged chain goes or stays whole. After a removal i is not advanced, because the next
        // chain has moved into place i.
        if (Cgrp[i].selected) {
            if (!keep) {
                GroupRemoveRow(static_cast<int32_t>(i));
                continue;
            }
            ++i;
            continue;
        }
        bool chainGone = false;
        std::size_t j = 0;
        while (j < Cgrp[i].elements.size()) {
            ElementList& els = Cgrp[i].elements;
            const std::size_t m = els.size();
            const ChainElement& e = els[j];
            if (!target(e)) {
                ++j;
                continue;
            }
            // The last remaining element takes its chain with it, so no chain without elements is
            // left behind; chainGone then keeps i where it is.
            if (m == 1) {
                GroupRemoveRow(static_cast<int32_t>(i));
                chainGone = true;
                break;
            }
            // j stays 0, so a run of unwanted elements at the front is eaten one by one.
            if (j == 0) {
                GroupRemoveRowElement(static_cast<int32_t>(i), 0);
                Cgrp[i].closed = false;
                continue;
            }
            if (j == m - 1) {
                GroupRemoveRowElement(static_cast<int32_t>(i), static_cast<int32_t>(j));
                Cgrp[i].closed = false;
                continue;
            }
            // A zero-length line that meets both neighbours exactly leaves no gap when removed, so
            // the chain is neither split nor opened. This holds for removing only; when keeping,
            // such a point splits the path.
            if (!keep && e.isline && e.p1.x == e.p2.x && e.p1.y == e.p2.y && els[j - 1].p2.x == e.p1.x &&
                els[j - 1].p2.y == e.p1.y && e.p2.x == els[j + 1].p1.x && e.p2.y == els[j + 1].p1.y) {
                GroupRemoveRowElement(static_cast<int32_t>(i), static_cast<int32_t>(j));
                continue;
            }
            if (Cgrp[i].closed) {
                // Turns the closed chain until element j is last, then drops it. With six elements
                // and j = 2, three turns give 3 4 5 0 1 2 and the pop leaves 3 4 5 0 1, now open.
                // Nothing has been split off, and the walk restarts at the new front.
                for (std::size_t r = 0; r <= j; ++r) std::rotate(els.begin(), els.begin() + 1, els.end());
                els.pop_back();
                Cgrp[i].closed = false;
                j = 0;
                continue;
            }
            // Looks for an element worth keeping behind j. If there is none, the tail is dropped
            // element by element, as a split would only create a chain that vanishes again.
            std::size_t k = j + 1;
            while (k < m && target(els[k])) ++k;
            if (k == m) {
                GroupRemoveRowElement(static_cast<int32_t>(i), static_cast<int32_t>(j));
                continue;
            }
            GroupInsertRow(static_cast<int32_t>(i + 1));
            // Both references are taken after the insert, which may move the chains in memory and
            // leave els and e dangling.
            ElementList& src = Cgrp[i].elements;
            ElementList& dst = Cgrp[i + 1].elements;
            dst.resize(m - j - 1);
            // Moves the tail from the back, so each removal hits the last element and the lower
            // indexes stay valid. For elements 0 to 5 with j = 2, the new chain gets 3, 4 and 5,
            // and the old one keeps 0 and 1 once element 2 is removed below.
            for (std::size_t q = m - j - 1; q-- > 0;) {
                dst[q] = src[j + 1 + q];
                GroupRemoveRowElement(static_cast<int32_t>(i), static_cast<int32_t>(j + 1 + q));
            }
            GroupRemoveRowElement(static_cast<int32_t>(i), static_cast<int32_t>(j));
            // The split-off tail is now chain i + 1 and gets its own walk on the next turn of the
            // outer loop.
            break;
        }
        if (!chainGone) ++i;
    }
}

}  // namespace

using PruneTest = GroupTest;

TEST_F(PruneTest, RemoveSelectionCases) {
    struct Case {
        const char* name;
        GroupChain chain;
        Rows expected;
        bool closedAfter;
    };
    // In a closed chain the first cut only opens and turns it. With 2 and 4 selected, cutting at 2
    // gives 3 4 5 0 1, and cutting at 4 then splits that into 3 and 5 0 1.
    const Case cases[] = {
        {"open, 2 and 4", Lines(6, {2, 4}), {{0, 1}, {3}, {5}}, false},
        {"open, 2 to the end", Lines(5, {2, 3, 4}), {{0, 1}}, false},
        {"open, first two", Lines(4, {0, 1}), {{2, 3}}, false},
        {"closed, 2", Lines(6, {2}, true), {{3, 4, 5, 0, 1}}, false},
        {"closed, 2 and 4", Lines(6, {2, 4}, true), {{3}, {5, 0, 1}}, false},
        {"closed, first", Lines(6, {0}, true), {{1, 2, 3, 4, 5}}, false},
        {"closed, last", Lines(6, {5}, true), {{0, 1, 2, 3, 4}}, false},
        {"closed, none", Lines(3, {}, true), {{0, 1, 2}}, true},
        {"every element", Lines(3, {0, 1, 2}), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cgrp = {c.chain};
        GroupRemoveSelection();
        EXPECT_EQ(Numbers(), c.expected);
        if (!Cgrp.empty()) {
            EXPECT_EQ(Cgrp[0].closed, c.closedAfter);
        }
    }
}

TEST_F(PruneTest, KeepSelectionCases) {
    struct Case {
        const char* name;
        GroupChain chain;
        Rows expected;
    };
    // Closed, 0 and 3 of 5: element 1 is the first to go, which leaves 2 3 4 0; then 2 falls off
    // the front and 4 splits the rest, so 3 comes before 0.
    const Case cases[] = {
        {"open, 1 of 4", Lines(4, {1}), {{1}}},
        {"open, 2 and 4", Lines(6, {2, 4}), {{2}, {4}}},
        {"closed, 0 and 3 of 5", Lines(5, {0, 3}, true), {{3}, {0}}},
        {"closed, runs across the start", Lines(6, {4, 5, 0, 1}, true), {{4, 5, 0, 1}}},
        {"nothing selected", Lines(3, {}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cgrp = {c.chain};
        GroupKeepSelection();
        EXPECT_EQ(Numbers(), c.expected);
        for (const GroupChain& g : Cgrp) EXPECT_FALSE(g.closed);
    }
}

TEST_F(PruneTest, WholeChainsAndTheWalkOverRows) {
    GroupChain flagged = Lines(3, {1});
    flagged.selected = true;  // the chain flag decides, not its elements
    Cgrp = {Lines(2, {0, 1}), flagged, Lines(1, {0}), Lines(2, {})};
    GroupRemoveSelection();
    EXPECT_EQ(Numbers(), (Rows{{0, 1}}));

    Cgrp = {Lines(2, {0, 1}), flagged, Lines(1, {0}), Lines(2, {})};
    GroupKeepSelection();
    ASSERT_EQ(Numbers(), (Rows{{0, 1}, {0, 1, 2}, {0}}));
    EXPECT_TRUE(Cgrp[1].selected);
    EXPECT_EQ(Cgrp[1].elements, flagged.elements);  // its unselected elements stay

    // Two flagged chains in a row: removing the first must not skip the second, which moves into
    // its place.
    Cgrp = {flagged, flagged};
    GroupRemoveSelection();
    EXPECT_TRUE(Cgrp.empty());
    GroupRemoveSelection();  // an empty group stays empty
    GroupKeepSelection();
    EXPECT_TRUE(Cgrp.empty());
}

TEST_F(PruneTest, EmbeddedPoints) {
    // A selected point exactly on the path is dropped without a split, and a
    // closed chain stays closed.
    GroupChain square = Chain({Line(0, 0, 1, 0), Pt(1, 0), Line(1, 0, 1, 1), Line(1, 1, 0, 0)});
    square.closed = true;
    square.elements[1].selected = true;
    Cgrp = {square};
    GroupRemoveSelection();
    ASSERT_EQ(Cgrp.size(), 1u);
    EXPECT_TRUE(Cgrp[0].closed);
    EXPECT_EQ(Cgrp[0].elements.size(), 3u);

    // Off by 1e-12 it opens the chain instead.
    square.elements[0].p2.x = 1 + 1e-12;
    Cgrp = {square};
    GroupRemoveSelection();
    ASSERT_EQ(Cgrp.size(), 1u);
    EXPECT_FALSE(Cgrp[0].closed);
    // The cut falls on the point, element 1, so the opened chain starts with element 2.
    EXPECT_EQ(Cgrp[0].elements.front(), square.elements[2]);

    // A zero-length arc is no point: it splits an open chain.
    GroupChain open = Chain({Line(0, 0, 1, 0), Arc(1, 0, 1, 0, 2, 0, 0), Line(1, 0, 2, 0)});
    open.elements[1].selected = true;
    Cgrp = {open};
    GroupRemoveSelection();
    EXPECT_EQ(Cgrp.size(), 2u);

    // Keep: an unselected point between two selected runs splits them.
    GroupChain path = Chain({Line(0, 0, 1, 0), Pt(1, 0), Line(1, 0, 2, 0)});
    path.elements[0].selected = path.elements[2].selected = true;
    Cgrp = {path};
    GroupKeepSelection();
    EXPECT_EQ(Cgrp, (Group{Chain({path.elements[0]}), Chain({path.elements[2]})}));
}

TEST_F(PruneTest, SplitOffChainsStartEmpty) {
    // The fields get values other than those of a new chain, so a copy of any of them into the
    // split-off chain would fail the comparison.
    GroupChain c = Lines(5, {2});
    c.cutorder = 3;
    c.pocketres = true;
    c.offres = 1;
    c.hand = -1;
    c.tabs = {0.25};
    c.gco = {1};
    c.gci = {2};
    Cgrp = {c};
    GroupRemoveSelection();
    ASSERT_EQ(Cgrp.size(), 2u);
    GroupChain own = c;
    own.elements.resize(2);
    EXPECT_EQ(Cgrp[0], own);  // the first run keeps its record
    EXPECT_EQ(Cgrp[1], Chain({c.elements[3], c.elements[4]}));
}

// The one-pass pruning agrees with the element-by-element walk on random
// groups: open and closed chains on a small grid, with points that do and do
// not sit on the path, random element and chain flags.
TEST_F(PruneTest, AgreesWithTheElementWalk) {
    // The fixed seed makes a failure repeatable, and the message names its round.
    std::mt19937 rng(12345);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 3000; ++round) {
        Group g;
        const int chains = 1 + pick(4);
        for (int c = 0; c < chains; ++c) {
            ElementList els;
            double x = pick(3), y = pick(3);
            const int n = 1 + pick(9);
            for (int k = 0; k < n; ++k) {
                ChainElement e;
                switch (pick(4)) {
                    case 0: e = Pt(x, y); break;
                    // Half of these points are shifted by 1e-12, so they miss the end of the
                    // element before them and do not count as embedded.
                    case 1: e = Pt(x + (pick(2) ? 1e-12 : 0), y); break;
                    // Steps of -1, 0 or 1 on both axes; when both are 0 the line is itself a point
                    // on the path.
                    default: e = Line(x, y, x + pick(3) - 1, y + pick(3) - 1); break;
                }
                // A zero-length element that is not a line must not be treated as an embedded
                // point.
                if (pick(6) == 0) e.isline = false;
                e.selected = pick(2) == 0;
                // The next element starts where this one ends, so the path is continuous except at
                // shifted points.
                x = e.p2.x;
                y = e.p2.y;
                els.push_back(e);
            }
            GroupChain chain = Chain(std::move(els));
            chain.closed = pick(2) == 0;
            chain.selected = pick(8) == 0;
            // Nonzero and different for each chain, so the comparison shows which run kept the old
            // record.
            chain.cutorder = static_cast<int16_t>(c + 1);
            g.push_back(chain);
        }
        for (bool keep : {false, true}) {
            Cgrp = g;
            LiteralWalk(keep);
            const Group expected = Cgrp;
            Cgrp = g;
            if (keep) GroupKeepSelection();
            else GroupRemoveSelection();
            ASSERT_EQ(Cgrp, expected) << "round " << round << (keep ? " keep" : " remove");
        }
    }
}
