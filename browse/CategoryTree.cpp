#include "browse/CategoryTree.h"

#include <QApplication>
#include <QPainter>
#include <QTreeWidget>

#include <charconv>

#include "service/Data.h"
#include "service/Request.h"
#include "service/Taobao_Itemcats.h"
#include "ui/BlockingRequest.h"

namespace {

constexpr int CidRole = Qt::UserRole;
constexpr int ImageRole = Qt::UserRole + 1;

// Rows of an answer the root level looks at, and the most children one
// expansion adds.
constexpr int RootRows = 71;
constexpr int MaxChildren = 61;

// A category id as the service writes it: a whole decimal number in 32 bits.
bool ReadCid(const std::string& text, int32_t& cid) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), cid);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

TCategoryDelegate::TCategoryDelegate(QColor textColor, QObject* parent)
    : QStyledItemDelegate(parent), m_textColor(textColor) {}

void TCategoryDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->state & QStyle::State_Selected) {
        const QColor background(0x80, 0xFF, 0xFF);
        option->backgroundBrush = background;
        option->palette.setColor(QPalette::Highlight, background);
        option->palette.setColor(QPalette::HighlightedText, QColor(0xFF, 0x00, 0x00));
        option->palette.setColor(QPalette::Text, QColor(0xFF, 0x00, 0x00));
    } else {
        option->palette.setColor(QPalette::Text, m_textColor);
    }
}

void TCategoryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (opt.state & QStyle::State_Selected) {
        // Our own colours, not the style's selection look.
        painter->fillRect(opt.rect, opt.backgroundBrush);
        opt.state &= ~QStyle::State_Selected;
        opt.backgroundBrush = Qt::NoBrush;
        opt.palette.setColor(QPalette::Text, QColor(0xFF, 0x00, 0x00));
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

QString TCategoryTree::NodeCid(const QTreeWidgetItem* node) {
    if (!node) return QStringLiteral("0");
    // A placeholder stands in for its parent's children: it searches its parent.
    if (IsPlaceholder(node) && node->parent()) node = node->parent();
    return QString::number(node->data(0, CidRole).toInt());
}

bool TCategoryTree::IsPlaceholder(const QTreeWidgetItem* node) {
    // Every category node carries its id; a category with an empty name from
    // the service is still a category, not a placeholder.
    return node && !node->data(0, CidRole).isValid();
}

namespace {

Tb_Itemcats_Cond CategoryConditions(const std::string& parentCid) {
    Tb_Itemcats_Cond cond;
    cond.pid = PublisherId;
    cond.url = ServerUrl + TbItemcatsPath;
    cond.parent_cid = parentCid;
    return cond;
}

} // namespace

TCategoryTree::TCategoryTree(const TCategoryControls& controls, TTaobao_Itemcats& categories, QObject* parent)
    : QObject(parent), m_c(controls), m_categories(categories) {
    setObjectName(QStringLiteral("CategoryTree"));
    m_c.bsSkinTreeView1->setItemDelegate(new TCategoryDelegate(m_c.textColor, m_c.bsSkinTreeView1));
}

TCategoryTree::~TCategoryTree() {
    StopCategoryLoad();
}

const ATb_Itemcats_Info* TCategoryTree::FetchCategories(const std::string& parentCid) {
    const ATb_Itemcats_Info* rows = nullptr;
    const Tb_Itemcats_Cond cond = CategoryConditions(parentCid);
    if (!RunBlockingRequest(
            m_c.window, m_c.usable, [this] { m_categories.Abort(); },
            [&] { return m_categories.Fetch(cond, Tb_Itemcats_Info{}, rows); }))
        return nullptr;
    return rows;
}

QTreeWidgetItem* TCategoryTree::AddCategoryNode(QTreeWidgetItem* parent, const Tb_Itemcats_Info& row,
                                                int image) {
    int32_t cid = 0;
    if (!ReadCid(row.cid, cid)) return nullptr; // not a category id: the row is not shown
    auto* node = new QTreeWidgetItem(QStringList{QString::fromStdString(row.name)});
    node->setData(0, CidRole, cid);
    node->setData(0, ImageRole, image);
    if (image >= 0 && image < m_c.ImageList3.size()) node->setIcon(0, QIcon(m_c.ImageList3.at(image)));
    if (parent)
        parent->addChild(node);
    else
        m_c.bsSkinTreeView1->addTopLevelItem(node);
    if (row.is_parent == "true") {
        // Shows the expand button; it can be neither selected nor reached with
        // the keyboard, so no search ever starts from it.
        auto* placeholder = new QTreeWidgetItem(node);
        placeholder->setFlags(Qt::NoItemFlags);
    }
    return node;
}

void TCategoryTree::LoadCategoryRoot() {
    Tb_Itemcats_Info all;
    all.cid = "0";
    all.name = "所有类目";
    QTreeWidgetItem* root = AddCategoryNode(nullptr, all, 0);
    m_c.bsSkinTreeView1->setCurrentItem(root); // chosen: the first search

    // The top level is fetched beside the first search, so neither the window
    // nor the first result page waits for it; its nodes are added on this
    // thread when the answer is in. No other node exists to be expanded until
    // then, so the category component is not used twice at once.
    m_rootLoading = true;
    m_rootLoad = std::thread([this, cond = CategoryConditions("0")] {
        const ATb_Itemcats_Info* rows = nullptr;
        if (!m_categories.Fetch(cond, Tb_Itemcats_Info{}, rows)) rows = nullptr;
        QMetaObject::invokeMethod(
            this, [this, rows] { AddRootCategories(rows); }, Qt::QueuedConnection);
    });
}

void TCategoryTree::AddRootCategories(const ATb_Itemcats_Info* rows) {
    if (m_rootLoad.joinable()) m_rootLoad.join();
    m_rootLoading = false;
    if (!rows) return;
    for (int i = 0; i < RootRows; ++i) {
        const Tb_Itemcats_Info& row = (*rows)[i];
        if (row.cid.empty() || row.name == "error") continue;
        AddCategoryNode(nullptr, row, TopCategoryIcon(row.name));
    }
}

void TCategoryTree::StopCategoryLoad() {
    if (!m_rootLoad.joinable()) return;
    m_categories.Abort(); // the window goes: its answer is not wanted any more
    m_rootLoad.join();
}

void TCategoryTree::bsSkinTreeView1Expanding(QTreeWidgetItem* node) {
    if (!node || node->childCount() == 0 || !IsPlaceholder(node->child(0))) return;
    const ATb_Itemcats_Info* rows = FetchCategories(NodeCid(node).toStdString());
    if (!rows) return; // the placeholder stays; the next expansion asks again
    for (int i = node->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* child = node->child(i);
        if (!IsPlaceholder(child)) continue;
        emit NodeRemoving(child);
        delete child;
    }
    const int image = node->data(0, ImageRole).toInt();
    for (int i = 0; i < MaxChildren; ++i) {
        const Tb_Itemcats_Info& row = (*rows)[i];
        if (row.cid.empty()) break;
        AddCategoryNode(node, row, image);
    }
}

void TCategoryTree::bsSkinTreeView1Change(QTreeWidgetItem* node) {
    if (!node || IsPlaceholder(node)) return;
    emit CategoryChosen();
}
