#pragma once
// Helpers for driving the windows in tests: fill boxes by name, press
// buttons by name, and act on a modal window once it has opened.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <memory>

namespace morv::test {

inline QLineEdit* Edit(QWidget* w, const char* name) {
    auto* e = w->findChild<QLineEdit*>(name);
    EXPECT_NE(e, nullptr) << name;
    return e;
}
inline void Type(QWidget* w, const char* name, const QString& text) {
    if (auto* e = Edit(w, name)) e->setText(text);
}
inline QString Text(QWidget* w, const char* name) {
    auto* e = Edit(w, name);
    return e ? e->text() : QString();
}
inline void Press(QWidget* w, const char* name) {
    auto* b = w->findChild<QAbstractButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
}
inline bool Checked(QWidget* w, const char* name) {
    auto* b = w->findChild<QAbstractButton*>(name);
    EXPECT_NE(b, nullptr) << name;
    return b && b->isChecked();
}

// Runs act on the next modal window of type W once it shows; the caller
// then opens it (the opening call returns when act has closed it).
template <class W>
void WhenModal(std::function<void(W*)> act) {
    auto* timer = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, tries] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w && ++*tries < 500) return;
        timer->stop();
        timer->deleteLater();
        if (!w) {
            ADD_FAILURE() << "the modal window did not open";
            return;
        }
        act(w);
        if (w->isVisible()) w->reject();  // never leave a test hanging
    });
    timer->start();
}

}  // namespace morv::test
