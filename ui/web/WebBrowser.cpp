#include "ui/web/WebBrowser.h"

#include <QRandomGenerator>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QVariant>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <algorithm>
#include <utility>

#include "service/Text.h"
#include "ui/Platform.h"

namespace {

// Same-document fragment links never reach the navigation hook; the page
// script turns a click on one into a navigation to this scheme instead.
constexpr char kFragmentScheme[] = "velmora-nav";

// Catches left clicks on links that only change the fragment of the current
// document, and on about: links (Chromium follows neither through the
// navigation hook), and hands them to the hook.
const char* const kFragmentRouter = R"JS(
(function () {
  document.addEventListener('click', function (e) {
    if (e.button !== 0 || e.defaultPrevented) return;
    var n = e.target;
    while (n && !(n.nodeType === 1 && (n.localName === 'a' || n.localName === 'area') && n.hasAttribute('href')))
      n = n.parentNode;
    if (!n) return;
    var t = (n.getAttribute('target') || '').toLowerCase();
    if (t && t !== '_self' && t !== '_top' && t !== '_parent') return;
    var href = n.href;
    var cut = href.indexOf('#');
    var fragment = cut >= 0 && href.substring(0, cut) === location.href.split('#')[0];
    if (!fragment && href.toLowerCase().indexOf('about:') !== 0) return;
    e.preventDefault();
    location.href = 'velmora-nav:' + encodeURIComponent(href);
  }, false);
})();
)JS";

// Pages whose body says scroll="no" show no scroll bar of their own; they are
// scrolled from outside only. They are our generated pages, whose style sheets
// were written for the old IE engine: its picture-centering trick (absolute
// paragraph at 50%, picture pulled back by -50%) pushes pictures into the
// bottom-left corner in Chromium; IE put a block after a full-width float
// below it where Chromium lets its text overlap the next float; and IE's
// quirks mode counted padding and borders inside a width. The rules below give
// the same look without touching the page text. A write into the document
// (document.open) makes the engine run this again, so it adds its rules once.
const char* const kScrollNoStyle = R"JS(
(function () {
  var b = document.body;
  if (!b || (b.getAttribute('scroll') || '').toLowerCase() !== 'no') return;
  // Once per document content: the engine runs this again after a write.
  if (document.velmoraScrollNo && document.velmoraScrollNo.isConnected) return;
  var s = document.createElement('style');
  document.velmoraScrollNo = s;
  s.textContent = 'html,body{overflow:hidden !important}*{box-sizing:border-box}' +
    '.div_pic p{position:static !important;margin:0 !important}' +
    '.div_pic img{position:static !important;max-width:100%;max-height:100%;vertical-align:middle}' +
    'body>.li>.div_title{clear:both}.li>.div_credit{float:left}';
  (document.head || document.documentElement).appendChild(s);
})();
)JS";

// Replaces the content of the generated document the view holds, the way a
// stream write into the old engine's document did: the bytes are decoded as
// GB18030 by the engine's own decoder (as a load with that charset decodes
// them) and parsed by document.open/write/close, so inline scripts run and
// the page's style and quirks mode come from its own text. document.open
// drops every listener, so the link router and the scroll="no" style (which
// the engine injects only into new documents) are applied again here; the
// page reports its completion (pictures loaded) on the console with a token
// page text cannot know. Arguments: base64 bytes, token, serial.
const char* const kWriteInPlace = R"JS(
(function (data, token, serial) {
  var bin = atob(data), n = bin.length, bytes = new Uint8Array(n);
  for (var i = 0; i < n; ++i) bytes[i] = bin.charCodeAt(i);
  var text = new TextDecoder('gb18030').decode(bytes);
  if (location.hash) history.replaceState(null, '', location.href.split('#')[0]);
  document.open();
  document.write(text);
  document.close();
  window.scrollTo(0, 0);
  %ROUTER%
  var styled = false;
  var style = function () {
    if (styled) return;
    styled = true;
    %SCROLLNO%
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', style); else style();
  // Complete once its pictures are: a document written over a loaded one
  // may report readyState "complete" at once, before they have arrived.
  var done = function () { console.log(token + serial); };
  var settle = function () {
    var left = 1, one = function () { if (--left === 0) done(); };
    Array.prototype.forEach.call(document.images, function (i) {
      if (i.complete || i.loading === 'lazy') return;
      ++left;
      i.addEventListener('load', one);
      i.addEventListener('error', one);
    });
    one();
  };
  if (document.readyState === 'complete') settle(); else window.addEventListener('load', settle);
  return serial;
})
)JS";

