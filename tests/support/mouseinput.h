#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Mouse events sent straight to a widget, with the buttons held as given.
inline void sendMouse(QWidget *w, QEvent::Type type, Qt::MouseButton button,
    Qt::MouseButtons buttons, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, modifiers);
    QCoreApplication::sendEvent(w, &event);
}

// Press, move in steps and release with one button, as a user drags.
inline void drag(QWidget *w, Qt::MouseButton button, QPoint from, QPoint to)
{
    sendMouse(w, QEvent::MouseButtonPress, button, button, from);
    for (int step = 1; step <= 8; ++step)
        sendMouse(w, QEvent::MouseMove, Qt::NoButton, button, from + (to - from) * step / 8);
    sendMouse(w, QEvent::MouseButtonRelease, button, Qt::NoButton, to);
}

// The same drag delivered through the window, as the window system delivers
// a user's: the window's own dispatch runs (the implicit grab, the context
// menu request of the right button). Positions are w's.
inline void dragThroughWindow(QWidget *w, Qt::MouseButton button, QPoint from, QPoint to)
{
    QWidget *top = w->window();
    QWindow *window = top->windowHandle();
    const auto at = [&](QPoint pos) { return w->mapTo(top, pos); };
    QTest::mouseMove(window, at(from));
    QTest::mousePress(window, button, Qt::NoModifier, at(from));
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(window, at(from + (to - from) * step / 8));
    QTest::mouseRelease(window, button, Qt::NoModifier, at(to));
}
