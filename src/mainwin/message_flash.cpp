/*
 * Plays a list of timed steps on a text target while the caller owns the timer: Start returns the
 * first wait, and each Tick runs one step and returns the next wait, or -1 at the end. kept_ is
 * the text found at the start and written_ the text the flash expects to see, so a difference from
 * written_ reveals a newer message.
 */
#include "mainwin/message_flash.h"

namespace morv {

namespace {
using Action = MessageFlash::Action;

std::vector<MessageFlash::Step> Blinks(int first, int off, int on, Action offAction, Action onAction) {
    std::vector<MessageFlash::Step> s;
    for (int i = 0; i < 4; ++i) {
        // Only the first delay includes "first": Status waits 245, 130, 170, 130 ms and so on.
        s.push_back({(i == 0 ? first : 0) + off, offAction});
        s.push_back({on, onAction});
    }
    return s;
}
}  // namespace

MessageFlash MessageFlash::Caption(IFlashTarget& target) {
    return MessageFlash(target, Blinks(75, 75, 150, Action::Plain, Action::Alert), true);
}

MessageFlash MessageFlash::Status(IFlashTarget& target) {
    return MessageFlash(target, Blinks(75, 170, 130, Action::Blank, Action::Show), false);
}

int MessageFlash::Start() {
    if (active_) Finish(true);  // a second flash starts from the real text
    kept_ = target_.Text();
    written_ = kept_;
    next_ = 0;
    active_ = true;
    if (alert_) target_.SetAlert(true);
    return steps_.front().delayMs;
}

int MessageFlash::Tick() {
    if (!active_) return -1;
    if (target_.Text() != written_) {
        // Someone wrote a newer message: it stays.
        Finish(false);
        return -1;
    }
    switch (steps_[next_].action) {
        case Action::Blank:
        case Action::Show:
            written_ = steps_[next_].action == Action::Blank ? std::string() : kept_;
            target_.SetText(written_);
            break;
        case Action::Plain:
        case Action::Alert:
            target_.SetAlert(steps_[next_].action == Action::Alert);
            break;
    }
    if (++next_ == steps_.size()) {
        Finish(true);
        return -1;
    }
    return steps_[next_].delayMs;
}

void MessageFlash::Finish(bool restoreText) {
    active_ = false;
    // The old text returns only if the flash changed it and its own text still stands there, as
    // when a restart interrupts a blank phase.
    if (restoreText && written_ != kept_ && target_.Text() == written_) target_.SetText(kept_);
    if (alert_) target_.SetAlert(false);
}

}  // namespace morv