bool g_inPlaceWrites = true;

// The engine keeps what each write into one document needs (some tens of
// kilobytes, more with pictures), which only a new document gives back: after
// this many writes into the same document, the next write loads a fresh one.
// Every page a view keeps has its own renderer holding this, so it stays low.
constexpr int kWritesPerDocument = 25;

const QString& WrittenToken() {
    static const QString token = QStringLiteral("velmora-written-%1:")
                                     .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    return token;
}

const QString& WriteInPlaceScript() {
    static const QString script =
        QString::fromUtf8(kWriteInPlace)
            .replace(QStringLiteral("%ROUTER%"), QString::fromUtf8(kFragmentRouter))
            .replace(QStringLiteral("%SCROLLNO%"), QString::fromUtf8(kScrollNoStyle));
    return script;
}

// The sentinel scheme never loads anything: the hook cancels every navigation
// to it, and a request that still arrives is refused.
class FragmentSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

void InstallFragmentHandler(QWebEngineProfile* profile) {
    if (profile->urlSchemeHandler(kFragmentScheme)) return;
    profile->installUrlSchemeHandler(kFragmentScheme, new FragmentSchemeHandler(profile));
}

QWebEngineScript MakeScript(const char* name, const char* source, QWebEngineScript::InjectionPoint at) {
    QWebEngineScript script;
    script.setName(QString::fromLatin1(name));
    script.setSourceCode(QString::fromUtf8(source));
    script.setInjectionPoint(at);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

} // namespace

// One page of a view: every navigation passes the view's hook first, and new
// windows leave the program. A view shows one page at a time; a view that
// keeps documents holds others hidden, each with the generated document it
// was last given.
class TWebPage : public QWebEnginePage {
public:
    TWebPage(TWebBrowser* owner) : QWebEnginePage(owner), m_owner(owner) {}

    int m_pendingWrites = 0;          // written documents not yet seen by the navigation hook
    bool m_writeSinceStart = false;   // a write loads a document that has not started yet
    bool m_inPlace = false;           // a finished generated document: write into it
    int m_writesInDocument = 0;       // in-place writes since the document was loaded
    QWebEngineView* m_view = nullptr; // the view that shows it, on top or covered
    QByteArray m_bytes;               // the generated document it holds or is getting
    bool m_ready = false;             // m_bytes are parsed and may be shown
    quint64 m_used = 0;               // when it was last shown

    // Forgets the generated document: the page is leaving it.
    void Forget() {
        m_inPlace = false;
        m_ready = false;
        m_bytes.clear();
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (url.scheme() == QLatin1String(kFragmentScheme)) {
            if (!isMainFrame || !m_owner->Shows(this)) return false;
            const QUrl target(QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
            if (m_owner->BeforeNavigate(target)) m_owner->Follow(target);
            return false;
        }
        if (!isMainFrame || type == NavigationTypeRedirect) return true;
        if (m_pendingWrites > 0 && url.scheme() == QLatin1String("data")) {
            // A document this view writes itself is not a navigation.
            --m_pendingWrites;
            m_inPlace = false;
            return true;
        }
        // A page kept out of sight goes nowhere on its own.
        if (!m_owner->Shows(this)) return false;
        if (!m_owner->m_approved.isEmpty() && url == m_owner->m_approved) {
            m_owner->m_approved.clear(); // already allowed by the hook
            m_owner->Leave();
            return true;
        }
        if (!m_owner->BeforeNavigate(url)) return false;
        m_owner->Leave();
        return true;
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override {
        const QString& token = WrittenToken();
        if (message.startsWith(token)) {
            const QString what = message.mid(token.size());
            if (what == QLatin1String("ready"))
                m_owner->PageReady(this);
            else
                m_owner->WrittenInPlace(this, what.toULongLong());
            return;
        }
        QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
    }

private:
    TWebBrowser* m_owner;
};

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent) {
    // Every page has a view of its own; they lie on one another, and the page
    // shown is the one on top. The others stay visible to the engine, so the
    // page raised shows the frame it already has.
    m_stack = new QStackedLayout(this);
    m_stack->setStackingMode(QStackedLayout::StackAll);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_view = NewView();
    AttachPage();
}

QWebEngineView* TWebBrowser::NewView() {
    auto* view = new QWebEngineView(this);
    view->setAcceptDrops(false); // a dropped file would open it in the view
    m_stack->addWidget(view);
    return view;
}

TWebPage* TWebBrowser::NewPage() {
    auto* page = new TWebPage(this);
    InstallFragmentHandler(page->profile());

    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);

