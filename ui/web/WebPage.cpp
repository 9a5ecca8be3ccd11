#include "ui/web/WebPage.h"

#include <QJsonArray>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "pages/PageHeads.h"
#include "ui/OutsideUrl.h"
#include "ui/web/PageScripts.h"

namespace {

// Same-document fragment links never reach the navigation hook; the link
// router turns a click on one into a navigation to this scheme instead.
constexpr char RoutingScheme[] = "velmora-nav";

// The routing scheme never loads anything: the hook cancels every navigation
// to it, and a request that still arrives is refused.
class TRoutingSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

void InstallRoutingHandler(QWebEngineProfile* profile) {
    if (profile->urlSchemeHandler(RoutingScheme)) return;
    profile->installUrlSchemeHandler(RoutingScheme, new TRoutingSchemeHandler(profile));
}

const QString& RouterScript() {
    static const QString script =
        ScriptCall(ScriptFunction(QStringLiteral("route-links")),
                   {QString::fromLatin1(RoutingScheme), TWebPage::DocumentBase().toString()});
    return script;
}

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// What a subframe may show besides the web: an empty frame, or its own text.
bool IsFrameOfItsOwn(const QUrl& url) {
    return url.scheme() == QLatin1String("about") &&
           (url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc"));
}

const QString& ScrollNoScript() {
    static const QString script =
        ScriptCall(ScriptFunction(QStringLiteral("scroll-no")), {QString::fromUtf8(EngineLayoutStyle)});
    return script;
}

} // namespace

TWebPage::TWebPage(QObject* parent) : QWebEnginePage(parent) {
    InstallRoutingHandler(profile());

    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // A script opens a window only while the user's click lasts; a scheme
    // the engine does not know goes nowhere, clicked or not.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);

    scripts().insert(UserScript(QStringLiteral("velmora-link-router"), RouterScript(),
                                QWebEngineScript::DocumentCreation));
    scripts().insert(
        UserScript(QStringLiteral("velmora-scroll-no"), ScrollNoScript(), QWebEngineScript::DocumentReady));

    connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest& request) {
        // Only a web address the user asked for by a click leaves the program.
        // A generated page's own links (a position handed back to the
        // program, opened in a new window by a middle click) mean nothing
        // outside it.
        const QUrl url = request.requestedUrl();
        if (!request.isUserInitiated()) return;
        if (url.host() == DocumentBase().host() && url.scheme() == DocumentBase().scheme()) return;
        OpenOutside(url.toString().toStdString());
    });
    connect(this, &QWebEnginePage::loadStarted, this, [this] { m_generatedQueued = false; });
}

void TWebPage::RegisterScheme() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    QWebEngineUrlScheme scheme(RoutingScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags({});
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl TWebPage::DocumentBase() {
    return QUrl(QStringLiteral("http://velmora.local/"));
}

void TWebPage::LoadGenerated(const QByteArray& bytes) {
    ++m_generatedLoads;
    m_generatedQueued = true;
    setContent(bytes, QStringLiteral("text/html;charset=GB18030"), DocumentBase());
}

void TWebPage::SetReportPrefix(const QString& prefix) {
    m_reportPrefix = prefix;
}

bool TWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (url.scheme() == QLatin1String(RoutingScheme)) {
        // Only the program's own documents hand links over; from anywhere
        // else the scheme is a page trying to drive the program.
        if (isMainFrame && m_generated)
            emit LinkRouted(QUrl(QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())));
        return false;
    }
    if (!isMainFrame) return IsWebAddress(url) || IsFrameOfItsOwn(url);
    if (type == NavigationTypeRedirect) return IsWebAddress(url);
    if (m_generatedLoads > 0 && url.scheme() == QLatin1String("data")) {
        // A document the view generated itself is not a navigation; the one
        // it replaces takes no more writes.
        --m_generatedLoads;
        m_document.writable = false;
        m_generated = true;
        return true;
    }
    // A page from the network goes only to the web; the program's own loads
    // are typed, and no page can start one.
    if (!m_generated && type != NavigationTypeTyped && !IsWebAddress(url)) return false;
    bool accept = true;
    emit NavigationRequested(url, &accept);
    if (accept) m_generated = false;
    return accept;
}

void TWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                        const QString& source) {
    if (!m_reportPrefix.isEmpty() && message.startsWith(m_reportPrefix)) {
        if (m_generated) emit Reported(message.mid(m_reportPrefix.size()));
        return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

void TWebPage::javaScriptAlert(const QUrl& origin, const QString& message) {
    if (m_generated) QWebEnginePage::javaScriptAlert(origin, message);
}

bool TWebPage::javaScriptConfirm(const QUrl& origin, const QString& message) {
    return m_generated && QWebEnginePage::javaScriptConfirm(origin, message);
}

bool TWebPage::javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue,
                                QString* result) {
    return m_generated && QWebEnginePage::javaScriptPrompt(origin, message, defaultValue, result);
}
