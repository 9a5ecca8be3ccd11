// The fixture the browser-view tests share: a view on screen, a page written
// into it, a real click into the page.
#pragma once

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>

#include "tests/support/QtTestUtil.h"
#include "ui/Platform.h"
#include "ui/web/WebBrowser.h"

inline const std::string TestPageHead =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html;charset=gb2312\" />"
    "</head>";

class BrowserFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TPlatform::SetInstance(&platform);
        view = std::make_unique<TWebBrowser>();
        view->resize(500, 400);
        view->show();
    }
    void TearDown() override {
        view.reset();
        TPlatform::SetInstance(nullptr);
    }
    // Gives the view its document and writes a page into it.
    void Write(const std::string& html) {
        if (!view->HasDocument()) view->Navigate(QStringLiteral("about:blank"));
        QSignalSpy done(view.get(), &TWebBrowser::DocumentComplete);
        WriteHtml(view.get(), html);
        ASSERT_TRUE(WaitUntil([&] { return done.count() > 0; }));
        ASSERT_TRUE(RunJs(view.get(), "document.getElementById('marker') !== null").toBool());
    }
    // A real left click in the middle of the element with this id.
    void Click(const QString& id) {
        const QVariantList r =
            RunJs(view.get(), QStringLiteral("(function(){var b=document.getElementById('%1')"
                                             ".getBoundingClientRect();return [b.left+b.width/2,"
                                             "b.top+b.height/2];})()")
                                  .arg(id))
                .toList();
        ASSERT_EQ(r.size(), 2);
        QWidget* target = view->View()->focusProxy();
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(r[0].toInt(), r[1].toInt()));
    }

    RecordingPlatform platform;
    std::unique_ptr<TWebBrowser> view;
};