    page->scripts().insert(
        MakeScript("velmora-fragment-router", kFragmentRouter, QWebEngineScript::DocumentCreation));
    page->scripts().insert(MakeScript("velmora-scroll-no", kScrollNoStyle, QWebEngineScript::DocumentReady));
    // Tells the view that a document (loaded or written) has been parsed.
    const QByteArray ready = QStringLiteral("console.log('%1ready');").arg(WrittenToken()).toUtf8();
    page->scripts().insert(MakeScript("velmora-ready", ready.constData(), QWebEngineScript::DocumentReady));

    connect(page, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest& request) {
        // A written page's own links (a position handed back to the program,
        // opened in a new window by a middle click) mean nothing outside it.
        const QUrl url = request.requestedUrl();
        if (url.host() == DocumentBase().host() && url.scheme() == DocumentBase().scheme()) return;
        TPlatform::Instance().ShellOpen(url.toString());
    });
    connect(page, &QWebEnginePage::urlChanged, this, [this, page](const QUrl& url) {
        if (page == m_page && !url.isEmpty()) m_location = url.toString();
    });
    connect(page, &QWebEnginePage::loadStarted, this, [page] { page->m_writeSinceStart = false; });
    connect(page, &QWebEnginePage::loadProgress, this, [this, page](int progress) {
        if (page == m_page || page == m_target) emit ProgressChange(progress, 100);
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this, page](bool ok) {
        // Only a generated document that no later write is about to replace.
        page->m_inPlace = ok && g_inPlaceWrites && !page->m_writeSinceStart && page->url() == DocumentBase();
        page->m_ready = page->m_inPlace && !page->m_bytes.isEmpty();
        if (page == m_target) {
            m_target = nullptr;
            Show(page);
        }
        if (page != m_page) return;   // a kept page, out of sight
        emit ProgressChange(-1, 100); // the load is over
        emit DocumentComplete(page->url().toString());
        if (m_releaseWhenLoaded) {
            m_releaseWhenLoaded = false;
            QTimer::singleShot(0, this, &TWebBrowser::ReleasePage);
        }
    });
    return page;
}

void TWebBrowser::AttachPage() {
    m_page = NewPage();
    m_page->m_view = m_view;
    m_view->setPage(m_page);
}

void TWebBrowser::ReleaseWhenLoaded() {
    m_releaseWhenLoaded = true;
}

void TWebBrowser::ReleasePage() {
    // A fresh page that has loaded nothing needs no renderer; the address the
    // view went to stays its location. A page set into a view on screen
    // starts a renderer all the same, for its empty document, so the view
    // stays hidden until it is given something to load.
    TWebPage* old = m_page;
    if (m_target == old) m_target = nullptr;
    m_view->hide();
    AttachPage();
    delete old;
}

void TWebBrowser::Reveal() {
    if (m_view->isHidden()) m_view->show();
}

TWebBrowser::~TWebBrowser() {
    // A page that goes answers the scripts still waiting on it, with nothing;
    // from here on nobody hears of them: what asked may be going too.
    m_closing = true;
    m_target = nullptr;
    // The pages must go before the views that show them.
    m_kept.push_back(m_page);
    m_page = nullptr;
    for (TWebPage* page : m_kept)
        DeletePage(page);
    m_kept.clear();
}

void TWebBrowser::DeletePage(TWebPage* page) {
    QWebEngineView* view = page->m_view;
    view->setPage(nullptr);
    delete page;
    if (view != m_view) delete view;
}

