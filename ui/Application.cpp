#include "ui/Application.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QStyleFactory>

#include "VelmoraConfig.h"
#include "service/Http.h"
#include "ui/web/WebBrowser.h"

TApplicationPrelude::TApplicationPrelude() {
    HttpGlobalInit();
    TWebBrowser::RegisterSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Velmora"));
    setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    // Ties the window to the installed desktop file, whose icon the desktop
    // shows in its task bar; the window draws its own small icon.
    setDesktopFileName(QStringLiteral("io.github.velmora.Velmora"));
    setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void TApplication::QuietEngine() {
    // The engine's report of its GL set-up, and the note that the sandbox is
    // off (only ever asked for by the environment), are information; what the
    // pages write to their console ("js") is the pages' business.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(
            QStringLiteral("qt.webenginecontext.info=false\ndefault.info=false\njs=false"));
    // Chromium writes its errors (GPU command buffers, network) to the
    // terminal; level 3 keeps only the fatal ones. The engine passes the
    // switch on to its renderers.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level")) {
        flags += flags.isEmpty() ? "--log-level=3" : " --log-level=3";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}
