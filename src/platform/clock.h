#pragma once
// Wall-clock time for logs and reports.
#include <ctime>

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

}  // namespace morv
