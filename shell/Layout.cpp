// The main window's layout: every control at its place, the skin, the menus,
// and the binding of the controls' events to the window's handlers.
#include "shell/Unit1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <tuple>

#include "VelmoraConfig.h"
#include "service/Data.h"
#include "ui/CaptionBar.h"
#include "ui/MyScrollBar.h"
#include "ui/OutsideUrl.h"
#include "ui/PictureButton.h"
#include "ui/Pictures.h"
#include "ui/Skin.h"
#include "ui/web/WebBrowser.h"

namespace {

// The client area lies under the caption bar, so the fixed window is 944 by 703 pixels; every
// panel below is placed in absolute pixels derived from these three numbers.
constexpr int ClientWidth = 944;
constexpr int ClientHeight = 673;
constexpr int CaptionHeight = 30;
// Result pages kept alive out of sight besides the one shown. Each has its own
// renderer (tens of megabytes): two let the user go back and forth between two
// tabs, or between the two display modes of the tab shown, and still find the
// other tab's page kept.
constexpr int ResultPagesKept = 2;

// Sets the object name, by which Qt style sheets and findChild can address the widget, and returns
// the widget with its own type so that creating, naming and storing fit in one expression.
template <class W> W* Named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A plain QWidget paints no style-sheet background unless WA_StyledBackground is set, so without
// it the skin could not colour these panels and borders.
QWidget* Panel(QWidget* parent, const char* name, const QRect& place) {
    auto* p = Named(new QWidget(parent), name);
    p->setAttribute(Qt::WA_StyledBackground);
    p->setGeometry(place);
    return p;
}

// Only the position is given; adjustSize then sizes the label to its text, so longer captions push
// no neighbour but may overlap one.
QLabel* Label(QWidget* parent, const char* name, const QString& text, QPoint at) {
    auto* l = Named(new QLabel(text, parent), name);
    l->move(at);
    l->adjustSize();
    return l;
}

// NoFocus keeps the button from taking keyboard focus when clicked, so focus stays where it was,
// for instance in the keyword box.
QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QRect& place,
                    bool enabled) {
    auto* b = Named(new QPushButton(text, parent), name);
    b->setGeometry(place);
    b->setEnabled(enabled);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QComboBox* DropDownList(QWidget* parent, const char* name, const QRect& place) {
    auto* c = Named(new QComboBox(parent), name);
    c->setGeometry(place);
    return c;
}

// A browser view with its bar at the right edge, filling its parent.
void ViewWithBar(QWidget* page, TWebBrowser*& view, const char* viewName, TMyScrollBar*& bar,
                 const char* barName) {
    // The layout stretches the view with factor 1 and keeps the bar at 19 pixels, so the view gets
    // the page width less 19.
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    view = Named(new TWebBrowser(page), viewName);
    bar = Named(new TMyScrollBar(page), barName);
    bar->setFixedWidth(19);
    // The bar is told its view here; the window later calls BindWeb on some of these bars, which
    // needs this pointer set first.
    bar->m_web = view;
    row->addWidget(view, 1);
    row->addWidget(bar);
}

// The publisher's own site and its electricity-bill page, shown at the left of
// the shop footer.
constexpr const char* PublisherSiteUrl = VELMORA_PUBLISHER_SITE_URL;
constexpr const char* PublisherBillUrl = VELMORA_PUBLISHER_BILL_URL;
constexpr const char* PublisherContact = "客服邮箱：service@velmora.example";

// setOpenExternalLinks(false) stops the label from opening the link itself; every click goes
// through linkActivated to OpenOutside instead.
QLabel* LinkLabel(const QString& text, const char* url, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The URL is HTML-escaped so a quote or ampersand in it cannot end the href attribute early;
    // the text is inserted as markup without escaping.
    label->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(QString::fromUtf8(url).toHtmlEscaped(), text));
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(false);
    label->setCursor(Qt::PointingHandCursor);
    QObject::connect(label, &QLabel::linkActivated, label,
                     [](const QString& link) { OpenOutside(link.toStdString()); });
    return label;
}

} // namespace

