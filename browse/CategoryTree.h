// The category tree: the fixed first node and the top level at start-up,
// every deeper level on the first expansion of its parent. Choosing a
// category is reported; what it starts is the window's business.
#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>
#include <string>
#include <thread>

#include "service/Records.h"

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TTaobao_Itemcats;

// Draws the category tree: the selected node red on light cyan, every other
// node in the text colour of the active result tab.
class TCategoryDelegate : public QStyledItemDelegate {
public:
    TCategoryDelegate(QColor textColor, QObject* parent);
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QColor m_textColor;
};

struct TCategoryControls {
    QWidget* window = nullptr;              // waits while a level is fetched
    QWidget* usable = nullptr;              // stays usable meanwhile (the caption)
    QTreeWidget* bsSkinTreeView1 = nullptr; // the tree
    QList<QPixmap> ImageList3;              // the node pictures
    QColor textColor;                       // of nodes not selected
};

class TCategoryTree : public QObject {
    Q_OBJECT
public:
    TCategoryTree(const TCategoryControls& controls, TTaobao_Itemcats& categories, QObject* parent);
    ~TCategoryTree() override;

    // The category id of a tree node ("0" at the root); a placeholder
    // stands for its parent.
    static QString NodeCid(const QTreeWidgetItem* node);
    // Stands for children not loaded yet.
    static bool IsPlaceholder(const QTreeWidgetItem* node);

    // "所有类目" selected, and the top level fetched beside the first search.
    void LoadCategoryRoot();
    void bsSkinTreeView1Expanding(QTreeWidgetItem* node);
    void bsSkinTreeView1Change(QTreeWidgetItem* node);
    // The top level has not been added yet.
    bool RootLoading() const { return m_rootLoading; }
    // Ends the fetch of the top level (the window goes).
    void StopCategoryLoad();

    QTreeWidgetItem* AddCategoryNode(QTreeWidgetItem* parent, const Tb_Itemcats_Info& row, int image);
    const ATb_Itemcats_Info* FetchCategories(const std::string& parentCid);
    void AddRootCategories(const ATb_Itemcats_Info* rows); // nullptr: the request failed

signals:
    // A category node (never a placeholder) became the current one.
    void CategoryChosen();
    // The node is about to be deleted.
    void NodeRemoving(QTreeWidgetItem* node);

private:
    TCategoryControls m_c;
    TTaobao_Itemcats& m_categories;
    std::thread m_rootLoad;     // fetches the top level beside the first search
    bool m_rootLoading = false; // UI thread only
};
