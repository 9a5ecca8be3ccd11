// The pages of one browser view, kept the way a browser keeps its tabs: the
// page shown, and up to a limit of pages out of sight, each with the document
// it was last given. Every page has a view of its own; the views lie on one
// another in a stacked layout, the page shown on top. The others stay visible
// to the engine, so a page raised shows the frame it already has.
#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <vector>

class QStackedLayout;
class QWebEngineView;
class QWidget;
class TWebPage;

class TKeptPages : public QObject {
    Q_OBJECT
public:
    // Lays the views out in `owner`; `newPage` makes every page, the first
    // one at once.
    TKeptPages(QWidget* owner, std::function<TWebPage*()> newPage);
    ~TKeptPages() override;

    TWebPage* Current() const { return m_current.page; }
    QWebEngineView* CurrentView() const { return m_current.view; }

    // How many pages are kept out of sight besides the one shown; pages over
    // the limit go, those out of sight longest first. 0 (the default): one
    // page only.
    void SetLimit(int count);
    int Limit() const { return m_limit; }
    // A page out of sight whose parsed document has exactly these bytes;
    // nullptr when there is none.
    TWebPage* Holding(const QByteArray& bytes) const;
    // The page a new document goes into: the page shown while it has no
    // parsed document worth keeping, else a page out of sight, so the
    // document shown stays on screen until the new one is parsed.
    TWebPage* PageForNewDocument();
    // Puts a page out of sight on top, keeping the focus the view had.
    void SetCurrent(TWebPage* page);
    // Replaces the page shown by a fresh one that has loaded nothing, and
    // hides its view until Reveal(): a page set into a view on screen starts
    // a renderer all the same, for its empty document.
    void ReleaseCurrent();
    void Reveal();

signals:
    // The page is about to be deleted with its view.
    void Discarding(TWebPage* page);

private:
    struct TSlot {
        TWebPage* page = nullptr;
        QWebEngineView* view = nullptr;
        quint64 shownAt = 0; // the order of the pages' last showing
    };

    QWebEngineView* NewView(); // one more view in the stack, under the others
    TWebPage* Spare();         // a page out of sight to write a new document into
    void Delete(const TSlot& slot);

    QWidget* m_owner;
    std::function<TWebPage*()> m_newPage;
    QStackedLayout* m_stack = nullptr;
    TSlot m_current;
    std::vector<TSlot> m_hidden; // the pages out of sight
    int m_limit = 0;
    quint64 m_showings = 0; // pages put on top so far: the slots' shownAt
};
