#pragma once
// Steps that may run inside one another (a command calling setters that each
// ask for a refresh): the refresh waits for the end of the outermost step;
// and keystrokes, whose refresh waits for the commit of the value typed.
namespace morv {

class StepNesting {
public:
    // Runs f as one step; true when it was the outermost one.
    template <class F>
    bool Run(F&& f) {
        ++depth_;
        try {
            f();
        } catch (...) {
            --depth_;
            throw;
        }
        return --depth_ == 0;
    }
    bool Running() const { return depth_ > 0; }

private:
    int depth_ = 0;
};

// A keystroke in a box, whose refresh waits for the value's commit: on
// while its handler runs.
class KeystrokeScope {
public:
    template <class F>
    void Run(F&& f) {
        const bool was = on_;
        on_ = true;
        try {
            f();
        } catch (...) {
            on_ = was;
            throw;
        }
        on_ = was;
    }
    bool On() const { return on_; }

private:
    bool on_ = false;
};

}  // namespace morv
