// The filter bar and the execution of a search.
#include "search/SearchWorkspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include "search/SearchWorker.h"
#include "search/TabKey.h"
#include "service/Data.h"
#include "service/Request.h"
#include "service/Taobaoke_Items.h"
#include "ui/Messages.h"
#include "ui/MyScrollBar.h"
#include "ui/PictureButton.h"

std::atomic<bool> g_searchIdle{true};

namespace {

const char* const SearchingCaption = "正在搜索商品，请稍后......";
const char* const FoundCaption = "Velmora";
const char* const NotFoundCaption = "Brindlemart";

// Entry of a table at a selector position; empty when nothing is selected.
template <size_t N> std::string TableEntry(const std::array<std::string_view, N>& table, int index) {
    if (index < 0 || index >= static_cast<int>(N)) return {};
    return std::string(table[index]);
}

QString KeywordText(const QComboBox* box) {
    return box->currentText();
}

// The price as the spin edit shows it, in decimal.
std::string SpinText(const QSpinBox* box) {
    return std::to_string(box->value());
}

} // namespace

TSearchWorkspace::TSearchWorkspace(const TSearchControls& controls, TTaobaoke_Items& search,
                                   std::function<QString(const QTreeWidgetItem*)> nodeCid, QObject* parent)
    : QObject(parent), m_c(controls), m_search(search), m_nodeCid(std::move(nodeCid)) {
    setObjectName(QStringLiteral("SearchWorkspace"));
    // The keyword history is kept by AddKeywordHistory alone.
    m_c.bsSkinComboBox1->setInsertPolicy(QComboBox::NoInsert);
    m_c.ComboBoxPage->setMaxVisibleItems(12);
}

TSearchWorkspace::~TSearchWorkspace() {
    StopSearchWorker();
    FreeTabs();
}

void TSearchWorkspace::bsSkinLinkImage1Click() {
    StartSearch();
}

void TSearchWorkspace::Button1Click() {
    if (m_c.Button1->isHidden()) return; // the seller shop is shown
    StartSearch();
}

void TSearchWorkspace::bsSkinComboBoxEx3Change() {
    if (m_tabs.empty()) return;
    StartSearch();
}

void TSearchWorkspace::CategoryChosen() {
    if (!m_treeChangeEnabled) return;
    StartSearch();
}

void TSearchWorkspace::StartSearch() {
    // The worker ends just after posting its completion message: until that
    // message is handled the window is still busy with the request.
    if (!g_searchIdle || m_requestRunning) return;
    NormalizeFilters();
    int index = -1;
    if (FindTab(index)) {
        ShowTab(index);
        return;
    }
    m_page = 1;
    m_pageChange = false;
    AddKeywordHistory();
    m_c.ScrollBar->ResetPos();
    CreateSearchWorker();
    EnableFilterBar(false);
}

void TSearchWorkspace::NormalizeFilters() {
    const QString keyword = KeywordText(m_c.bsSkinComboBox1);
    qsizetype b = 0, e = keyword.size();
    while (b < e && keyword[b].unicode() <= 32)
        ++b;
    while (e > b && keyword[e - 1].unicode() <= 32)
        --e;
    if (b != 0 || e != keyword.size()) m_c.bsSkinComboBox1->setEditText(keyword.mid(b, e - b));

    if (m_c.bsSkinSpinEdit1->value() > m_c.bsSkinSpinEdit2->value()) {
        const int low = m_c.bsSkinSpinEdit2->value();
        m_c.bsSkinSpinEdit2->setValue(m_c.bsSkinSpinEdit1->value());
        m_c.bsSkinSpinEdit1->setValue(low);
    }
    if (m_c.bsSkinComboBoxEx1->currentIndex() > m_c.bsSkinComboBoxEx2->currentIndex()) {
        const int low = m_c.bsSkinComboBoxEx2->currentIndex();
        m_c.bsSkinComboBoxEx2->setCurrentIndex(m_c.bsSkinComboBoxEx1->currentIndex());
        m_c.bsSkinComboBoxEx1->setCurrentIndex(low);
    }
}

std::string TSearchWorkspace::FilterTabKey() const {
    const QTreeWidgetItem* node = m_c.bsSkinTreeView1->currentItem();
    return TabKey(KeywordText(m_c.bsSkinComboBox1).toStdString(),
                  node ? node->text(0).toStdString() : std::string(), SpinText(m_c.bsSkinSpinEdit1),
                  SpinText(m_c.bsSkinSpinEdit2), m_c.bsSkinComboBoxEx3->currentIndex(),
                  m_c.bsSkinComboBoxEx1->currentIndex(), m_c.bsSkinComboBoxEx2->currentIndex(),
                  m_c.bsSkinComboBox3->currentIndex(), m_c.bsSkinCheckRadioBox1->isChecked());
}

