#include "ui/web/WebBrowser.h"

#include <QShowEvent>
#include <QTimer>
#include <QVariant>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <utility>

#include "service/Text.h"
#include "ui/Platform.h"
#include "ui/web/DocumentWriter.h"
#include "ui/web/KeptPages.h"
#include "ui/web/WebPage.h"

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent) {
    m_writer = new TDocumentWriter(this);
    connect(m_writer, &TDocumentWriter::Parsed, this, &TWebBrowser::DocumentParsed);
    connect(m_writer, &TDocumentWriter::Completed, this, &TWebBrowser::WriteCompleted);
    connect(m_writer, &TDocumentWriter::HeightChanged, this, [this](TWebPage* page) {
        if (IsShown(page)) emit ProgressChange(0, 100);
    });
    m_pages = new TKeptPages(this, [this] { return NewPage(); });
    connect(m_pages, &TKeptPages::Discarding, m_writer, &TDocumentWriter::Discard);
}

TWebBrowser::~TWebBrowser() {
    // A page that goes answers the scripts still waiting on it, with nothing;
    // from here on nobody hears of them: what asked may be going too.
    m_closing = true;
    m_writer->Abandon();
    delete std::exchange(m_pages, nullptr);
}

TWebPage* TWebBrowser::NewPage() {
    auto* page = new TWebPage(this);
    m_writer->Attach(page);
    connect(page, &TWebPage::NavigationRequested, this,
            [this, page](const QUrl& url, bool* accept) { *accept = AcceptNavigation(page, url); });
    connect(page, &TWebPage::LinkRouted, this, [this, page](const QUrl& target) { RouteLink(page, target); });
    connect(page, &QWebEnginePage::urlChanged, this, [this, page](const QUrl& url) {
        if (IsShown(page) && !url.isEmpty()) m_location = url.toString();
    });
    connect(page, &QWebEnginePage::loadProgress, this, [this, page](int progress) {
        if (IsShown(page) && !AwaitsDocument(page)) emit ProgressChange(progress, 100);
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this, page](bool ok) { PageLoadFinished(page, ok); });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this, page](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                RendererEnded(page, status);
            });
    return page;
}

void TWebBrowser::RendererEnded(TWebPage* page, QWebEnginePage::RenderProcessTerminationStatus status) {
    if (m_closing || !m_pages || status == QWebEnginePage::NormalTerminationStatus) return;
    if (!IsShown(page)) {
        // A kept page out of sight: its document is gone with the renderer,
        // so showing those bytes again writes them anew.
        if (page != m_writer->Target()) page->Document().Forget();
        return;
    }
    if (m_gaveUp) return;
    const auto now = std::chrono::steady_clock::now();
    m_quickRecoveries =
        m_quickRecoveries > 0 && now - m_lastRecovery < QuickRendererEnd ? m_quickRecoveries + 1 : 1;
    m_lastRecovery = now;
    if (m_quickRecoveries > MaxQuickRecoveries) {
        // Ends again at once, every time: the view stays empty rather than
        // starting renderers without end.
        m_gaveUp = true;
        page->Document().Forget();
        return;
    }
    // A new document on its way into another page shows in its place.
    if (m_writer->Target() && m_writer->Target() != page) return;
    const QByteArray bytes = page->Document().bytes;
    if (page->HoldsGenerated() && !bytes.isEmpty()) {
        page->Document().Forget();
        m_writer->Write(page, bytes);
    } else if (!m_location.isEmpty()) {
        page->load(QUrl(m_location));
    }
}

void TWebBrowser::NewContent() {
    m_gaveUp = false;
    m_quickRecoveries = 0;
}

void TWebBrowser::RegisterSchemes() {
    TWebPage::RegisterScheme();
}

QUrl TWebBrowser::DocumentBase() {
    return TWebPage::DocumentBase();
}

void TWebBrowser::Navigate(const QString& url) {
    NewContent();
    LeaveDocument();
    m_hasDocument = true;
    m_location = url;
    if (!m_gate.IsOpen()) {
        m_gate.RememberNavigation(url);
        return;
    }
    m_pages->Reveal();
    m_pages->CurrentView()->load(QUrl(url));
}

void TWebBrowser::DeferUntilShown() {
    if (!isVisible()) m_gate.CloseUntilShown();
}

void TWebBrowser::HoldLoads() {
    m_gate.Hold();
}

