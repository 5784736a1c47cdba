/*
 * Keeps numbers and strings in an unbalanced binary search tree whose nodes live in one array and
 * refer to each other by index, so growing the array breaks no link. Greater or equal values go
 * left and smaller ones right, and adding, searching and removal all rely on that. Unused slots
 * form a free list that Add takes from and RemoveNode returns to. A quaternion's normalisation is
 * here as well.
 */
#include "core/keyed_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/numtext.h"
#include "core/tracer.h"

namespace morv {

namespace {

// -1, 0 or 1 as a is smaller than, equal to or greater than b.
int Compare(const TreeValue& a, const TreeValue& b) {
    // Values of different types are ordered by their place in the variant alone, so the std::get
    // calls below can't meet the wrong type.
    if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
    if (const double* x = std::get_if<double>(&a)) {
        const double y = std::get<double>(b);
        return *x < y ? -1 : (*x > y ? 1 : 0);
    }
    const std::string& s = std::get<std::string>(a);
    const std::string& t = std::get<std::string>(b);
    for (std::size_t i = 0; i < s.size() && i < t.size(); ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is
        // signed.
        const auto c = static_cast<unsigned char>(s[i]), d = static_cast<unsigned char>(t[i]);
        if (c != d) return c < d ? -1 : 1;
    }
    return s.size() == t.size() ? 0 : (s.size() < t.size() ? -1 : 1);
}

std::string ValueText(const TreeValue& v) {
    if (const double* x = std::get_if<double>(&v)) return NumText(*x);
    return std::get<std::string>(v);
}

}  // namespace

KeyedTree::KeyedTree() {
    nodes_.resize(1);
    GrowNodes(kGrowthStep);
}

void KeyedTree::GrowNodes(int32_t k) {
    const auto first = static_cast<int64_t>(nodes_.size());
    if (first + k - 1 > std::numeric_limits<int32_t>::max()) Fail(err::Overflow, "Overflow");
    nodes_.resize(static_cast<std::size_t>(first + k));
    for (int64_t i = first; i < first + k; ++i) {
        Node& n = nodes_[static_cast<std::size_t>(i)];
        n = Node{};
        // Free slots are chained through left, and the last new one points to the old head. Slot 0
        // never holds a value, so 0 ends the chain.
        n.left = i + 1 < first + k ? static_cast<int32_t>(i + 1) : freeHead_;
        n.right = kFreeMark;
    }
    freeHead_ = static_cast<int32_t>(first);
}

void KeyedTree::FreeNode(int32_t i) {
    Node& n = nodes_[static_cast<std::size_t>(i)];
    n.value = -5.0;
    n.parent = kNone;
    n.left = freeHead_;
    n.right = kFreeMark;
    freeHead_ = i;
}

int32_t KeyedTree::Add(const TreeValue& value) {
    if (freeHead_ == 0) GrowNodes(kGrowthStep);
    if (count_ == std::numeric_limits<int32_t>::max()) Fail(err::Overflow, "Overflow");
    const int32_t i = freeHead_;
    Node& n = nodes_[static_cast<std::size_t>(i)];
    // The next free slot must be read before the links are cleared; clearing right also removes
    // the free mark that CheckIndex looks for.
    freeHead_ = n.left;
    n.parent = n.left = n.right = kNone;
    n.value = value;
    if (root_ == 0) root_ = i;
    else AttachSubtree(root_, i);
    ++count_;
    return i;
}

// Only the subtree's top value is compared on the way down, so everything below it must belong in
// the same gap. The node at from must be in use.
void KeyedTree::AttachSubtree(int32_t from, int32_t sub) {
    const TreeValue& v = nodes_[static_cast<std::size_t>(sub)].value;
    int32_t at = from;
    for (;;) {
        Node& n = nodes_[static_cast<std::size_t>(at)];
        int32_t& link = Compare(v, n.value) >= 0 ? n.left : n.right;
        if (link == kNone) {
            link = sub;
            nodes_[static_cast<std::size_t>(sub)].parent = at;
            return;
        }
        at = link;
    }
}

// Among equal values the one nearest the root is found, which is therefore also the one RemoveNode
// takes out.
int32_t KeyedTree::LocateKey(const TreeValue& key) const {
    int32_t at = root_ == 0 ? kNone : root_;
    while (at != kNone) {
        const Node& n = nodes_[static_cast<std::size_t>(at)];
        const int c = Compare(key, n.value);
        if (c == 0) return at;
        at = c < 0 ? n.right : n.left;
    }
    return kNone;
}

std::optional<TreeValue> KeyedTree::Find(const TreeValue& key) const {
    const int32_t i = LocateKey(key);
    if (i == kNone) return std::nullopt;
    return nodes_[static_cast<std::size_t>(i)].value;
}

// Left is visited first, so values come out in descending order: 2, 5 and 3 added give 5, 3, 2.
// Each is preceded by a comma and a space, the first one too.
std::string KeyedTree::Traverse() const {
    // In order without recursion: a tree of sorted additions is a list as
    // deep as it is long.
    std::string out;
    std::vector<int32_t> pending;
    int32_t at = root_ == 0 ? kNone : root_;
    while (at != kNone || !pending.empty()) {
        while (at != kNone) {
            pending.push_back(at);
            at = nodes_[static_cast<std::size_t>(at)].left;
        }
        at = pending.back();
        pending.pop_back();
        out += ", " + ValueText(nodes_[static_cast<std::size_t>(at)].value);
        at = nodes_[static_cast<std::size_t>(at)].right;
    }
    return out;
}

void KeyedTree::ReplaceInParent(int32_t i, int32_t with) {
    const int32_t p = nodes_[static_cast<std::size_t>(i)].parent;
    if (p == kNone) {
        root_ = with == kNone ? 0 : with;
    } else {
        Node& pn = nodes_[static_cast<std::size_t>(p)];
        (pn.left == i ? pn.left : pn.right) = with;
    }
    if (with != kNone) nodes_[static_cast<std::size_t>(with)].parent = p;
}

std::optional<TreeValue> KeyedTree::RemoveNode(const TreeValue& key) {
    const int32_t i = LocateKey(key);
    if (i == kNone) return std::nullopt;
    // A copy, because FreeNode overwrites the slot while its links and value are still needed.
    const Node n = nodes_[static_cast<std::size_t>(i)];
    if (n.left == kNone || n.right == kNone) {
        // A leaf leaves an empty link; a single child takes the node's place.
        ReplaceInParent(i, n.left != kNone ? n.left : n.right);
    } else if (n.parent == kNone) {
        // The root: its left child becomes the root and the right subtree
        // hangs in again below it.
        ReplaceInParent(i, n.left);
        AttachSubtree(root_, n.right);
    } else {
        // Both subtrees compare with every ancestor as the removed node did, so the left one lands
        // in the emptied link and the right one, being smaller, at the end of its chain of right
        // links. With 5 removed from above 8 and 3, 8 takes its place and 3 hangs to the right of
        // 8.
        ReplaceInParent(i, kNone);
        AttachSubtree(root_, n.left);
        AttachSubtree(root_, n.right);
    }
    FreeNode(i);
    --count_;
    return n.value;
}

void KeyedTree::CheckIndex(int32_t index) const {
    if (index < 1 || index > Capacity() || nodes_[static_cast<std::size_t>(index)].right == kFreeMark)
        Fail(err::InvalidArgument, "Invalid procedure call or argument");
}

// The reference holds only until the nodes are next resized or this one is removed.
const TreeValue& KeyedTree::ValueAt(int32_t index) const {
    CheckIndex(index);
    return nodes_[static_cast<std::size_t>(index)].value;
}

void KeyedTree::RemoveAll() {
    root_ = 0;
    freeHead_ = 0;
    count_ = 0;
    // Slot 0 stays, so the next Add finds no free slot and grows the array from index 1 again.
    nodes_.resize(1);
}

double Quaternion::normalize() {
    // Scaled by the largest component first, so that no square overflows.
    double scale = 0;
    // Once scale is NaN, std::max keeps returning it because it is the first argument, so a later
    // component can't hide it.
    for (double c : c_) scale = std::isnan(c) ? c : std::max(scale, std::fabs(c));
    // All zeros return 0, and a NaN or infinite component returns NaN; the components stay as they
    // were.
    if (!(scale > 0) || !std::isfinite(scale)) return scale == 0 ? 0 : std::numeric_limits<double>::quiet_NaN();
    double sum = 0;
    for (double c : c_) sum += (c / scale) * (c / scale);
    const double length = scale * std::sqrt(sum);
    // For 3 and 4 with the rest zero, scale is 4 and sum 1.5625, giving length 5 and components
    // 0.6 and 0.8.
    for (double& c : c_) c = c / scale / std::sqrt(sum);
    return length;
}

}  // namespace morv
