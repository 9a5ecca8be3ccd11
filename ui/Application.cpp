#include "ui/Application.h"

#include <QStyleFactory>

#include "service/Http.h"
#include "ui/web/WebBrowser.h"

TApplicationPrelude::TApplicationPrelude() {
    HttpGlobalInit();
    TWebBrowser::RegisterSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Velmora"));
    // Ties the window to the installed desktop file, whose icon the desktop
    // shows in its task bar; the window draws its own small icon.
    setDesktopFileName(QStringLiteral("io.github.velmora.Velmora"));
    setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}