void TWebBrowser::ResumeLoads() {
    if (m_gate.Resume()) LoadRemembered();
}

bool TWebBrowser::HasWaitingLoad() const {
    return !m_gate.IsOpen() && m_hasDocument;
}

void TWebBrowser::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_gate.Shown()) LoadRemembered();
}

void TWebBrowser::LoadRemembered() {
    const TLoadGate::TLoad load = m_gate.Take();
    if (load.bytes)
        LoadDocumentBytes(*load.bytes);
    else if (!load.url.isEmpty())
        Navigate(load.url);
}

void TWebBrowser::ReleaseWhenLoaded() {
    m_releaseWhenLoaded = true;
}

bool TWebBrowser::HasDocument() const {
    return m_hasDocument;
}

QString TWebBrowser::LocationURL() const {
    return m_hasDocument ? m_location : QString();
}

void TWebBrowser::BodyScrollHeight(std::function<void(std::optional<int>)> done) {
    if (!m_hasDocument || !m_gate.IsOpen()) {
        done(std::nullopt);
        return;
    }
    // A generated document reports its height whenever it changes (when
    // written, at its first layout, as pictures arrive, on a resize): that
    // is its height now, with no round trip to a renderer that is busy
    // drawing it.
    const TWebPage* page = m_pages->Current();
    if (page->HoldsGenerated() && !AwaitsDocument(page) && page->Document().height >= 0) {
        done(page->Document().height);
        return;
    }
    m_pages->Current()->runJavaScript(QStringLiteral("document.body ? document.body.scrollHeight : null"),
                                      QWebEngineScript::ApplicationWorld,
                                      [this, done = std::move(done)](const QVariant& v) {
                                          if (m_closing) return;
                                          bool ok = false;
                                          const int h = v.toInt(&ok);
                                          if (v.isValid() && !v.isNull() && ok)
                                              done(h);
                                          else
                                              done(std::nullopt);
                                      });
}

void TWebBrowser::ScrollBy(int dx, int dy) {
    if (!m_hasDocument || !m_gate.IsOpen()) return;
    // A scroll asked for while a new document is on its way is for that
    // document: the one still on screen stays where the user left it. A
    // document written in place takes it once written (the page runs scripts
    // in order); one loading anew starts at its top.
    TWebPage* page = m_pages->Current();
    if (TWebPage* target = m_writer->Target(); target && AwaitsDocument(target)) {
        if (!m_writer->TargetWrittenInPlace()) return;
        page = target;
    }
    page->runJavaScript(QStringLiteral("window.scrollBy(%1,%2)").arg(dx).arg(dy),
                        QWebEngineScript::ApplicationWorld);
}

void TWebBrowser::Open(const QString& url) {
    TPlatform::Instance().ShellOpen(url);
}

int TWebBrowser::ViewHeight() const {
    return m_pages->CurrentView()->height();
}

void TWebBrowser::FocusView() {
    m_pages->CurrentView()->setFocus(Qt::OtherFocusReason);
}

QWebEngineView* TWebBrowser::View() const {
    return m_pages->CurrentView();
}

void TWebBrowser::SetInPlaceWrites(bool on) {
    TDocumentWriter::SetInPlaceWrites(on);
}

bool TWebBrowser::WritesInPlace() const {
    return m_pages->Current()->Document().writable;
}

void TWebBrowser::KeepDocuments(int count) {
    m_pages->SetLimit(count);
}

void TWebBrowser::LoadDocumentBytes(const QByteArray& bytes) {
    NewContent();
    if (!m_gate.IsOpen()) {
        m_gate.RememberDocument(bytes);
        return;
    }
    m_pages->Reveal();
    if (m_pages->Limit() == 0 || !TDocumentWriter::InPlaceWrites()) {
        m_writer->Write(m_pages->Current(), bytes);
        return;
    }
    // The very document kept out of sight: shown as it is, from its top.
    if (TWebPage* kept = m_pages->Holding(bytes)) {
        m_writer->Revisit(kept);
        return;
    }
    // A new document: the one on screen is kept, and stays there until the
    // new one is parsed in another page.
    m_writer->Write(m_pages->PageForNewDocument(), bytes);
}

bool TWebBrowser::IsShown(const TWebPage* page) const {
    return m_pages && page == m_pages->Current();
}

