#pragma once
// Driving modal windows from a test: a step runs once the window is up.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace guitest {

// The visible top-level widget of that objectName, or null.
inline QWidget* topLevel(const QString& objectName)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible())
            return w;
    return nullptr;
}

// Polls every 5 ms until `ready` returns true, then runs `step` once; after 10 s it records a
// failure and runs the step anyway (so that a test waiting on it ends).
inline void when(std::function<bool()> ready, std::function<void()> step)
{
    auto* t = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(t, &QTimer::timeout, [t, clock, ready = std::move(ready), step = std::move(step)] {
        const bool isReady = ready();
        if (!isReady && clock->elapsed() < 10000)
            return;
        if (!isReady)
            ADD_FAILURE() << "the awaited window state never came";
        t->stop();
        t->deleteLater();
        delete clock;
        step();
    });
    t->start(5);
}

// Runs `step` with the window once the top-level window `objectName` is shown.
inline void whenShown(const QString& objectName, std::function<void(QWidget*)> step)
{
    when([objectName] { return topLevel(objectName) != nullptr; },
         [objectName, step = std::move(step)] { step(topLevel(objectName)); });
}

template <class T>
T* child(QWidget* w, const char* name)
{
    return w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

}  // namespace guitest
