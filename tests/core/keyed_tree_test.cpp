/*
 * Checks a sorted tree of numbers and texts by the text Traverse makes of it, which lists the
 * values from the largest down with ", " before each. The tests lean on the way Add hands out node
 * indices: 1, 2, 3 in order of adding, then a freed node before a new one. This lets them say
 * which index a value has and whether CheckIndex should take it. The last test is apart from the
 * tree and covers scaling a Quaternion to unit length.
 */
#include "core/keyed_tree.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/tracer.h"

using namespace morv;

namespace {
KeyedTree TreeOf(std::initializer_list<double> values) {
    KeyedTree t;
    for (double v : values) t.Add(v);
    return t;
}
// Turns the outcome of CheckIndex into a number that can be compared: 0 when it returns, the
// number of the MorvError when it throws.
int ErrorOf(const KeyedTree& t, int32_t index) {
    try {
        t.CheckIndex(index);
    } catch (const MorvError& e) {
        return e.Number();
    }
    return 0;
}
}  // namespace

TEST(KeyedTree, AddFindAndTraverseFromTheLargestDown) {
    KeyedTree t;
    EXPECT_EQ(t.Traverse(), "");
    EXPECT_FALSE(t.Find(1.0));
    EXPECT_EQ(t.Add(1.0), 1);
    t.Add(2.0);
    t.Add(3.0);
    EXPECT_EQ(t.Traverse(), ", 3, 2, 1");
    EXPECT_EQ(t.Count(), 3);
    EXPECT_EQ(t.Find(2.0), TreeValue(2.0));
    EXPECT_FALSE(t.Find(4.0));

    // Equal values go left of each other; texts by character code, after
    // every number.
    t.Add(2.0);
    t.Add(std::string("b"));
    t.Add(std::string("B"));
    t.Add(std::string("ba"));
    EXPECT_EQ(t.Traverse(), ", ba, b, B, 3, 2, 2, 1");
    EXPECT_EQ(t.Find(std::string("B")), TreeValue(std::string("B")));
    EXPECT_FALSE(t.Find(std::string("a")));
}

TEST(KeyedTree, GrowsByFiftyAndRecyclesFreedNodes) {
    KeyedTree t;
    EXPECT_EQ(t.Capacity(), 50);
    for (int i = 1; i <= 50; ++i) EXPECT_EQ(t.Add(static_cast<double>(i)), i);
    EXPECT_EQ(t.Capacity(), 50);
    EXPECT_EQ(t.Add(51.0), 51);
    EXPECT_EQ(t.Capacity(), 100);
    ASSERT_TRUE(t.RemoveNode(7.0));
    EXPECT_EQ(t.Add(99.0), 7);  // the freed node first
    // 51 values were added, one was removed and one added: 51 - 1 + 1 = 51.
    EXPECT_EQ(t.Count(), 51);

    t.RemoveAll();
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.Traverse(), "");
    // RemoveAll takes the capacity down to 0 as well, so the next Add starts again at index 1 and
    // grows the tree by fifty.
    EXPECT_EQ(t.Capacity(), 0);
    EXPECT_EQ(t.Add(5.0), 1);
    EXPECT_EQ(t.Capacity(), 50);
    EXPECT_EQ(t.Traverse(), ", 5");
}

TEST(KeyedTree, RemoveNodeKeepsTheOrderInEveryShape) {
    struct Case {
        std::initializer_list<double> values;
        double remove;
        const char* after;
        // The value expected at the root afterwards, where 0 means an empty tree. No case may
        // leave the value 0 at its root; the last one holds a 0, but below the root.
        double root;
    } cases[] = {
        {{2, 3, 1}, 2, ", 3, 1", 3},               // root with two children: its left child takes over
        {{2, 3, 1}, 1, ", 3, 2", 2},               // leaf
        {{5}, 5, "", 0},                           // the only node
        {{5, 8, 9}, 8, ", 9, 5", 5},               // one child takes the node's place
        {{5, 8}, 5, ", 8", 8},                     // a root with one child
        {{5, 8, 9, 7, 10, 6}, 8, ", 10, 9, 7, 6, 5", 5},  // inner node with two children
        {{5, 1, 3, 0, 2, 4}, 3, ", 5, 4, 2, 1, 0", 5},
    };
    for (const Case& c : cases) {
        KeyedTree t = TreeOf(c.values);
        EXPECT_EQ(t.RemoveNode(c.remove), TreeValue(c.remove)) << c.after;
        EXPECT_EQ(t.Traverse(), c.after);
        EXPECT_EQ(t.Count(), static_cast<int32_t>(c.values.size()) - 1);
        EXPECT_FALSE(t.Find(c.remove));
        EXPECT_EQ(t.Root() == 0, c.root == 0);
        if (c.root != 0) {
            EXPECT_EQ(t.ValueAt(t.Root()), TreeValue(c.root));
        }
        // Every value left is still found.
        for (double v : c.values)
            if (v != c.remove) {
                EXPECT_TRUE(t.Find(v)) << v;
            }
    }
    KeyedTree t = TreeOf({1, 2});
    EXPECT_FALSE(t.RemoveNode(3.0));
    EXPECT_EQ(t.Count(), 2);
    EXPECT_EQ(t.Traverse(), ", 2, 1");
}

TEST(KeyedTree, CheckIndexAcceptsOnlyNodesInTheTree) {
    KeyedTree t = TreeOf({2, 3, 1});
    EXPECT_EQ(ErrorOf(t, t.Root()), 0);  // the root is a node of the tree
    // The value 3 was added second, so it has node 2.
    EXPECT_EQ(ErrorOf(t, 2), 0);
    EXPECT_EQ(ErrorOf(t, 4), err::InvalidArgument);  // free
    EXPECT_EQ(ErrorOf(t, 0), err::InvalidArgument);
    EXPECT_EQ(ErrorOf(t, -1), err::InvalidArgument);
    // The capacity is 50 here, so 51 lies past the last node.
    EXPECT_EQ(ErrorOf(t, 51), err::InvalidArgument);
    t.RemoveNode(3.0);
    EXPECT_EQ(ErrorOf(t, 2), err::InvalidArgument);
}

TEST(Quaternion, NormalizeScalesToUnitLengthAndLeavesZeroAlone) {
    Quaternion q(1, 2, 2, 4);
    // The length is the root of 1 + 4 + 4 + 16 = 25, so 5, and each component is divided by it.
    EXPECT_DOUBLE_EQ(q.normalize(), 5);
    const auto& c = q.Components();
    EXPECT_DOUBLE_EQ(c[0], 0.2);
    EXPECT_DOUBLE_EQ(c[1], 0.4);
    EXPECT_DOUBLE_EQ(c[2], 0.4);
    EXPECT_DOUBLE_EQ(c[3], 0.8);
    EXPECT_NEAR(q.normalize(), 1, 1e-15);

    Quaternion zero;
    EXPECT_EQ(zero.normalize(), 0);
    for (double v : zero.Components()) EXPECT_EQ(v, 0);
    Quaternion huge(1e300, 1e300, 0, 0);  // the sum of squares overflows
    huge.normalize();
    EXPECT_DOUBLE_EQ(huge.Components()[0], std::sqrt(0.5));
    Quaternion bad(NAN, 1, 0, 0);
    bad.normalize();
    // With a NaN among the components the others stay as they were.
    EXPECT_EQ(bad.Components()[1], 1);
}
