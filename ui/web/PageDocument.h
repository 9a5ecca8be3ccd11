// The generated document a page of the browser view holds, as the view wrote
// it: what the kept pages compare and the document writer writes into.
#pragma once

#include <QByteArray>

struct TPageDocument {
    QByteArray bytes;      // the bytes last written, parsed or not
    bool parsed = false;   // the bytes are parsed: the page may be shown with them
    bool writable = false; // a finished generated document: a write goes into it
    int writes = 0;        // writes into it since it was loaded
    int height = -1;       // the body's scrollHeight as the document last reported it; -1: not yet

    // The page is leaving the document: nothing of it is kept or written into.
    void Forget() {
        writable = false;
        parsed = false;
        height = -1;
        bytes.clear();
    }
};
