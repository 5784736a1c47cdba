#pragma once
// Wall-clock time for logs and reports, a clock for how long something
// took, and the timed calls of what a window does later (a blinking text).
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

namespace morv {

class IClock {
public:
    virtual ~IClock() = default;
    // Local broken-down time now.
    virtual std::tm Now() const = 0;
};

class SystemClock : public IClock {
public:
    std::tm Now() const override {
        std::time_t t = std::time(nullptr);
        std::tm out{};
        localtime_r(&t, &out);
        return out;
    }
};

class FixedClock : public IClock {
public:
    explicit FixedClock(std::tm t) : t_(t) {}
    std::tm Now() const override { return t_; }
    void Set(std::tm t) { t_ = t; }

private:
    std::tm t_;
};

// Milliseconds on a clock that only moves forwards: how long something took,
// how long ago something happened.
class IMonotonicClock {
public:
    virtual ~IMonotonicClock() = default;
    virtual int64_t Milliseconds() const = 0;
};

class SteadyClock : public IMonotonicClock {
public:
    int64_t Milliseconds() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

// Time that moves only when a test moves it.
class ManualClock : public IMonotonicClock {
public:
    int64_t Milliseconds() const override { return now_; }
    void Advance(int64_t ms) { now_ += ms; }

private:
    int64_t now_ = 0;
};

// Timed calls: the desktop's timers in the program; ManualTimers in tests,
// where time moves only when the test moves it.
class ITimers {
public:
    virtual ~ITimers() = default;
    // Calls `due` once, `ms` milliseconds from now.
    virtual void After(int ms, std::function<void()> due) = 0;
};

class ManualTimers : public ITimers {
public:
    void After(int ms, std::function<void()> due) override {
        pending_.push_back({now_ + ms, next_++, std::move(due)});
    }
    // Moves the time on by ms, making each call that falls due on the way,
    // in the order of their times (calls made meanwhile included).
    void Advance(int ms) {
        const int64_t end = now_ + ms;
        for (;;) {
            auto first = pending_.end();
            for (auto it = pending_.begin(); it != pending_.end(); ++it)
                if (it->at <= end && (first == pending_.end() || std::pair(it->at, it->order) <
                                                                     std::pair(first->at, first->order)))
                    first = it;
            if (first == pending_.end()) break;
            now_ = first->at;
            std::function<void()> due = std::move(first->due);
            pending_.erase(first);
            due();
        }
        now_ = end;
    }
    bool Idle() const { return pending_.empty(); }

private:
    struct Call {
        int64_t at;
        int64_t order;
        std::function<void()> due;
    };
    int64_t now_ = 0;
    int64_t next_ = 0;
    std::vector<Call> pending_;
};

}  // namespace morv