// The window's style sheet cascades to every child; the active font colour is kept because the
// category tree and seller list receive it as their text colour when the window builds them.
void TForm1::LoadSkin() {
    const TSkin skin = ::LoadSkin();
    setStyleSheet(skin.styleSheet);
    m_activeFontColor = skin.activeFontColor;
}

// Must run before BuildLayout, which hands bsSkinPopupMenu2 to the caption bar.
void TForm1::BuildMenus() {
    bsSkinPopupMenu2 = Named(new QMenu(this), "bsSkinPopupMenu2");
    N2 = Named(bsSkinPopupMenu2->addAction(QStringLiteral("还原")), "N2");
    N2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // Restore starts disabled, and minimize enabled; the window's minimize and restore handlers
    // swap the two as the window state changes.
    N2->setEnabled(false);
    N3 = Named(bsSkinPopupMenu2->addAction(QStringLiteral("最小化")), "N3");
    N3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    N5 = Named(bsSkinPopupMenu2->addSeparator(), "N5");
    N4 = Named(bsSkinPopupMenu2->addAction(QStringLiteral("关闭")), "N4");
    N4->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // The shortcuts are shown in the menu and act while it is open; the window
    // does not route key strokes to it otherwise (Ctrl+C stays copy).
    for (QAction* a : {N2, N3, N4})
        a->setShortcutContext(Qt::WidgetShortcut);
    connect(N2, &QAction::triggered, this, &TForm1::N2Click);
    connect(N3, &QAction::triggered, this, &TForm1::N3Click);
    connect(N4, &QAction::triggered, this, &TForm1::N4Click);

    // The result tabs' context menu; the window pops it up at the tab strip and connects its two
    // actions, not here.
    bsSkinPopupMenu3 = Named(new QMenu(this), "bsSkinPopupMenu3");
    N6 = Named(bsSkinPopupMenu3->addAction(QStringLiteral("激活")), "N6");
    MenuItem1 = Named(bsSkinPopupMenu3->addAction(QStringLiteral("关闭")), "MenuItem1");
}

void TForm1::BuildLayout() {
    // Fixed size, and the window has no system frame, so the caption bar drawn here carries
    // minimize and close.
    setFixedSize(ClientWidth, ClientHeight + CaptionHeight);
    m_captionBar = new TCaptionBar(this, bsSkinPopupMenu2);
    m_captionBar->setGeometry(0, 0, ClientWidth, CaptionHeight);
    connect(m_captionBar, &TCaptionBar::MinimizeRequested, this, [this] { showMinimized(); });
    connect(m_captionBar, &TCaptionBar::CloseRequested, this, [this] { close(); });

    // Children of the client area use coordinates relative to it, so y = 0 below is directly under
    // the 30-pixel caption.
    m_client = Panel(this, "ClientArea", QRect(0, CaptionHeight, ClientWidth, ClientHeight));
    QWidget* c = m_client;
    // Four 3-pixel borders: top, bottom, left and right; the sides run from y = 3 and are 667
    // tall, fitting between the top and bottom strips.
    Panel3 = Panel(c, "Panel3", QRect(0, 0, ClientWidth, 3));
    Panel5 = Panel(c, "Panel5", QRect(0, ClientHeight - 3, ClientWidth, 3));
    Panel2 = Panel(c, "Panel2", QRect(0, 3, 3, ClientHeight - 6));
    Panel4 = Panel(c, "Panel4", QRect(ClientWidth - 3, 3, 3, ClientHeight - 6));

    // The notebook takes x 3 to 266, so it must be placed before the divider and the work area
    // that start after it.
    BuildNotebook();

    Panel6 = Panel(c, "Panel6", QRect(3 + 263, 3, 3, ClientHeight - 6));
    // It starts at x = 269 and ends at 941, leaving the right border at 941 to 944.
    const QRect work(3 + 263 + 3, 3, ClientWidth - 3 - 263 - 3 - 3, ClientHeight - 6); // 672 x 667
    Panel1 = Panel(c, "Panel1", work);
    // The shop panel shares the work area's place and starts hidden; the seller panel is given
    // Panel9 and shows it over Panel1.
    Panel9 = Panel(c, "Panel9", work);
    Panel9->hide();
    // Both builders read the panels' sizes, so they must follow the placement of Panel1 and
    // Panel9.
    BuildWorkArea();
    BuildShopArea();

    // Zero-sized and placed above the client area, this view is never seen; it only loads the
    // counter page.
    webCount = Named(new TWebBrowser(c), "webCount");
    webCount->setGeometry(0, -10, 0, 0);
    // Zero-sized, yet still the default button: the window's Enter shortcut calls Button1Click
    // while Button1 is visible to the window.
    Button1 = Button(c, "Button1", QString(), QRect(8, 60, 0, 0), true);
    Button1->setDefault(true);
}