bool TWebBrowser::AwaitsDocument(const TWebPage* page) const {
    // Until then the page still shows the document before it, which is not
    // the one to measure (nor to scroll back to its top).
    const TPageDocument& document = page->Document();
    return !document.bytes.isEmpty() && !document.parsed;
}

void TWebBrowser::DocumentParsed(TWebPage* page) {
    ShowPage(page);
    // The new document is laid out and on screen, its pictures still on
    // their way: what measures the page measures it now.
    if (IsShown(page)) emit ProgressChange(0, 100);
}

void TWebBrowser::ShowPage(TWebPage* page) {
    if (!m_pages || IsShown(page)) return;
    if (!page->url().isEmpty()) m_location = page->url().toString();
    m_pages->SetCurrent(page);
}

void TWebBrowser::LeaveDocument() {
    // A new document replaces the one shown, finished or not, and any write
    // still on its way to a page out of sight.
    m_pages->Current()->Document().Forget();
    m_writer->Abandon();
}

void TWebBrowser::PageLoadFinished(TWebPage* page, bool ok) {
    if (!m_pages) return;
    m_writer->LoadFinished(page, ok); // shows the page the latest write went into
    if (!IsShown(page)) return;       // a kept page, out of sight
    emit ProgressChange(-1, 100);     // the load is over
    emit DocumentComplete(page->url().toString());
    if (m_releaseWhenLoaded) {
        m_releaseWhenLoaded = false;
        QTimer::singleShot(0, m_pages, &TKeptPages::ReleaseCurrent);
    }
}

void TWebBrowser::WriteCompleted() {
    if (!m_pages) return;
    emit ProgressChange(100, 100);
    emit ProgressChange(-1, 100);
    emit DocumentComplete(m_pages->Current()->url().toString());
}

bool TWebBrowser::AcceptNavigation(TWebPage* page, const QUrl& url) {
    // A page kept out of sight goes nowhere on its own.
    if (!IsShown(page)) return false;
    if (!m_approved.isEmpty() && url == m_approved) {
        m_approved.clear(); // already allowed by the hook
        LeaveDocument();
        return true;
    }
    if (!HookAllows(url)) return false;
    LeaveDocument();
    return true;
}

void TWebBrowser::RouteLink(TWebPage* page, const QUrl& target) {
    if (IsShown(page) && HookAllows(target)) FollowLink(target);
}

bool TWebBrowser::HookAllows(const QUrl& url) {
    bool cancel = false;
    emit BeforeNavigate2(url.toString(), &cancel);
    return !cancel;
}

void TWebBrowser::FollowLink(const QUrl& target) {
    TWebPage* page = m_pages->Current();
    if (target.hasFragment() &&
        target.adjusted(QUrl::RemoveFragment) == page->url().adjusted(QUrl::RemoveFragment)) {
        ScrollToFragment(target);
        return;
    }
    m_approved = target;
    LeaveDocument();
    m_location = target.toString();
    page->load(target);
}

void TWebBrowser::ScrollToFragment(const QUrl& target) {
    const QString fragment = target.fragment(QUrl::FullyEncoded);
    m_pages->Current()->runJavaScript(QStringLiteral("location.hash = decodeURIComponent('%1');")
                                          .arg(QString::fromLatin1(QUrl::toPercentEncoding(fragment))),
                                      QWebEngineScript::ApplicationWorld);
}

QByteArray EncodeDocument(const std::string& html) {
    std::string joined;
    joined.reserve(html.size() + html.size() / 32 + 2);
    size_t start = 0;
    const size_t n = html.size();
    while (start < n) {
        const size_t end = html.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            joined.append(html, start, std::string::npos);
            start = n;
        } else {
            joined.append(html, start, end - start);
            start = end + 1;
            if (html[end] == '\r' && start < n && html[start] == '\n') ++start;
        }
        joined.append("\r\n");
    }
    // Invalid UTF-8 becomes U+FFFD here, so the conversion below cannot fail.
    const QByteArray utf8 = QString::fromUtf8(joined.data(), static_cast<qsizetype>(joined.size())).toUtf8();
    const std::string gb18030 =
        Utf8ToGb18030(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    return QByteArray(gb18030.data(), static_cast<qsizetype>(gb18030.size()));
}

void WriteHtml(TWebBrowser* view, const std::string& html) {
    if (!view || !view->HasDocument()) return;
    view->LoadDocumentBytes(EncodeDocument(html));
}
