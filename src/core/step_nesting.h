#pragma once
// Steps that may run inside one another (a command calling setters that each
// ask for a refresh): the refresh waits for the end of the outermost step.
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

}  // namespace morv
