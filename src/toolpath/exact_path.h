#pragma once
// The one switch to the exact path.
//
// The engine decides much of its geometry quickly in double precision: a
// quick test (a rough double clearly inside a range, a direction clearly
// inside an arc's span, an estimate of a sign beyond its error bound)
// answers where its stated bound allows, and otherwise leaves the decision
// to the exact Decimal steps. Each such shortcut asks QuickPathsAllowed()
// first; while an ExactPathScope is open on a thread, every shortcut on that
// thread takes its exact path. The answers are the same either way: the
// shortcuts only make them sooner (exact_path_test compares the engine's
// answers both ways, shortcuts_fuzz each shortcut's on random inputs).
//
// An OffsetEngine made with OffsetOptions::doubleShortcuts false opens one
// for each of its runs. (A switch for the thread rather than an argument:
// the shortcuts lie deep inside free functions that the engine calls from
// a dozen files, and reading it costs one load of a thread-local byte.)
namespace morv {

namespace exact_path_detail {
// Whether an ExactPathScope is open on this thread.
extern constinit thread_local bool exactOnly;
}  // namespace exact_path_detail

// False while an ExactPathScope is open on this thread.
[[gnu::always_inline]] inline bool QuickPathsAllowed() { return !exact_path_detail::exactOnly; }

// Every shortcut on this thread takes its exact path while the scope is
// open (with `exact` false: every shortcut may answer again). Scopes nest:
// each gives back what it found.
class ExactPathScope {
public:
    explicit ExactPathScope(bool exact = true) : saved_(exact_path_detail::exactOnly) {
        exact_path_detail::exactOnly = exact;
    }
    ~ExactPathScope() { exact_path_detail::exactOnly = saved_; }
    ExactPathScope(const ExactPathScope&) = delete;
    ExactPathScope& operator=(const ExactPathScope&) = delete;

private:
    bool saved_;
};

}  // namespace morv
