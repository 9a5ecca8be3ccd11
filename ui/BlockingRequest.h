// A request the user waits for (a shop page, converted links, a category's
// children). It runs on a thread of its own while the window's thread waits in
// a local event loop, so the window still paints and can be closed: closing it
// aborts the request at once. Everything else the busy pointer promises still
// holds: the user's input outside the caption is held back, and the window's
// own messages wait until the request is over, so nothing changes under the
// caller's feet.
#pragma once

#include <QWidget>

#include <functional>

// Runs request and returns its result. abort ends the request early; it is
// called (from this thread) when the window is closed meanwhile. Input to
// `usable` (the caption with its buttons) still goes through.
bool RunBlockingRequest(QWidget* window, QWidget* usable, const std::function<void()>& abort,
                        const std::function<bool()>& request);
