/*
 * Keeps one shown slot and a list of hidden slots, each pairing a page with its own view in one
 * stacked layout. A new document goes into the shown page while it holds nothing parsed, else into
 * a spare hidden slot: one holding nothing parsed, a new one while under the limit, or the one
 * shown longest ago. SetCurrent swaps a hidden slot with the shown one, and every deletion emits
 * Discarding first.
 */
#include "ui/web/KeptPages.h"

#include <QStackedLayout>
#include <QWebEngineView>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "ui/web/WebPage.h"

TKeptPages::TKeptPages(QWidget* owner, std::function<TWebPage*()> newPage)
    : QObject(owner), m_owner(owner), m_newPage(std::move(newPage)) {
    m_stack = new QStackedLayout(owner);
    // StackAll leaves every view visible to the engine, with only the current one on top.
    m_stack->setStackingMode(QStackedLayout::StackAll);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_current.view = NewView();
    m_current.page = m_newPage();
    m_current.view->setPage(m_current.page);
}

TKeptPages::~TKeptPages() {
    // The pages must go before the views that show them; the view on top
    // goes with the owner.
    std::vector<TSlot> all = std::exchange(m_hidden, {});
    // The shown slot joins the rest with its page cleared, so Delete leaves its view to the owner.
    all.push_back({std::exchange(m_current.page, nullptr), m_current.view, 0});
    for (const TSlot& slot : all)
        Delete(slot);
}

QWebEngineView* TKeptPages::NewView() {
    auto* view = new QWebEngineView(m_owner);
    view->setAcceptDrops(false); // a dropped file would open it in the view
    m_stack->addWidget(view);
    return view;
}

void TKeptPages::Delete(const TSlot& slot) {
    // The page is detached from its view before it is deleted, so the view never holds a deleted
    // page.
    slot.view->setPage(nullptr);
    delete slot.page;
    if (slot.view != m_current.view) delete slot.view;
}

void TKeptPages::SetLimit(int count) {
    m_limit = std::max(0, count);
    // Hidden slots go from the front: lowering the limit from 3 to 1 with three hidden deletes the
    // first two.
    while (static_cast<int>(m_hidden.size()) > m_limit) {
        const TSlot slot = m_hidden.front();
        m_hidden.erase(m_hidden.begin());
        emit Discarding(slot.page);
        Delete(slot);
    }
}

TWebPage* TKeptPages::Holding(const QByteArray& bytes) const {
    for (const TSlot& slot : m_hidden) {
        const TPageDocument& document = slot.page->Document();
        if (document.parsed && document.bytes == bytes) return slot.page;
    }
    return nullptr;
}

TWebPage* TKeptPages::PageForNewDocument() {
    const TPageDocument& shown = m_current.page->Document();
    return shown.parsed && !shown.bytes.isEmpty() ? Spare() : m_current.page;
}

TWebPage* TKeptPages::Spare() {
    TSlot* spare = nullptr;
    for (TSlot& slot : m_hidden)
        if (!slot.page->Document().parsed) spare = &slot; // holds nothing worth keeping
    if (!spare && static_cast<int>(m_hidden.size()) < m_limit) {
        TWebPage* page = m_newPage();
        QWebEngineView* view = NewView();
        view->setPage(page);
        m_current.view->raise(); // the new view stays under the one shown
        m_hidden.push_back({page, view, 0});
        spare = &m_hidden.back();
    }
    // The smallest shownAt goes first; a slot never shown keeps 0 and so goes before any shown
    // one.
    if (!spare) // the document shown longest ago makes room
        spare = &*std::min_element(m_hidden.begin(), m_hidden.end(),
                                   [](const TSlot& a, const TSlot& b) { return a.shownAt < b.shownAt; });
    TPageDocument& document = spare->page->Document();
    document.parsed = false; // its document is written over
    document.bytes.clear();
    return spare->page;
}

void TKeptPages::SetCurrent(TWebPage* page) {
    const auto found = std::find_if(m_hidden.begin(), m_hidden.end(),
                                    [page](const TSlot& slot) { return slot.page == page; });
    if (found == m_hidden.end()) return; // shown already
    QWebEngineView* shown = m_current.view;
    // The focus is read before the swap, counting a focus proxy, so it can move to the new view.
    const bool focused = shown->hasFocus() || (shown->focusProxy() && shown->focusProxy()->hasFocus());
    TSlot next = *found;
    m_hidden.erase(found);
    m_hidden.push_back(m_current);
    next.shownAt = ++m_showings;
    m_current = next;
    m_stack->setCurrentWidget(m_current.view);
    if (focused) m_current.view->setFocus(Qt::OtherFocusReason);
}

void TKeptPages::ReleaseCurrent() {
    TWebPage* old = m_current.page;
    // Discarding comes before the deletion so listeners can drop the page.
    emit Discarding(old);
    m_current.view->hide();
    m_current.page = m_newPage();
    m_current.shownAt = 0;
    m_current.view->setPage(m_current.page);
    // The old page is deleted only after the view has its new page.
    delete old;
}

void TKeptPages::Reveal() {
    if (m_current.view->isHidden()) m_current.view->show();
}
