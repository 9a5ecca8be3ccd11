// The search workspace: the filter bar, the execution of a search on a
// worker, the result tabs with their pages, and the pager. The window lays
// out the controls and hands them over; the workspace owns the state of the
// search and the tabs.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "search/Tab.h"
#include "service/Records.h"

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TMyScrollBar;
class TMyThread;
class TPictureButton;
class TTaobaoke_Items;
class TWebBrowser;

// No search worker is running. Written by the UI thread and the worker.
extern std::atomic<bool> g_searchIdle;

// The window's controls the workspace works with, named as the window names
// them. None is owned.
struct TSearchControls {
    QWidget* window = nullptr; // gets the worker's messages, parents the message box
    // filter bar
    QComboBox* bsSkinComboBox1 = nullptr;   // keyword, editable, with its history
    QComboBox* bsSkinComboBoxEx3 = nullptr; // sort order
    QSpinBox *bsSkinSpinEdit1 = nullptr, *bsSkinSpinEdit2 = nullptr;
    QCheckBox* bsSkinCheckRadioBox1 = nullptr;
    TPictureButton* bsSkinLinkImage1 = nullptr;
    QComboBox *bsSkinComboBoxEx1 = nullptr, *bsSkinComboBoxEx2 = nullptr; // credit range
    QComboBox* bsSkinComboBox3 = nullptr;                                 // region
    QComboBox* bsSkinComboBox4 = nullptr;                                 // display mode
    QPushButton* Button1 = nullptr;
    QTreeWidget* bsSkinTreeView1 = nullptr; // its current node is the category searched
    // result tabs
    QTabBar* bsSkinTabControl1 = nullptr;
    TWebBrowser* web = nullptr;
    TMyScrollBar* ScrollBar = nullptr;
    // pager
    QPushButton *IndexBut = nullptr, *BackBut = nullptr, *NextBut = nullptr, *TailBut = nullptr;
    QComboBox* ComboBoxPage = nullptr;
};

class TSearchWorkspace : public QObject {
    Q_OBJECT
public:
    // nodeCid gives the category id of a tree node; the category tree knows it.
    TSearchWorkspace(const TSearchControls& controls, TTaobaoke_Items& search,
                     std::function<QString(const QTreeWidgetItem*)> nodeCid, QObject* parent);
    ~TSearchWorkspace() override;

    // ---- the filter bar and the execution of a search ----
    void StartSearch();
    void Button1Click();
    void bsSkinLinkImage1Click();
    void bsSkinComboBoxEx3Change();
    // A category was chosen in the tree: searches it unless the change is a
    // tab being shown.
    void CategoryChosen();
    void StartQueuedSearch();            // the worker created last takes its snapshot and runs
    void RunSearch(Tbk_Items_Cond cond); // on the search worker
    void WMSearchDone();
    void WMSearchFailed();
    // Waits for a running search worker (its transfer aborted) and frees it.
    void StopSearchWorker();
    // From the start of a request to the handling of its end.
    bool RequestRunning() const { return m_requestRunning; }

    // ---- result tabs ----
    void ShowTab(int index);
    void bsSkinTabControl1Change();
    bool bsSkinTabControl1Close(int index); // true: the caller removes the tab from the strip
    void bsSkinTabControl1ContextPopup(const QPoint& pos);
    void bsSkinTabControl1MouseDown(Qt::MouseButton button, bool doubleClick, const QPoint& pos);
    void N6Click();
    void MenuItem1Click();
    void bsSkinComboBox4Change();
    void FreeTabs(); // releases the TAB records from the last to the first
    // A tree node is about to be deleted: tabs that hold it hold its parent.
    void ForgetNode(QTreeWidgetItem* node);
    TAB* CurrentTab() const;
    // The items of the tab shown; empty when there is none.
    std::span<const Tbk_Items_Info> CurrentItems() const;
    const std::vector<std::unique_ptr<TAB>>& Tabs() const { return m_tabs; }

    // ---- paging ----
    void IndexButClick();
    void BackButClick();
    void NextButClick();
    void TailButClick();
    void ComboBoxPageChange(int index);

    // ---- the steps of a search, each on its own ----
    void NormalizeFilters();
    bool FindTab(int& index);
    void AddKeywordHistory();
    void EnableFilterBar(bool on);
    std::string FilterTabKey() const;        // tab key of the filter bar as it stands
    Tbk_Items_Cond SearchConditions() const; // request of the filter bar and selected node
    void CreateSearchWorker();
    void StoreSearchResult();
    void CopyResultsToTab();
    void RenderResults();
    void RenderListPage();
    void RenderPicturePage();
    void UpdatePager();
    void GoToPage();

signals:
    // A tab's page has been written and its pager set: the views that follow
    // the page shown (the seller list) follow it now.
    void TabShown();

private:
    TSearchControls m_c;
    TTaobaoke_Items& m_search;
    std::function<QString(const QTreeWidgetItem*)> m_nodeCid;

    bool m_treeChangeEnabled = true;            // UI thread only
    int32_t m_page = 1;                         // page the next or running request asks for
    bool m_pageChange = false;                  // the running request is a page change
    const ATbk_Items_Info* m_results = nullptr; // rows of the last successful search
    QPointer<TMyThread> m_worker;               // the last worker, until it is released
    bool m_workerQueued = false;                // created, waits to take its snapshot
    bool m_requestRunning = false;              // from the start of a request to the handling of its end
    int32_t m_requestPage = 1; // page the running request asks for; tabs may change m_page meanwhile
    std::vector<std::unique_ptr<TAB>> m_tabs; // one per tab of the strip, same order
    int32_t m_popupTab = -1;
};