void TForm1::BuildNotebook() {
    bsSkinNotebook1 = Named(new QTabWidget(m_client), "bsSkinNotebook1");
    bsSkinNotebook1->setGeometry(3, 3, 263, ClientHeight - 6);
    bsSkinNotebook1->setIconSize(QSize(16, 16));
    bsSkinNotebook1->setUsesScrollButtons(false); // the four pages share the width
    bsSkinNotebook1->setElideMode(Qt::ElideNone);
    // The icons are read by index 0 to 3 when the four tabs are added, so this list must hold at
    // least four.
    bsPngImageList1 = Pictures::NotebookIcons();

    auto* page0 = Named(new QWidget, "bsSkinPage1");
    auto* treeBox = new QVBoxLayout(page0);
    treeBox->setContentsMargins(0, 0, 0, 0);
    bsSkinTreeView1 = Named(new QTreeWidget(page0), "bsSkinTreeView1");
    bsSkinTreeView1->setHeaderHidden(true);
    bsSkinTreeView1->setColumnCount(1);
    bsSkinTreeView1->setIndentation(19);
    bsSkinTreeView1->setRootIsDecorated(true);
    bsSkinTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bsSkinTreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    bsSkinTreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    bsSkinTreeView1->setAllColumnsShowFocus(true);
    bsSkinTreeView1->setIconSize(QSize(16, 16));
    bsSkinTreeView1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    bsSkinTreeView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    treeBox->addWidget(bsSkinTreeView1);
    ImageList3 = Pictures::CategoryIcons();

    auto* page1 = Named(new QWidget, "bsSkinPage2");
    // Page index 1 holds the seller list, web2 with ScrollBar2.
    ViewWithBar(page1, web2, "web2", ScrollBar2, "ScrollBar2");
    // The seller list sits on a page of its own that many sessions never
    // open: its view keeps the last list written and starts its renderer,
    // and loads the list's credit icons, only when that page is first shown.
    web2->DeferUntilShown();
    auto* page2 = Named(new QWidget, "bsSkinPage3");
    ViewWithBar(page2, web3, "web3", ScrollBar3, "ScrollBar3");
    auto* page3 = Named(new QWidget, "bsSkinPage4");
    ViewWithBar(page3, web4, "web4", ScrollBar4, "ScrollBar4");

    // Tab order matters: the window hides the shop when index 0, the category page, is shown, and
    // hands every index to the published pages.
    bsSkinNotebook1->addTab(page0, QIcon(bsPngImageList1[0]), QStringLiteral("商品类目"));
    bsSkinNotebook1->addTab(page1, QIcon(bsPngImageList1[1]), QStringLiteral("淘宝卖家"));
    bsSkinNotebook1->addTab(page2, QIcon(bsPngImageList1[2]), QStringLiteral("淘宝频道"));
    bsSkinNotebook1->addTab(page3, QIcon(bsPngImageList1[3]), QStringLiteral("热门活动"));
    bsSkinNotebook1->setCurrentIndex(0);
}

