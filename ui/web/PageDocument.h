// The generated document a page of the browser view holds, as the view wrote
// it: what the kept pages compare and the document writer writes into.
#pragma once

#include <QByteArray>

struct TPageDocument {
    QByteArray bytes;      // the bytes last written, parsed or not
    bool parsed = false;   // the bytes are parsed: the page may be shown with them
    bool writable = false; // a finished generated document: a write goes into it
    int writes = 0;        // writes into it since it was loaded

    // The page is leaving the document: nothing of it is kept or written into.
    void Forget() {
        writable = false;
        parsed = false;
        bytes.clear();
    }
};
