// Holds a browser view's loads back while the view waits to be first shown,
// or while it is held: a navigation or a written document is only remembered
// then, the last one counting, and handed back once nothing holds the view.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class TLoadGate {
public:
    // What was remembered: a written document, else a navigation (empty url
    // when nothing was).
    struct TLoad {
        QString url;
        std::optional<QByteArray> bytes;
    };

    bool IsOpen() const { return !m_untilShown && !m_held; }
    void CloseUntilShown() { m_untilShown = true; }
    void Hold() { m_held = true; }
    // Each is true when it opened the gate: load what Take() gives.
    bool Shown();
    bool Resume();

    // Only the last navigation or written document loads: a navigation
    // drops the document written before it, a document outweighs the
    // navigation before it.
    void RememberNavigation(const QString& url);
    void RememberDocument(const QByteArray& bytes);
    TLoad Take();

private:
    bool m_untilShown = false; // hidden so far: loads wait for the first show
    bool m_held = false;       // loads wait for Resume()
    TLoad m_waiting;
};