void TForm1::BuildFilterBar() {
    // 59 pixels high; the result tab strip starts at y = 59, right under this bar.
    bsSkinPanel1 = Panel(Panel1, "bsSkinPanel1", QRect(0, 0, Panel1->width(), 59));
    QWidget* bar = bsSkinPanel1;

    bsSkinStdLabel1 = Label(bar, "bsSkinStdLabel1", QStringLiteral("关键字："), QPoint(21, 10));
    bsSkinComboBox1 = DropDownList(bar, "bsSkinComboBox1", QRect(68, 6, 133, 20));
    bsSkinComboBox1->setEditable(true);
    bsSkinComboBox1->setInsertPolicy(QComboBox::NoInsert); // the history is kept by the search
    bsSkinComboBox1->setCurrentText(QString());

    // Each sort entry is shown by its picture; its text is i + 1 spaces, so the third entry's text
    // is three spaces.
    ImageList1 = Pictures::SortLabels();
    bsSkinComboBoxEx3 = DropDownList(bar, "bsSkinComboBoxEx3", QRect(204, 6, 133, 20));
    bsSkinComboBoxEx3->setIconSize(QSize(103, 14));
    for (int i = 0; i < ImageList1.size(); ++i)
        bsSkinComboBoxEx3->addItem(QIcon(ImageList1[i]), QString(i + 1, QLatin1Char(' ')));

    bsSkinStdLabel2 = Label(bar, "bsSkinStdLabel2", QStringLiteral("价格："), QPoint(345, 10));
    // Both bounds share the range 0 to 999999999; the low one starts at 0 and the high one at the
    // top of the range.
    for (auto [spin, name, x, value] : {std::tuple{&bsSkinSpinEdit1, "bsSkinSpinEdit1", 380, 0},
                                        std::tuple{&bsSkinSpinEdit2, "bsSkinSpinEdit2", 464, 999999999}}) {
        QSpinBox* s = Named(new QSpinBox(bar), name);
        s->setGeometry(x, 6, 81, 20);
        s->setRange(0, 999999999);
        s->setSingleStep(1);
        // Nine digits is exactly the length of 999999999, the largest value allowed.
        s->findChild<QLineEdit*>()->setMaxLength(9);
        s->setValue(value);
        *spin = s;
    }

    bsSkinCheckRadioBox1 = Named(new QCheckBox(QStringLiteral("消保"), bar), "bsSkinCheckRadioBox1");
    bsSkinCheckRadioBox1->setGeometry(550, 9, 52, 16);
    bsSkinCheckRadioBox1->setChecked(false);

    bsSkinLinkImage1 = Named(new TPictureButton(bar), "bsSkinLinkImage1");
    bsSkinLinkImage1->setGeometry(608, 12, 57, 31);
    bsSkinLinkImage1->SetPicture(Pictures::SearchButton());

    bsSkinStdLabel3 = Label(bar, "bsSkinStdLabel3", QStringLiteral("信用区间："), QPoint(9, 36));
    // The window's default filters later select entries 4 and 19 of these credit lists.
    ImageList2 = Pictures::CreditRanks();
    for (auto [box, name, x] : {std::tuple{&bsSkinComboBoxEx1, "bsSkinComboBoxEx1", 68},
                                std::tuple{&bsSkinComboBoxEx2, "bsSkinComboBoxEx2", 204}}) {
        QComboBox* b = DropDownList(bar, name, QRect(x, 31, 133, 20));
        b->setIconSize(QSize(88, 22));
        for (const QPixmap& rank : ImageList2)
            b->addItem(QIcon(rank), QString());
        *box = b;
    }

    bsSkinStdLabel4 = Label(bar, "bsSkinStdLabel4", QStringLiteral("所在："), QPoint(345, 35));
    bsSkinComboBox3 = DropDownList(bar, "bsSkinComboBox3", QRect(380, 31, 81, 20));
    // A string_view need not end in a null byte, so its size is passed with its data.
    for (std::string_view area : AreaCaptions)
        bsSkinComboBox3->addItem(QString::fromUtf8(area.data(), static_cast<qsizetype>(area.size())));
    bsSkinComboBox3->setCurrentIndex(0);
    bsSkinComboBox3->setMaxVisibleItems(20);

    bsSkinComboBox4 = DropDownList(bar, "bsSkinComboBox4", QRect(464, 31, 81, 20));
    // Index 0 is the picture view and 1 the list view, the opposite order to the shop's ComboBox2.
    bsSkinComboBox4->addItems({QStringLiteral("大图显示"), QStringLiteral("列表显示")});
    bsSkinComboBox4->setCurrentIndex(0);

    Image1 = Named(new TPictureButton(bar), "Image1");
    Image1->setGeometry(550, 28, 25, 25);
    Image1->SetPicture(Pictures::Calculator());
    Image2 = Named(new TPictureButton(bar), "Image2");
    Image2->setGeometry(577, 28, 25, 25);
    Image2->SetPicture(Pictures::Browser());
    Image2->setToolTip(QStringLiteral("打开浏览器"));
    // The two handlers start the calculator and the web browser through the platform layer.
    connect(Image1, &TPictureButton::clicked, this, &TForm1::Image1Click);
    connect(Image2, &TPictureButton::clicked, this, &TForm1::Image2Click);
}