bool TSearchWorkspace::FindTab(int& index) {
    const std::string key = FilterTabKey();
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i]->Key == key) {
            index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

void TSearchWorkspace::AddKeywordHistory() {
    const QString keyword = KeywordText(m_c.bsSkinComboBox1);
    if (keyword.isEmpty()) return;
    if (m_c.bsSkinComboBox1->findText(keyword, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
    m_c.bsSkinComboBox1->addItem(keyword);
    m_c.bsSkinComboBox1->setEditText(keyword); // adding may select an entry; the box keeps what was typed
}

void TSearchWorkspace::EnableFilterBar(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_c.bsSkinComboBox1, m_c.bsSkinComboBox3, m_c.bsSkinSpinEdit1, m_c.bsSkinSpinEdit2,
             m_c.bsSkinLinkImage1, m_c.bsSkinComboBoxEx1, m_c.bsSkinComboBoxEx2, m_c.bsSkinComboBoxEx3,
             m_c.bsSkinCheckRadioBox1, m_c.ComboBoxPage, m_c.bsSkinComboBox4})
        w->setEnabled(on);
    if (!on) {
        for (QPushButton* b : {m_c.BackBut, m_c.NextBut, m_c.TailBut, m_c.IndexBut})
            b->setEnabled(false);
    }
}

Tbk_Items_Cond TSearchWorkspace::SearchConditions() const {
    Tbk_Items_Cond cond;
    cond.pid = PublisherId;
    cond.url = ServerUrl + TbkItemsPath;
    cond.keyword = KeywordText(m_c.bsSkinComboBox1).toStdString();
    if (const QTreeWidgetItem* node = m_c.bsSkinTreeView1->currentItem())
        cond.cid = m_nodeCid(node).toStdString();
    cond.start_price = SpinText(m_c.bsSkinSpinEdit1);
    cond.end_price = SpinText(m_c.bsSkinSpinEdit2);
    cond.sort = TableEntry(SortKeys, m_c.bsSkinComboBoxEx3->currentIndex());
    cond.start_credit = TableEntry(CreditNames, m_c.bsSkinComboBoxEx1->currentIndex());
    cond.end_credit = TableEntry(CreditNames, m_c.bsSkinComboBoxEx2->currentIndex());
    cond.area = TableEntry(Areas, m_c.bsSkinComboBox3->currentIndex());
    if (m_c.bsSkinCheckRadioBox1->isChecked()) cond.guarantee = "true";
    cond.page_no = std::to_string(m_requestPage);
    return cond;
}

void TSearchWorkspace::CreateSearchWorker() {
    // A worker that has already reported may still be finishing; let it end
    // before the next one takes over the search component.
    if (m_worker) m_worker->wait();
    g_searchIdle = false;
    m_workerQueued = true;
    // Showing a tab while the request runs sets m_page to that tab's page; the
    // request and its result keep the page asked for here.
    m_requestRunning = true;
    m_requestPage = m_page;
    // The conditions are read once the event loop runs again. The first search
    // is asked for while the window is still being created, before the
    // start-up defaults of the filter bar are set: the end of start-up starts
    // it as soon as they are.
    QMetaObject::invokeMethod(this, &TSearchWorkspace::StartQueuedSearch, Qt::QueuedConnection);
}

void TSearchWorkspace::StartQueuedSearch() {
    if (!m_workerQueued) return; // started already
    m_workerQueued = false;
    m_worker = new TMyThread(this, SearchConditions());
}

void TSearchWorkspace::RunSearch(Tbk_Items_Cond cond) {
    QMetaObject::invokeMethod(
        this, [this] { m_c.window->setWindowTitle(QString::fromUtf8(SearchingCaption)); },
        Qt::QueuedConnection);
    const ATbk_Items_Info* rows = nullptr;
    // An answer without a single item is reported like a failed search: the
    // shopper gets the same message, and no tab is added or moved to an empty
    // page.
    const bool found = m_search.Fetch(std::move(cond), Tbk_Items_Info{}, rows) && !(*rows)[0].title.empty();
    if (found) m_results = rows;
    PostWindowMessage(m_c.window, found ? WM_SEARCH_DONE : WM_SEARCH_FAILED);
}

void TSearchWorkspace::WMSearchDone() {
    m_requestRunning = false;
    StoreSearchResult();
    EnableFilterBar(true);
    m_c.window->setWindowTitle(QString::fromUtf8(FoundCaption));
}

void TSearchWorkspace::WMSearchFailed() {
    m_requestRunning = false;
    m_c.window->setWindowTitle(QString::fromUtf8(NotFoundCaption));
    QMessageBox box(QMessageBox::Question, QString::fromUtf8("惜哉..."),
                    QString::fromUtf8("很抱歉，没有搜索到相关数据  ╮(╯▽╰)╭"), QMessageBox::Ok, m_c.window);
    box.setObjectName("bsSkinMessage1");
    box.exec();
    EnableFilterBar(true);
}

void TSearchWorkspace::StopSearchWorker() {
    // The worker uses the search component and posts to the window; its
    // transfer has been aborted, so it ends at once. Its own deferred delete
    // needs an event loop that may not run again, so it is deleted here.
    if (m_worker) {
        m_worker->wait();
        delete m_worker.data();
    }
    m_workerQueued = false;
    g_searchIdle = true;
}

void TSearchWorkspace::FreeTabs() {
    while (!m_tabs.empty())
        m_tabs.pop_back();
}

void TSearchWorkspace::ForgetNode(QTreeWidgetItem* node) {
    // A placeholder stands for the children of its parent: a tab that holds it
    // holds the parent from now on.
    for (auto& tab : m_tabs)
        if (tab->Node == node) tab->Node = node ? node->parent() : nullptr;
}
