#include "ui/Platform.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <cstdint>

#include "VelmoraConfig.h"
#include "platform/Process.h"
#include "ui/Messages.h"

namespace {

TPlatform g_realPlatform;
TPlatform* g_platform = &g_realPlatform;

// The taskbar button's menu request (message 0x313, Windows only) becomes a
// posted event of the same number for the window, in place of the platform's
// own menu.
class TaskbarMenuFilter : public QAbstractNativeEventFilter {
public:
    QPointer<QWidget> window;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
        if (eventType != "windows_generic_MSG" || !window) return false;
        if (!IsTaskbarMenuRequest(message, static_cast<std::uintptr_t>(window->winId()))) return false;
        PostWindowMessage(window, WM_SYSMENU_POPUP);
        if (result) *result = 0;
        return true;
    }
};

} // namespace

TPlatform& TPlatform::Instance() {
    return *g_platform;
}

void TPlatform::SetInstance(TPlatform* platform) {
    g_platform = platform ? platform : &g_realPlatform;
}

void TPlatform::ShellOpen(const QString& url) {
    const QUrl target(url);
    if (!target.isValid() || target.isEmpty()) return;
    // Only web addresses leave the program; nothing here opens local files.
    const QString scheme = target.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return;
    QDesktopServices::openUrl(target);
}

bool TPlatform::StartCalculator() {
    if (StartCalculatorProgram()) return true; // the system's own (Windows)
    static const char* const candidates[] = {"gnome-calculator", "kcalc", "galculator", "qalculate-gtk",
                                             "xcalc"};
    for (const char* name : candidates) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty() && QProcess::startDetached(path, {})) return true;
    }
    return false;
}

void TPlatform::StartWebBrowser() {
    if (StartBrowserProgram()) return; // the system's own (Windows)
    // Debian's alternatives name the user's browser; without them the desktop's
    // default browser opens the platform's home page.
    for (const char* name : {"x-www-browser", "sensible-browser"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty() && QProcess::startDetached(path, {})) return;
    }
    QDesktopServices::openUrl(QUrl(QStringLiteral(VELMORA_HOME_URL)));
}

void TPlatform::BringToFront(QWidget* window) {
    if (!window) return;
    if (BringNativeWindowToFront(static_cast<std::uintptr_t>(window->winId()))) return; // Windows
    window->raise();
    window->activateWindow();
}

void TPlatform::WatchTaskbarMenu(QWidget* window) {
    static TaskbarMenuFilter filter;
    if (!filter.window) QCoreApplication::instance()->installNativeEventFilter(&filter);
    filter.window = window;
}
