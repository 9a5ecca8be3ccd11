// The application object, set up one way for the program, its tests and its
// benchmarks: what must happen before it exists (the HTTP library, the
// browser views' own URL scheme, one GL context for every view), then its
// name, desktop file and style.
#pragma once

#include <QApplication>

// Runs before the QApplication base is constructed.
class TApplicationPrelude {
protected:
    TApplicationPrelude();
};

// No Q_OBJECT: moc wants the QObject base first, and nothing here needs it.
class TApplication : private TApplicationPrelude, public QApplication {
public:
    TApplication(int& argc, char** argv);

    // Before the application exists: keeps the web engine's start-up report
    // and Chromium's log lines off the terminal, so that a start prints only
    // real problems. The user's own QT_LOGGING_RULES and a --log-level in
    // QTWEBENGINE_CHROMIUM_FLAGS still win.
    static void QuietEngine();
};