void TForm1::BuildWorkArea() {
    BuildFilterBar();
    // With the work area these are 672 and 667.
    const int w = Panel1->width(), h = Panel1->height();
    constexpr int footer = 21, gap = 2, strip = 24;
    // 667 - 59 - 2 - 21 = 585 pixels for the strip and its page together.
    const int tabsTop = 59, tabsHeight = h - 59 - gap - footer;

    // A QTabBar rather than a QTabWidget: every result tab shares the one page and view below, and
    // the search workspace draws the chosen tab into it.
    bsSkinTabControl1 = Named(new QTabBar(Panel1), "bsSkinTabControl1");
    bsSkinTabControl1->setGeometry(0, tabsTop, w, strip);
    // A close request removes the tab only when the search workspace agrees to close it.
    bsSkinTabControl1->setTabsClosable(true);
    bsSkinTabControl1->setMovable(false);
    bsSkinTabControl1->setExpanding(false);
    bsSkinTabControl1->setUsesScrollButtons(true);
    bsSkinTabControl1->setDrawBase(false);
    bsSkinTabControl1->setAttribute(Qt::WA_Hover); // hot tracking
    bsSkinTabControl1->setMouseTracking(true);
    bsSkinTabControl1->setContextMenuPolicy(Qt::CustomContextMenu); // the tab menu (search/)

    bsSkinTabControl1Page =
        Panel(Panel1, "bsSkinTabControl1Page", QRect(0, tabsTop + strip, w, tabsHeight - strip));
    ViewWithBar(bsSkinTabControl1Page, web, "web", ScrollBar, "ScrollBar");
    // Going back to the result page shown before shows it again at once: it
    // stays alive, as a browser keeps its tabs.
    web->KeepDocuments(ResultPagesKept);

    Panel8 = Panel(Panel1, "Panel8", QRect(0, h - footer - gap, w, gap));
    Panel7 = Panel(Panel1, "Panel7", QRect(0, h - footer, w, footer));
    Label1 = Label(Panel7, "Label1", QStringLiteral("网址："), QPoint(3, 4));
    bsSkinLinkLabel1 = Named(new QLabel(QStringLiteral("淘宝官网"), Panel7), "bsSkinLinkLabel1");
    bsSkinLinkLabel1->setGeometry(41, 4, 130, 17);
    bsSkinLinkLabel1->setCursor(Qt::PointingHandCursor);
    // The window's eventFilter turns a left-button release on this label into opening the home
    // page.
    bsSkinLinkLabel1->installEventFilter(this);

    // Docked right, from left to right: first, previous, page list, next, last.
    constexpr int bw = 40, listW = 36;
    // 672 - 196 = 476: the buttons sit at 476 and 516, the list at 556, then 592 and 632, so the
    // last one ends at 672, the right edge. The x += inside each call moves along by the previous
    // control's width.
    int x = w - (4 * bw + listW);
    // The whole pager starts disabled.
    IndexBut = Button(Panel7, "IndexBut", QStringLiteral("首页"), QRect(x, 0, bw, footer), false);
    BackBut = Button(Panel7, "BackBut", QStringLiteral("上页"), QRect(x += bw, 0, bw, footer), false);
    ComboBoxPage = DropDownList(Panel7, "ComboBoxPage", QRect(x += bw, 0, listW, footer));
    ComboBoxPage->setEnabled(false);
    NextBut = Button(Panel7, "NextBut", QStringLiteral("下页"), QRect(x += listW, 0, bw, footer), false);
    TailBut = Button(Panel7, "TailBut", QStringLiteral("尾页"), QRect(x += bw, 0, bw, footer), false);
}