void TWebBrowser::RegisterSchemes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    QWebEngineUrlScheme scheme(kFragmentScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags({});
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl TWebBrowser::DocumentBase() {
    return QUrl(QStringLiteral("http://velmora.local/"));
}

void TWebBrowser::Navigate(const QString& url) {
    Leave();
    m_hasDocument = true;
    m_location = url;
    if (Waits()) {
        m_deferredUrl = url;
        m_deferredBytes.reset();
        return;
    }
    Reveal();
    m_view->load(QUrl(url));
}

void TWebBrowser::DeferUntilShown() {
    if (!isVisible()) m_deferred = true;
}

void TWebBrowser::HoldLoads() {
    m_held = true;
}

void TWebBrowser::ResumeLoads() {
    if (!m_held) return;
    m_held = false;
    if (!m_deferred) LoadWaiting();
}

bool TWebBrowser::Waits() const {
    return m_deferred || m_held;
}

bool TWebBrowser::HasWaitingLoad() const {
    return Waits() && m_hasDocument;
}

void TWebBrowser::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_deferred) return;
    m_deferred = false;
    if (!m_held) LoadWaiting();
}

void TWebBrowser::LoadWaiting() {
    // A written document replaces whatever navigation came before it.
    const std::optional<QByteArray> bytes = std::exchange(m_deferredBytes, std::nullopt);
    const QString url = std::exchange(m_deferredUrl, QString());
    if (bytes)
        LoadDocumentBytes(*bytes);
    else if (!url.isEmpty())
        Navigate(url);
}

bool TWebBrowser::HasDocument() const {
    return m_hasDocument;
}

QString TWebBrowser::LocationURL() const {
    return m_hasDocument ? m_location : QString();
}

