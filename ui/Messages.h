// The window's private messages, by the numbers the design gives them, and how
// they travel: as posted events in Qt's user range (QEvent::User + number).
// The numbers need no Qt, so the update component, which has no window, posts
// the same ones through its window's interface.
#pragma once

class QEvent;
class QObject;

enum TWindowMessage : int {
    WM_SEARCH_DONE = 1245,   // the search worker found rows
    WM_SEARCH_FAILED = 1246, // the search failed or found nothing
    WM_UPDATE_DONE = 1055,   // the update worker started the new program
    WM_UPDATE_FAILED = 1056, // the update failed
    WM_SYSMENU_POPUP = 787,  // the taskbar button asks for the window menu
};

// The message number an event carries, or -1 for any other event.
int EventMessage(const QEvent* e);

// Posts the message to the window; safe from any thread.
void PostWindowMessage(QObject* window, int message);
