// The main window from outside, as the tests and the benchmarks drive it: its
// controls and features found by their object names, and the one test of an
// idle search.
#pragma once

#include <QString>
#include <QWidget>

#include "search/SearchWorkspace.h"
#include "ui/PictureButton.h"

// The window's control or feature of that object name and type; nullptr when
// there is none.
template <class W = QWidget> W* FindIn(const QWidget& window, const char* name) {
    return window.findChild<W*>(QString::fromLatin1(name));
}

// The search is idle: no worker runs, and the window has handled the end of
// the last request (the filter bar is back).
inline bool SearchIdle(const QWidget& window) {
    const auto* search = FindIn<TPictureButton>(window, "bsSkinLinkImage1");
    return g_searchIdle && search && search->isEnabled();
}