void TWebBrowser::BodyScrollHeight(std::function<void(std::optional<int>)> done) {
    if (!m_hasDocument || Waits()) {
        done(std::nullopt);
        return;
    }
    m_page->runJavaScript(QStringLiteral("document.body ? document.body.scrollHeight : null"),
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
    if (!m_hasDocument || Waits()) return;
    m_page->runJavaScript(QStringLiteral("window.scrollBy(%1,%2)").arg(dx).arg(dy),
                          QWebEngineScript::ApplicationWorld);
}

void TWebBrowser::Open(const QString& url) {
    TPlatform::Instance().ShellOpen(url);
}

int TWebBrowser::ViewHeight() const {
    return m_view->height();
}

void TWebBrowser::FocusView() {
    m_view->setFocus(Qt::OtherFocusReason);
}

QWebEngineView* TWebBrowser::View() const {
    return m_view;
}

void TWebBrowser::SetInPlaceWrites(bool on) {
    g_inPlaceWrites = on;
}

bool TWebBrowser::WritesInPlace() const {
    return m_page->m_inPlace;
}

void TWebBrowser::KeepDocuments(int count) {
    m_keep = std::max(0, count);
    while (static_cast<int>(m_kept.size()) > m_keep) {
        TWebPage* page = m_kept.front();
        m_kept.erase(m_kept.begin());
        if (page == m_target) m_target = nullptr;
        DeletePage(page);
    }
}

bool TWebBrowser::Shows(const TWebPage* page) const {
    return page == m_page;
}

void TWebBrowser::LoadDocumentBytes(const QByteArray& bytes) {
    if (Waits()) {
        m_deferredBytes = bytes;
        return;
    }
    Reveal();
    if (m_keep == 0 || !g_inPlaceWrites) {
        Write(m_page, bytes);
        return;
    }
    // The very document kept out of sight: shown as it is, from its top.
    for (TWebPage* page : m_kept) {
        if (!page->m_ready || page->m_bytes != bytes) continue;
        FinishInPlace(); // an earlier write still loading its pictures is over
        m_target = nullptr;
        page->runJavaScript(QStringLiteral("if (location.hash) history.replaceState(null, '', "
                                           "location.href.split('#')[0]); window.scrollTo(0, 0);"),
                            QWebEngineScript::ApplicationWorld);
        Show(page);
        const quint64 serial = ++m_writeSerial;
        emit ProgressChange(0, 100);
        QTimer::singleShot(0, this, [this, serial] {
            if (serial == m_writeSerial) FinishInPlace();
        });
        return;
    }
    // A new document: the one on screen is kept, and stays there until the
    // new one is parsed in another page.
    Write(m_page->m_ready && !m_page->m_bytes.isEmpty() ? SparePage() : m_page, bytes);
}

TWebPage* TWebBrowser::SparePage() {
    TWebPage* spare = nullptr;
    for (TWebPage* page : m_kept)
        if (!page->m_ready) spare = page; // holds nothing worth keeping
    if (!spare && static_cast<int>(m_kept.size()) < m_keep) {
        spare = NewPage();
        spare->m_view = NewView();
        spare->m_view->setPage(spare);
        m_view->raise(); // the new view stays under the one shown
        m_kept.push_back(spare);
    }
    if (!spare) // the document shown longest ago makes room
        spare = *std::min_element(m_kept.begin(), m_kept.end(),
                                  [](const TWebPage* a, const TWebPage* b) { return a->m_used < b->m_used; });
    spare->m_ready = false; // its document is written over
    spare->m_bytes.clear();
    return spare;
}

void TWebBrowser::Show(TWebPage* page) {
    if (page == m_page) return;
    const bool focused = m_view->hasFocus() || (m_view->focusProxy() && m_view->focusProxy()->hasFocus());
    m_kept.erase(std::remove(m_kept.begin(), m_kept.end(), page), m_kept.end());
    m_kept.push_back(m_page);
    m_page = page;
    page->m_used = ++m_shows;
    m_view = page->m_view;
    m_stack->setCurrentWidget(m_view);
    if (!page->url().isEmpty()) m_location = page->url().toString();
    if (focused) m_view->setFocus(Qt::OtherFocusReason);
}

void TWebBrowser::Write(TWebPage* page, const QByteArray& bytes) {
    page->m_bytes = bytes;
    page->m_ready = false;
    m_target = page;
    if (page->m_inPlace && g_inPlaceWrites && page->m_writesInDocument < kWritesPerDocument) {
        ++page->m_writesInDocument;
        WriteInPlace(page, bytes);
        return;
    }
    page->m_writesInDocument = 0;
    FinishInPlace();
    ++page->m_pendingWrites;
    page->m_writeSinceStart = true;
    page->setContent(bytes, QStringLiteral("text/html;charset=GB18030"), DocumentBase());
}

void TWebBrowser::Leave() {
    // A new document replaces the one shown, finished or not, and any write
    // still on its way to a page out of sight.
    m_page->Forget();
    m_target = nullptr;
    m_writeDone = m_writeSerial;
}

void TWebBrowser::WriteInPlace(TWebPage* page, const QByteArray& bytes) {
    FinishInPlace(); // a write still loading its pictures is over
    const quint64 serial = ++m_writeSerial;
    emit ProgressChange(0, 100);
    // Joined, not formatted: nothing in the script is read as a placeholder.
    const QString call = WriteInPlaceScript() + QStringLiteral("('") + QString::fromLatin1(bytes.toBase64()) +
                         QStringLiteral("','") + WrittenToken() + QStringLiteral("',") +
                         QString::number(serial) + QStringLiteral(")");
    page->runJavaScript(call, QWebEngineScript::ApplicationWorld, [this, page, serial](const QVariant&) {
        // Written: the page may be shown, its pictures still loading.
        if (!m_closing && serial == m_writeSerial && page == m_target) Ready(page);
    });
}

void TWebBrowser::PageReady(TWebPage* page) {
    if (page == m_target) Ready(page);
}

void TWebBrowser::Ready(TWebPage* page) {
    page->m_ready = !page->m_bytes.isEmpty();
    Show(page);
}

void TWebBrowser::WrittenInPlace(TWebPage* page, quint64 serial) {
    if (serial != m_writeSerial || page != m_target) return;
    m_target = nullptr;
    Ready(page);
    FinishInPlace();
}

void TWebBrowser::FinishInPlace() {
    if (m_writeDone >= m_writeSerial) return;
    m_writeDone = m_writeSerial;
    emit ProgressChange(100, 100);
    emit ProgressChange(-1, 100);
    emit DocumentComplete(m_page->url().toString());
}

bool TWebBrowser::BeforeNavigate(const QUrl& url) {
    bool cancel = false;
    emit BeforeNavigate2(url.toString(), &cancel);
    return !cancel;
}

void TWebBrowser::Follow(const QUrl& target) {
    if (target.hasFragment() &&
        target.adjusted(QUrl::RemoveFragment) == m_page->url().adjusted(QUrl::RemoveFragment)) {
        FollowFragment(target);
        return;
    }
    m_approved = target;
    Leave();
    m_location = target.toString();
    m_page->load(target);
}

void TWebBrowser::FollowFragment(const QUrl& target) {
    const QString fragment = target.fragment(QUrl::FullyEncoded);
    m_page->runJavaScript(QStringLiteral("location.hash = decodeURIComponent('%1');")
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
