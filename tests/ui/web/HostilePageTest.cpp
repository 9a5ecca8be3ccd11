// Pages from the network are content, not the program: whatever a remote page
// does, clicked or not, nothing leaves for the user's browser or the desktop
// but a web address the user clicked, and the program's own link routing
// loads nothing for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QObject>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <string>

#include "tests/support/LocalServer.h"
#include "tests/support/QtTestUtil.h"
#include "tests/support/Wait.h"
#include "ui/Platform.h"
#include "ui/web/WebBrowser.h"

namespace {

// Records what would reach the desktop's handler of a scheme.
class SchemeRecorder : public QObject {
    Q_OBJECT
public:
    QStringList seen;
public slots:
    void Open(const QUrl& url) { seen << url.toString(); }
};

const char* const DesktopSchemes[] = {"magnet", "smb", "sftp", "mailto", "file"};

struct HostileCase {
    const char* name;
    const char* body; // the remote page's body; an element with id "go" is clicked when click is set
    bool click;
    bool hidden;       // loaded out of sight, as the visit counter is
    const char* opens; // what reaches the user's browser, or "" for nothing
};

const HostileCase HostileCases[] = {
    {"script window.open", "<script>window.open('http://shop.example/popup')</script>", false, false, ""},
    {"script window.open, unseen", "<script>window.open('http://shop.example/popup')</script>", false, true,
     ""},
    {"timer window.open", "<script>setTimeout(function(){window.open('http://shop.example/t')},50)</script>",
     false, false, ""},
    {"routing scheme to a local file",
     "<script>location.href='velmora-nav:'+encodeURIComponent('file:///etc/hostname')</script>", false, false,
     ""},
    {"routing scheme to a web address",
     "<script>location.href='velmora-nav:'+encodeURIComponent('http://shop.example/r')</script>", false,
     false, ""},
    {"routing scheme clicked",
     "<a id=go href=\"#x\" onclick=\"location.href='velmora-nav:'+encodeURIComponent('file:///etc/hostname');"
     "return false\">go</a>",
     true, false, ""},
    {"subframe to the routing scheme", "<iframe src=\"velmora-nav:file%3A%2F%2F%2Fetc%2Fhostname\"></iframe>",
     false, false, ""},
    {"subframe to unknown schemes",
     "<iframe src=\"magnet:?xt=urn:btih:0\"></iframe><iframe src=\"smb://host/share\"></iframe>", false,
     false, ""},
    {"unknown scheme clicked", "<a id=go href=\"magnet:?xt=urn:btih:0\">go</a>", true, false, ""},
    {"unknown scheme clicked in a subframe",
     "<iframe id=go srcdoc=\"<a href='sftp://host/x' style='display:block;height:300px'>go</a>\" "
     "style=\"width:400px;height:300px\"></iframe>",
     true, false, ""},
    {"new window to a local file clicked", "<a id=go href=\"file:///etc/hostname\" target=_blank>go</a>",
     true, false, ""},
    {"new window to mail clicked", "<a id=go href=\"mailto:a@shop.example\" target=_blank>go</a>", true,
     false, ""},
    {"new window to the web clicked", "<a id=go href=\"http://shop.example/n\" target=_blank>go</a>", true,
     false, "http://shop.example/n"},
    {"window.open on a click",
     "<a id=go href=\"#\" onclick=\"window.open('https://shop.example/c');return false\">go</a>", true, false,
     "https://shop.example/c"},
};

class HostilePage : public ::testing::Test {
protected:
    void SetUp() override {
        TPlatform::SetInstance(&platform);
        for (const char* scheme : DesktopSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &desktop, "Open");
    }
    void TearDown() override {
        for (const char* scheme : DesktopSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        TPlatform::SetInstance(nullptr);
    }

    RecordingPlatform platform;
    SchemeRecorder desktop;
    LocalServer server;
};

} // namespace

TEST_F(HostilePage, NothingLeavesWithoutAClickAndNothingLocalIsShown) {
    for (const HostileCase& c : HostileCases) {
        SCOPED_TRACE(c.name);
        platform.opened.clear();
        desktop.seen.clear();
        server.Serve(std::string("<html><body style=\"margin:0\"><p id=marker>remote page</p>") + c.body +
                         "<p style=\"height:600px\"></p></body></html>",
                     "text/html");
        TWebBrowser view;
        view.resize(500, 400);
        if (!c.hidden) view.show();
        // The views that show remote pages have no before-navigation hook.
        QSignalSpy loaded(&view, &TWebBrowser::DocumentComplete);
        view.Navigate(QString::fromStdString(server.Base() + "/page.html"));
        ASSERT_TRUE(WaitUntil([&] { return loaded.count() > 0; }));
        if (c.click) {
            ASSERT_TRUE(WaitForSettledPage(&view));
            ASSERT_TRUE(ClickElement(&view, QStringLiteral("#go")));
        }
        if (*c.opens) {
            ASSERT_TRUE(WaitUntil([&] { return !platform.opened.isEmpty(); }));
        } else {
            // Long enough for a timer, a routed link or a subframe to act.
            QSignalSpy more(&view, &TWebBrowser::DocumentComplete);
            more.wait(700);
        }
        EXPECT_EQ(platform.opened.join(QLatin1Char(' ')).toStdString(), c.opens);
        EXPECT_TRUE(desktop.seen.isEmpty()) << desktop.seen.join(QLatin1Char(' ')).toStdString();
        if (!c.hidden) {
            EXPECT_TRUE(RunJs(&view, QStringLiteral("document.getElementById('marker') !== null")).toBool());
            EXPECT_TRUE(RunJs(&view, QStringLiteral("location.protocol")).toString() ==
                        QLatin1String("http:"));
        }
        EXPECT_FALSE(view.LocationURL().startsWith(QLatin1String("file:")))
            << view.LocationURL().toStdString();
    }
}

// A dialog would hold the whole window until answered; a page from the
// network shows none, and its questions are answered "no".
TEST_F(HostilePage, ShowsNoDialogs) {
    server.Serve("<html><body><script>alert('a');var c=confirm('c');var p=prompt('p','x');"
                 "document.title=[c,p].join();</script><p id=marker>page</p></body></html>",
                 "text/html");
    TWebBrowser view;
    view.resize(500, 400);
    view.show();
    QStringList dialogs;
    QTimer closer; // a dialog runs its own loop: look for it from there
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogs << modal->metaObject()->className();
            modal->close();
        }
    });
    closer.start(50);
    QSignalSpy loaded(&view, &TWebBrowser::DocumentComplete);
    view.Navigate(QString::fromStdString(server.Base() + "/page.html"));
    ASSERT_TRUE(WaitUntil([&] { return loaded.count() > 0; }));
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(RunJs(&view, QStringLiteral("document.title")).toString().toStdString(), "false,");
}

#include "HostilePageTest.moc"
