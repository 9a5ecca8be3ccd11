// Waits that keep the event loop turning, for the tests and the benchmarks:
// a nested event loop polled by a timer, never the sleeping polls of Qt Test,
// which starve the browser views. Qt Core only, so that any program can use it.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

// Runs the event loop until pred() holds or timeoutMs passes; true once pred()
// was seen to hold. It is not asked again after that: a predicate that reads a
// page may see the page change the moment after. pred() is asked every pollMs;
// a benchmark that times the wait itself asks more often.
inline bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 15000, int pollMs = 5) {
    if (pred()) return true;
    bool held = false;
    QEventLoop loop;
    QTimer poll, limit;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (held || !pred()) return;
        held = true;
        loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(pollMs);
    limit.setSingleShot(true);
    limit.start(timeoutMs);
    loop.exec();
    return held || pred();
}

// Lets the event loop run for a while (for "nothing more happens" checks).
inline void Settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
