#pragma once
#include <QObject>
#include <QTimer>

#include "platform/clock.h"

namespace morv {

// Timed calls on Qt's single-shot timers; calls still pending when the
// object goes are dropped.
class QtTimers : public ITimers {
public:
    void After(int ms, std::function<void()> due) override { QTimer::singleShot(ms, &context_, std::move(due)); }

private:
    QObject context_;
};

}  // namespace morv