void TForm1::BuildShopArea() {
    const int w = Panel9->width(), h = Panel9->height();
    constexpr int footer = 21, gap = 5;
    Panel10 = Panel(Panel9, "Panel10", QRect(0, h - footer, w, footer));
    Panel11 = Panel(Panel9, "Panel11", QRect(0, h - footer - gap, w, gap));
    auto* shop = Panel(Panel9, "ShopPage", QRect(0, 0, w, h - footer - gap));
    ViewWithBar(shop, webShop, "webShop", MyScrollBar1, "MyScrollBar1");
    // The shop area starts hidden; many sessions never open a shop, so its
    // view starts its renderer only when a shop is first shown.
    webShop->DeferUntilShown();

    // Docked right, from left to right.
    constexpr int modeW = 73, bw = 40, listW = 36;
    // 672 - 269 = 403: the mode list takes 403 to 476, so the buttons and page list line up with
    // the main pager's.
    int x = w - (modeW + 4 * bw + listW);
    ComboBox2 = DropDownList(Panel10, "ComboBox2", QRect(x, 0, modeW, footer));
    ComboBox2->addItems({QStringLiteral("列表显示"), QStringLiteral("大图显示")});
    ComboBox2->setCurrentIndex(0);
    bsSkinButtonLabel4 = Button(Panel10, "bsSkinButtonLabel4", QStringLiteral("首页"),
                                QRect(x += modeW, 0, bw, footer), false);
    bsSkinButtonLabel1 =
        Button(Panel10, "bsSkinButtonLabel1", QStringLiteral("上页"), QRect(x += bw, 0, bw, footer), false);
    // Unlike the main pager's page list, this one starts enabled.
    ComboBox1 = DropDownList(Panel10, "ComboBox1", QRect(x += bw, 0, listW, footer));
    bsSkinButtonLabel2 = Button(Panel10, "bsSkinButtonLabel2", QStringLiteral("下页"),
                                QRect(x += listW, 0, bw, footer), false);
    bsSkinButtonLabel3 =
        Button(Panel10, "bsSkinButtonLabel3", QStringLiteral("尾页"), QRect(x += bw, 0, bw, footer), false);

    // Left side of the footer: the publisher's site, contact and bill page.
    ShopSiteLabel = new QLabel(QStringLiteral("网址："), Panel10);
    ShopSiteLink = LinkLabel(QStringLiteral("Velmora 导购"), PublisherSiteUrl, Panel10);
    ShopContactLabel = new QLabel(QString::fromUtf8(PublisherContact), Panel10);
    ShopBillLink = LinkLabel(QStringLiteral("查询电费"), PublisherBillUrl, Panel10);
    // Laid out from the left edge, each after the one before it.
    int left = 3;
    // Starting at x = 3, each label follows the previous one; the site caption is followed
    // directly by its link, and the others are 10 pixels apart.
    for (QLabel* label : {ShopSiteLabel, ShopSiteLink, ShopContactLabel, ShopBillLink}) {
        label->adjustSize();
        // Centred in the 21-pixel footer with integer division: a 17-pixel label gets y = 2.
        label->move(left, (Panel10->height() - label->height()) / 2);
        left += label->width() + (label == ShopSiteLabel ? 0 : 10);
    }
}
