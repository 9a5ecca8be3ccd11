// Program entry: the application object, the main window, the message loop.
#include <QApplication>
#include <QStyleFactory>

#include "service/Http.h"
#include "shell/Unit1.h"
#include "shell/WebBrowser.h"

int main(int argc, char** argv) {
    HttpGlobalInit();
    TWebBrowser::RegisterSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    // Ties the window to the installed desktop file, whose icon the desktop
    // shows in its task bar; the window draws its own small icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.velmora.Velmora"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    int status;
    {
        TForm1 form;
        form.show();
        status = QApplication::exec();
    }
    return status;
}
