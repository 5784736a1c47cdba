#pragma once
// Helpers shared by the window tests.
#include <QApplication>
#include <QElapsedTimer>
#include <functional>

namespace morv::test {

// Pumps events until `done` or the limit. The limit only ends a failing
// wait: it is generous so that a loaded machine does not fail a sound test.
inline void WaitFor(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

inline void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace morv::test
