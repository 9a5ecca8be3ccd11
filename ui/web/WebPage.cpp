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
#include "ui/Platform.h"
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
        ScriptCall(ScriptFunction(QStringLiteral("route-links")), {QString::fromLatin1(RoutingScheme)});
    return script;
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
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);

    scripts().insert(UserScript(QStringLiteral("velmora-link-router"), RouterScript(),
                                QWebEngineScript::DocumentCreation));
    scripts().insert(
        UserScript(QStringLiteral("velmora-scroll-no"), ScrollNoScript(), QWebEngineScript::DocumentReady));

    connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest& request) {
        // A generated page's own links (a position handed back to the program,
        // opened in a new window by a middle click) mean nothing outside it.
        const QUrl url = request.requestedUrl();
        if (url.host() == DocumentBase().host() && url.scheme() == DocumentBase().scheme()) return;
        TPlatform::Instance().ShellOpen(url.toString());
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
        if (isMainFrame)
            emit LinkRouted(QUrl(QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())));
        return false;
    }
    if (!isMainFrame || type == NavigationTypeRedirect) return true;
    if (m_generatedLoads > 0 && url.scheme() == QLatin1String("data")) {
        // A document the view generated itself is not a navigation; the one
        // it replaces takes no more writes.
        --m_generatedLoads;
        m_document.writable = false;
        return true;
    }
    bool accept = true;
    emit NavigationRequested(url, &accept);
    return accept;
}

void TWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                        const QString& source) {
    if (!m_reportPrefix.isEmpty() && message.startsWith(m_reportPrefix)) {
        emit Reported(message.mid(m_reportPrefix.size()));
        return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}
