// The window's private messages, by the numbers the design gives them, and how
// they travel: as posted events in Qt's user range (QEvent::User + number).
#pragma once

#include <QCoreApplication>
#include <QEvent>

enum : int {
    WM_SEARCH_DONE = 1245,   // the search worker found rows
    WM_SEARCH_FAILED = 1246, // the search failed or found nothing
    WM_UPDATE_DONE = 1055,   // the update worker started the new program
    WM_UPDATE_FAILED = 1056, // the update failed
    WM_SYSMENU_POPUP = 787,  // the taskbar button asks for the window menu
};

inline QEvent::Type MessageEventType(int message) {
    return static_cast<QEvent::Type>(QEvent::User + message);
}

// The message number an event carries, or -1 for any other event.
inline int EventMessage(const QEvent* e) {
    const int type = static_cast<int>(e->type());
    return type > QEvent::User && type <= QEvent::MaxUser ? type - QEvent::User : -1;
}

// Posts the message to the window; safe from any thread.
inline void PostWindowMessage(QObject* window, int message) {
    QCoreApplication::postEvent(window, new QEvent(MessageEventType(message)));
}
