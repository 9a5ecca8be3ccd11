/*
 * Two flags hold loads back; Shown and Resume each clear one and return true only when the other
 * is clear too.
 */
#include "ui/web/LoadGate.h"

#include <utility>

bool TLoadGate::Shown() {
    if (!m_untilShown) return false;
    m_untilShown = false;
    return !m_held;
}

bool TLoadGate::Resume() {
    if (!m_held) return false;
    m_held = false;
    return !m_untilShown;
}

void TLoadGate::RememberNavigation(const QString& url) {
    m_waiting.url = url;
    m_waiting.bytes.reset();
}

void TLoadGate::RememberDocument(const QByteArray& bytes) {
    m_waiting.bytes = bytes;
}

// Hands back the remembered load and leaves an empty one.
TLoadGate::TLoad TLoadGate::Take() {
    return std::exchange(m_waiting, TLoad());
}
