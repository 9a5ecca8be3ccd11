// Result tabs: one TAB record per tab of the strip, in the same order.
#include "search/SearchWorkspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTabBar>
#include <QTreeWidget>

// Maps the strip's current index to its record; nullptr when no tab is current or the index lies
// past the end of m_tabs.
TAB* TSearchWorkspace::CurrentTab() const {
    const int i = m_c.bsSkinTabControl1->currentIndex();
    if (i < 0 || i >= static_cast<int>(m_tabs.size())) return nullptr;
    return m_tabs[i].get();
}

// The span covers all TabItemCount entries of the tab; readers stop at the first item with an
// empty title.
std::span<const Tbk_Items_Info> TSearchWorkspace::CurrentItems() const {
    if (const TAB* tab = CurrentTab()) return tab->Items;
    return {};
}

// A page change with a current tab rewrites that tab in place (key, page, items); any other
// finished search appends a new tab built from the filter bar as it now stands, and ShowTab then
// restores it.
void TSearchWorkspace::StoreSearchResult() {
    const std::string key = FilterTabKey();
    if (!m_tabs.empty() && m_pageChange) {
        if (TAB* tab = CurrentTab()) {
            tab->Key = key;
            tab->PageNo = m_requestPage;
            CopyResultsToTab();
            ShowTab(m_c.bsSkinTabControl1->currentIndex());
            return;
        }
    }
    auto tab = std::make_unique<TAB>();
    tab->PageNo = m_requestPage; // m_page, unless a tab was shown while the request ran
    tab->Key = key;
    tab->Node = m_c.bsSkinTreeView1->currentItem();
    tab->Keyword = m_c.bsSkinComboBox1->currentText().toStdString();
    tab->StartPrice = std::to_string(m_c.bsSkinSpinEdit1->value());
    tab->EndPrice = std::to_string(m_c.bsSkinSpinEdit2->value());
    tab->SortIndex = m_c.bsSkinComboBoxEx3->currentIndex();
    tab->StartCreditIndex = m_c.bsSkinComboBoxEx1->currentIndex();
    tab->EndCreditIndex = m_c.bsSkinComboBoxEx2->currentIndex();
    tab->DisplayMode = m_c.bsSkinComboBox4->currentIndex();
    tab->AreaIndex = m_c.bsSkinComboBox3->currentIndex();
    tab->Guarantee = m_c.bsSkinCheckRadioBox1->isChecked();
    // The caption is the keyword, else the category node's text, else empty.
    QString caption = !tab->Keyword.empty() ? QString::fromStdString(tab->Keyword)
                      : tab->Node           ? tab->Node->text(0)
                                            : QString();
    caption.replace(u'&', QStringLiteral("&&")); // shown as typed, not as a mnemonic
    m_tabs.push_back(std::move(tab));
    const int last = static_cast<int>(m_tabs.size()) - 1;
    {
        // Signals are blocked so that adding and selecting the tab does not reach the strip's
        // change handlers before the record holds its items.
        QSignalBlocker block(m_c.bsSkinTabControl1);
        m_c.bsSkinTabControl1->addTab(caption);
        m_c.bsSkinTabControl1->setCurrentIndex(last);
    }
    // CopyResultsToTab works on CurrentTab, so the new tab has to be current first.
    CopyResultsToTab();
    ShowTab(last);
}

void TSearchWorkspace::CopyResultsToTab() {
    if (TAB* tab = CurrentTab()) CopyRowsToTab(m_results, *tab);
}

void TSearchWorkspace::ShowTab(int index) {
    if (index < 0 || index >= static_cast<int>(m_tabs.size())) return;
    const TAB& tab = *m_tabs[index];
    // While false, CategoryChosen ignores the tree change that setCurrentItem causes, so showing a
    // tab starts no search.
    m_treeChangeEnabled = false;
    if (tab.Node) m_c.bsSkinTreeView1->setCurrentItem(tab.Node);
    m_c.bsSkinComboBox1->setEditText(QString::fromStdString(tab.Keyword));
    m_c.bsSkinSpinEdit1->setValue(QString::fromStdString(tab.StartPrice).toInt());
    m_c.bsSkinSpinEdit2->setValue(QString::fromStdString(tab.EndPrice).toInt());
    {
        QSignalBlocker block(m_c.bsSkinComboBoxEx3); // restoring the sort order is no pick
        m_c.bsSkinComboBoxEx3->setCurrentIndex(tab.SortIndex);
    }
    m_c.bsSkinComboBoxEx1->setCurrentIndex(tab.StartCreditIndex);
    m_c.bsSkinComboBoxEx2->setCurrentIndex(tab.EndCreditIndex);
    m_c.bsSkinComboBox4->setCurrentIndex(tab.DisplayMode);
    m_c.bsSkinComboBox3->setCurrentIndex(tab.AreaIndex);
    m_c.bsSkinCheckRadioBox1->setChecked(tab.Guarantee);
    {
        QSignalBlocker block(m_c.bsSkinTabControl1);
        m_c.bsSkinTabControl1->setCurrentIndex(index);
    }
    // Paging goes on from the page this tab holds.
    m_page = tab.PageNo;
    m_treeChangeEnabled = true;
    RenderResults();
    UpdatePager();
    emit TabShown();
}

void TSearchWorkspace::bsSkinTabControl1Change() {
    ShowTab(m_c.bsSkinTabControl1->currentIndex());
}

bool TSearchWorkspace::bsSkinTabControl1Close(int index) {
    // The last remaining tab cannot be closed; false tells the caller to keep it in the strip.
    if (m_c.bsSkinTabControl1->count() < 2) return false;
    if (index < 0 || index >= static_cast<int>(m_tabs.size())) return false;
    // The neighbour is shown before erasing so index still matches the strip: closing tab 0 shows
    // tab 1, closing tab 3 shows tab 2.
    ShowTab(index == 0 ? 1 : index - 1);
    m_tabs.erase(m_tabs.begin() + index);
    return true;
}

void TSearchWorkspace::bsSkinTabControl1ContextPopup(const QPoint& pos) {
    m_popupTab = m_c.bsSkinTabControl1->tabAt(pos);
}

void TSearchWorkspace::bsSkinTabControl1MouseDown(Qt::MouseButton button, bool doubleClick,
                                                  const QPoint& pos) {
    if (!doubleClick || button != Qt::LeftButton) return;
    // A left double-click closes the tab under the cursor as the menu's close item would; tabAt
    // gives -1 off any tab, which MenuItem1Click ignores.
    m_popupTab = m_c.bsSkinTabControl1->tabAt(pos);
    MenuItem1Click();
}

void TSearchWorkspace::N6Click() {
    if (m_popupTab < 0 || m_popupTab >= m_c.bsSkinTabControl1->count()) return;
    ShowTab(m_popupTab);
}

void TSearchWorkspace::MenuItem1Click() {
    if (m_popupTab < 0 || m_popupTab >= m_c.bsSkinTabControl1->count()) return;
    const int index = m_popupTab;
    if (!bsSkinTabControl1Close(index)) return;
    // Blocked so that removing the tab does not run ShowTab again; the neighbour has already been
    // shown.
    QSignalBlocker block(m_c.bsSkinTabControl1);
    m_c.bsSkinTabControl1->removeTab(index);
}
