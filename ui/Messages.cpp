/*
 * Converts message numbers to and from Qt user event types.
 */
#include "ui/Messages.h"

#include <QCoreApplication>
#include <QEvent>

int EventMessage(const QEvent* e) {
    const int type = static_cast<int>(e->type());
    // User + 1245 yields 1245; User itself yields -1.
    return type > QEvent::User && type <= QEvent::MaxUser ? type - QEvent::User : -1;
}

void PostWindowMessage(QObject* window, int message) {
    QCoreApplication::postEvent(window, new QEvent(static_cast<QEvent::Type>(QEvent::User + message)));
}
