// Result pages in the view and the pager below it.
#include "shell/Unit1.h"

#include "pages/PagerRule.h"
#include "search/ResultPages.h"
#include "ui/MyScrollBar.h"
#include "ui/web/WebBrowser.h"

void TForm1::RenderResults() {
    if (bsSkinComboBox4->currentIndex() == 1)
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

void TForm1::RenderListPage() {
    if (const TAB* tab = CurrentTab()) ShowPage(web, ScrollBar, BuildListPage(*tab));
}

void TForm1::RenderPicturePage() {
    if (const TAB* tab = CurrentTab()) ShowPage(web, ScrollBar, BuildPicturePage(*tab));
}

void TForm1::bsSkinComboBox4Change() {
    TAB* tab = CurrentTab();
    if (!tab) return; // the next tab takes the mode from the list
    tab->DisplayMode = bsSkinComboBox4->currentIndex();
    if (tab->DisplayMode == 1)
        RenderListPage();
    else
        RenderPicturePage();
    web->FocusView();
}

void TForm1::UpdatePager() {
    const TAB* tab = CurrentTab();
    const PagerState state = PagerFor(tab ? tab->PageNo : 0, tab ? tab->PageCount : 0);
    // While a request runs (a tab shown meanwhile) the pager stays off: only
    // one request may use the search component.
    const bool idle = !m_requestRunning;
    IndexBut->setEnabled(idle && state.first);
    BackBut->setEnabled(idle && state.previous);
    NextBut->setEnabled(idle && state.next);
    TailBut->setEnabled(idle && state.last);
    QSignalBlocker block(ComboBoxPage);
    ComboBoxPage->clear();
    for (int i = 1; i <= state.pageCount; ++i)
        ComboBoxPage->addItem(QString::number(i));
    ComboBoxPage->setCurrentIndex(state.currentIndex);
}

void TForm1::GoToPage() {
    m_pageChange = true;
    EnableFilterBar(false);
    CreateSearchWorker();
}

void TForm1::IndexButClick() {
    m_page = 1;
    GoToPage();
}

void TForm1::BackButClick() {
    m_page = m_page - 1;
    GoToPage();
}

void TForm1::NextButClick() {
    m_page = m_page + 1;
    GoToPage();
}

void TForm1::TailButClick() {
    m_page = ComboBoxPage->count();
    GoToPage();
}

void TForm1::ComboBoxPageChange(int index) {
    if (index + 1 == m_page) return;
    m_page = index + 1;
    GoToPage();
}
