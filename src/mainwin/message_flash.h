#pragma once
// The blinking of a message text (the operation panel's message label, the
// status bar) as a timed sequence that a window timer drives: the window
// never sleeps. The label's text stays readable throughout: its warning
// colours blink, not its text. The status bar's text blinks and comes back.
// A newer message written while it blinks ends the blinking at once and is
// left standing; the old text is never put back over it.
#include <string>
#include <vector>

namespace morv {

// What blinks: a text and, for a label, its warning colours.
class IFlashTarget {
public:
    virtual ~IFlashTarget() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    // Warning colours on (white text on dark red, which keeps the text
    // readable); off restores the label's own.
    virtual void SetAlert(bool on) = 0;
};

class MessageFlash {
public:
    enum class Action { Blank, Show, Plain, Alert };
    struct Step {
        int delayMs;  // wait before the action
        Action action;
    };
    // The operation panel's label: warning colours at once, then four times
    // 75 ms (after a first 75 ms) in its own colours and 150 ms in the
    // warning colours; then its own colours back. The text stays.
    static MessageFlash Caption(IFlashTarget& target);
    // The status bar: 75 ms, then four times 170 ms blank and 130 ms shown.
    static MessageFlash Status(IFlashTarget& target);

    // Keeps the text (and switches the alert on); returns the wait before
    // the first step.
    int Start();
    // Runs the step that is due; returns the wait before the next one, or
    // -1 when the blinking has ended.
    int Tick();
    bool Active() const { return active_; }

private:
    MessageFlash(IFlashTarget& target, std::vector<Step> steps, bool alert)
        : target_(target), steps_(std::move(steps)), alert_(alert) {}
    void Finish(bool restoreText);

    IFlashTarget& target_;
    std::vector<Step> steps_;
    bool alert_;
    std::size_t next_ = 0;
    bool active_ = false;
    std::string kept_;
    std::string written_;
};

}  // namespace morv
