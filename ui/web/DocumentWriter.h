// Writes generated documents into the pages of one browser view, the way a
// stream write into the old engine's document did: into the finished
// generated document a page holds (a fresh one every so many writes), or as
// a new document. A write is complete once the pictures of the written
// document have arrived, and only the latest write is reported.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class TWebPage;

class TDocumentWriter : public QObject {
    Q_OBJECT
public:
    explicit TDocumentWriter(QObject* parent = nullptr);

    // Off: every write of every view loads a new document (for comparisons).
    static void SetInPlaceWrites(bool on);
    static bool InPlaceWrites();

    // Sets a new page up to report to the writer: its documents parsed, its
    // writes complete.
    void Attach(TWebPage* page);
    // Gives the page the bytes as its document.
    void Write(TWebPage* page, const QByteArray& bytes);
    // A page out of sight that already holds the bytes stands for a write:
    // it is shown from its top, and complete once the event loop turns.
    void Revisit(TWebPage* page);
    // The page's load is over: whether its document takes writes from now on.
    void LoadFinished(TWebPage* page, bool ok);
    // A new document is on its way into the page shown: nothing written
    // before it is reported any more.
    void Abandon();
    // The page is about to be deleted: no write waits on it any more.
    void Discard(const TWebPage* page);
    // The page the latest write goes into, until it is parsed there.
    TWebPage* Target() const { return m_target; }
    // The latest write goes into the document the target holds (else it
    // loads a new document there).
    bool TargetWrittenInPlace() const { return m_target && m_inPlace; }

signals:
    void Parsed(TWebPage* page);        // the latest write is parsed in the page: show it
    void Completed();                   // the latest write is complete, pictures included
    void HeightChanged(TWebPage* page); // the page's document reported a new height (Document().height)

private:
    void WriteInPlace(TWebPage* page, const QByteArray& bytes);
    void MarkParsed(TWebPage* page);
    void ReadReport(TWebPage* page, const QString& report);
    void Settle(TWebPage* page, quint64 serial); // the page's write of that serial is complete
    void Complete();                             // reports the pending write complete, once

    TWebPage* m_target = nullptr;
    bool m_inPlace = false;  // see TargetWrittenInPlace()
    quint64 m_serial = 0;    // writes in place and revisits issued
    quint64 m_completed = 0; // the last of them reported complete
};
