#pragma once
// Two small utilities: an unbalanced binary search tree of numbers and texts
// whose nodes live in one growable array and are recycled through a free
// list, and a quaternion.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace morv {

// A value of the tree: a number or a text. Numbers compare as numbers, texts
// character code by character code; every number sorts before every text.
using TreeValue = std::variant<double, std::string>;

// Greater values and equal ones go to the left of a node, smaller ones to its
// right, so an in-order walk lists the values from the largest down.
class KeyedTree {
public:
    static constexpr int32_t kGrowthStep = 50;

    KeyedTree();

    // Stores the value; returns the index of its node.
    int32_t Add(const TreeValue& value);
    // The stored value equal to key, or none.
    std::optional<TreeValue> Find(const TreeValue& key) const;
    // ", v1, v2, ..." from the largest value down; "" for an empty tree.
    std::string Traverse() const;
    // Takes the first node holding key out of the tree and returns its value;
    // none (and nothing changed) when no node holds it.
    std::optional<TreeValue> RemoveNode(const TreeValue& key);
    // Fails with error 5 (invalid argument) unless index names a node that is
    // in the tree.
    void CheckIndex(int32_t index) const;
    int32_t Count() const { return count_; }
    // The value of a node in the tree (CheckIndex first).
    const TreeValue& ValueAt(int32_t index) const;
    // Empties the tree and gives its node records back; the next Add grows
    // them again.
    void RemoveAll();

    // Node records, free or used (slot 0, which never holds a node, not
    // counted).
    int32_t Capacity() const { return static_cast<int32_t>(nodes_.size()) - 1; }
    // The root's index, 0 when the tree is empty.
    int32_t Root() const { return root_; }

private:
    static constexpr int32_t kNone = -1;
    static constexpr int32_t kFreeMark = -5;
    struct Node {
        TreeValue value = 0.0;
        int32_t parent = kNone, left = kNone, right = kNone;
    };

    void GrowNodes(int32_t k);
    void FreeNode(int32_t i);
    int32_t LocateKey(const TreeValue& key) const;
    // Hangs the subtree whose root is `sub` below the first empty link met
    // walking down from `from` by the subtree root's value.
    void AttachSubtree(int32_t from, int32_t sub);
    // Points the link of i's parent (or the root) that held i at `with`.
    void ReplaceInParent(int32_t i, int32_t with);

    std::vector<Node> nodes_;
    int32_t root_ = 0;
    int32_t freeHead_ = 0;
    int32_t count_ = 0;
};

// A quaternion (w, x, y, z).
class Quaternion {
public:
    Quaternion() = default;
    Quaternion(double w, double x, double y, double z) : c_{w, x, y, z} {}
    // Scales the quaternion to length 1 and returns its former length. A
    // quaternion of length 0, or with a component that is not finite, cannot
    // be scaled: it is left as it was (the result is then 0 or NaN).
    double normalize();
    const std::array<double, 4>& Components() const { return c_; }

private:
    std::array<double, 4> c_{0, 0, 0, 0};
};

}  // namespace morv
