// The window's skin: its style sheet and the colours the drawing code reads,
// kept in the program's resources.
#pragma once

#include <QColor>
#include <QString>

struct TSkin {
    QString styleSheet;
    QColor activeFontColor; // the text colour of the active tab section
};

TSkin LoadSkin();
