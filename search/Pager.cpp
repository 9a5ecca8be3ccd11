// Result pages in the view and the pager below it.
#include "search/SearchWorkspace.h"

#include <QComboBox>
#include <QPushButton>

#include "pages/PagerRule.h"
#include "search/ResultPages.h"
#include "ui/MyScrollBar.h"
#include "ui/web/WebBrowser.h"

void TSearchWorkspace::RenderResults() {
    if (m_c.bsSkinComboBox4->currentIndex() == 1)
        RenderListPage();
    else
        RenderPicturePage();
}

namespace {
void ShowPage(TWebBrowser* web, TMyScrollBar* bar, const std::string& page) {
    WriteHtml(web, page);
    bar->setValue(0); // the view starts at the top
}
} // namespace

void TSearchWorkspace::RenderListPage() {
    if (const TAB* tab = CurrentTab()) ShowPage(m_c.web, m_c.ScrollBar, BuildListPage(*tab));
}

void TSearchWorkspace::RenderPicturePage() {
    if (const TAB* tab = CurrentTab()) ShowPage(m_c.web, m_c.ScrollBar, BuildPicturePage(*tab));
}

void TSearchWorkspace::bsSkinComboBox4Change() {
    TAB* tab = CurrentTab();
    if (!tab) return; // the next tab takes the mode from the list
    tab->DisplayMode = m_c.bsSkinComboBox4->currentIndex();
    if (tab->DisplayMode == 1)
        RenderListPage();
    else
        RenderPicturePage();
    m_c.web->FocusView();
}

void TSearchWorkspace::UpdatePager() {
    const TAB* tab = CurrentTab();
    const PagerState state = PagerFor(tab ? tab->PageNo : 0, tab ? tab->PageCount : 0);
    // While a request runs (a tab shown meanwhile) the pager stays off: only
    // one request may use the search component.
    const bool idle = !m_requestRunning;
    m_c.IndexBut->setEnabled(idle && state.first);
    m_c.BackBut->setEnabled(idle && state.previous);
    m_c.NextBut->setEnabled(idle && state.next);
    m_c.TailBut->setEnabled(idle && state.last);
    QSignalBlocker block(m_c.ComboBoxPage);
    m_c.ComboBoxPage->clear();
    for (int i = 1; i <= state.pageCount; ++i)
        m_c.ComboBoxPage->addItem(QString::number(i));
    m_c.ComboBoxPage->setCurrentIndex(state.currentIndex);
}

void TSearchWorkspace::GoToPage() {
    m_pageChange = true;
    EnableFilterBar(false);
    CreateSearchWorker();
}

void TSearchWorkspace::IndexButClick() {
    m_page = 1;
    GoToPage();
}

void TSearchWorkspace::BackButClick() {
    m_page = m_page - 1;
    GoToPage();
}

void TSearchWorkspace::NextButClick() {
    m_page = m_page + 1;
    GoToPage();
}

void TSearchWorkspace::TailButClick() {
    m_page = m_c.ComboBoxPage->count();
    GoToPage();
}

void TSearchWorkspace::ComboBoxPageChange(int index) {
    if (index + 1 == m_page) return;
    m_page = index + 1;
    GoToPage();
}
