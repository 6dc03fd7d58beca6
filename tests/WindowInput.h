// Input for the window tests: key and mouse events sent straight to a widget, and waits that let
// the event loop run (the clock, the file watch and the clip writer report through it).
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs the event loop for ms milliseconds.
inline void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() holds or ms pass; false when the time ran out.
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        Wait(10);
    }
    return true;
}

inline void Key(QWidget& w, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                bool autoRepeat = false) {
    QKeyEvent ev(type, key, mods, QString(), autoRepeat);
    QApplication::sendEvent(&w, &ev);
}

inline void Press(QWidget& w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Key(w, QEvent::KeyPress, key, mods);
    Key(w, QEvent::KeyRelease, key, mods);
}

inline void Click(QWidget& w, Qt::MouseButton button, QPoint at) {
    QMouseEvent ev(QEvent::MouseButtonPress, QPointF(at), w.mapToGlobal(QPointF(at)), button, button, Qt::NoModifier);
    QApplication::sendEvent(&w, &ev);
}
