#pragma once
// Helpers shared by the window tests.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

namespace morv::test {

// Pumps events until `done` or the limit. The limit only ends a failing
// wait: it is generous so that a loaded machine does not fail a sound test.
inline void WaitFor(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Types a whole value into a box as a user does, and commits it (Return or
// leaving the box): the box's handlers see the edit, then the commit.
inline void EnterText(QLineEdit* e, const QString& text) {
    e->setText(text);
    emit e->textEdited(text);
    emit e->editingFinished();
}

// Presses and releases a key on a control, as the keyboard does.
inline void Key(QWidget* to, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &release);
}

inline void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Answers the modal windows that come up, in order: each step is given the
// modal window and returns false when it is not the one it waits for.
class ModalScript {
public:
    using Step = std::function<bool(QWidget*)>;
    explicit ModalScript(std::deque<Step> steps) : steps_(std::move(steps)) { Later(0); }
    ~ModalScript() { *alive_ = false; }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;
    bool Done() const { return steps_.empty(); }

private:
    void Later(int ms) {
        QTimer::singleShot(ms, [this, alive = alive_] {
            if (*alive) Poll();
        });
    }
    // A step may open a window of its own (a click that runs a dialog):
    // the next look is due before it runs, and it has left the list.
    void Poll() {
        if (steps_.empty()) return;
        Later(20);
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        Step step = std::move(steps_.front());
        steps_.pop_front();
        if (!step(w)) steps_.push_front(std::move(step));
    }
    std::deque<Step> steps_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace morv::test
