// The browser-linked scrollbar against real pages.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>

#include <memory>
#include <vector>

#include "tests/support/LocalServer.h"
#include "tests/support/QtTestUtil.h"
#include "ui/MyScrollBar.h"
#include "ui/web/WebBrowser.h"

namespace {

class ScrollFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->resize(400, 583);
        view = new TWebBrowser(host.get());
        view->setGeometry(0, 0, 381, 583);
        bar = new TMyScrollBar(host.get());
        bar->setGeometry(381, 0, 19, 583);
        bar->m_web = view;
        bar->BindWeb();
        host->show();
        view->Navigate(QStringLiteral("about:blank"));
    }
    // Writes a page of the given height and waits for the measurement of it.
    void Page(int height) {
        QSignalSpy complete(view, &TWebBrowser::DocumentComplete);
        WriteHtml(view,
                  "<body leftMargin=0  topMargin=0 scroll=\"no\" style=\";width:100%; border-width=0;\">"
                  "<div style=\"height:" +
                      std::to_string(height) + "px\"></div></body>");
        ASSERT_TRUE(WaitUntil([&] { return complete.count() > 0; }));
        // The measurement after completion has been applied.
        QSignalSpy measured(bar, &TMyScrollBar::RangeUpdated);
        bar->UpdateRange();
        ASSERT_TRUE(WaitUntil([&] { return measured.count() > 0; }));
    }
    int PageOffset() { return RunJs(view, "window.scrollY").toInt(); }

    std::unique_ptr<QWidget> host;
    TWebBrowser* view = nullptr;
    TMyScrollBar* bar = nullptr;
};

} // namespace

TEST_F(ScrollFixture, StartsDisabledWithTheBaseValues) {
    TMyScrollBar fresh;
    EXPECT_FALSE(fresh.isEnabled());
    EXPECT_EQ(fresh.Min(), 0);
    EXPECT_EQ(fresh.Max(), 100);
    EXPECT_EQ(fresh.PageSize(), 0);
    EXPECT_EQ(fresh.Position(), 0);
    EXPECT_EQ(fresh.SmallChange(), 1);
    EXPECT_EQ(fresh.LargeChange(), 1);
    EXPECT_EQ(fresh.focusPolicy(), Qt::NoFocus);
}

TEST_F(ScrollFixture, TallPageInA583PixelView) {
    ASSERT_EQ(view->ViewHeight(), 583);
    Page(1000);
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->Max(), 1000);
    EXPECT_EQ(bar->PageSize(), 583);
    EXPECT_EQ(bar->LargeChange(), 583);
    EXPECT_EQ(bar->SmallChange(), 80);
    EXPECT_EQ(bar->m_maxPos, 418);

    // Wheel steps towards the bottom: the bar goes to 418, the page, which ends
    // at 1000 - 583 = 417, clamps the last step of 18.
    const int positions[] = {80, 160, 240, 320, 400, 418, 418};
    const int offsets[] = {80, 160, 240, 320, 400, 417, 417};
    for (size_t i = 0; i < std::size(positions); ++i) {
        bar->ScrollDown();
        EXPECT_EQ(bar->Position(), positions[i]);
        EXPECT_EQ(bar->m_lastPos, positions[i]);
        EXPECT_TRUE(WaitUntil([&] { return PageOffset() == offsets[i]; })) << "step " << i;
    }
    // Setting the position beyond the end clamps to Max - PageSize + 1.
    bar->SetPosition(5000);
    EXPECT_EQ(bar->Position(), 418);
}

TEST_F(ScrollFixture, WheelUpFromFiftyGoesToTheTop) {
    Page(1000);
    bar->SetPosition(50);
    ASSERT_TRUE(WaitUntil([&] { return PageOffset() == 50; }));
    bar->ScrollUp();
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_TRUE(WaitUntil([&] { return PageOffset() == 0; }));
}

TEST_F(ScrollFixture, PageThatFitsDisablesTheBar) {
    Page(1000);
    bar->ScrollDown();
    ASSERT_EQ(bar->Position(), 80);
    Page(583); // exactly the view's height; no ResetPos before it
    EXPECT_FALSE(bar->isEnabled());
    bar->ScrollDown();
    bar->ScrollUp();
    EXPECT_EQ(bar->Position(), 80); // the wheel does nothing while disabled
}

// The window closes while the bar waits for a measurement: the page that goes
// answers it with nothing, and the bar must not hear of it (it would scroll
// a view that is half destroyed).
TEST_F(ScrollFixture, ClosingWhileAMeasurementIsPendingIsQuiet) {
    Page(1000);
    bar->ScrollDown();
    // A page that has not told its height yet is asked for it.
    WriteHtml(view, "<body scroll=\"no\"><div style=\"height:2000px\"></div></body>");
    QSignalSpy measured(bar, &TMyScrollBar::RangeUpdated);
    bar->UpdateRange();
    host.reset();
    EXPECT_EQ(measured.count(), 0);
}

TEST_F(ScrollFixture, ResetPosReturnsBarAndPageToTheTop) {
    Page(1000);
    bar->ScrollDown();
    bar->ScrollDown();
    ASSERT_TRUE(WaitUntil([&] { return PageOffset() == 160; }));
    bar->ResetPos();
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_TRUE(bar->m_reset);
    Page(2000);
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_FALSE(bar->m_reset);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(bar->m_lastPos, 0);
    EXPECT_EQ(bar->m_maxPos, 2000 - 583 + 1);
}

TEST_F(ScrollFixture, NewPageWithoutResetKeepsThePosition) {
    Page(1000);
    bar->ScrollDown();
    bar->ScrollDown();
    Page(1200);
    EXPECT_EQ(bar->Position(), 160);
    EXPECT_EQ(PageOffset(), 0); // the new page starts at its top
    bar->ScrollDown();
    EXPECT_TRUE(WaitUntil([&] { return PageOffset() == 80; })); // moved by the difference only
}

// Pictures without a size of their own make the page taller as they arrive:
// the bar follows each while the page is still loading the others.
TEST_F(ScrollFixture, FollowsThePageAsItsPicturesArrive) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(10, 1500, QImage::Format_RGB32).save(&buffer, "PNG");
    const std::string tall(png.constData(), static_cast<size_t>(png.size()));
    LocalServer arriving(
        [&](const httplib::Request&, httplib::Response& res) { res.set_content(tall, "image/png"); });
    arriving.Hold();
    LocalServer never;
    never.Stall();

    WriteHtml(view, "<body scroll=\"no\" style=\"margin:0\"><p>text first</p><img src=\"" + arriving.Base() +
                        "/tall.png\"><img src=\"" + never.Base() + "/never.png\"></body>");
    ASSERT_TRUE(WaitUntil([&] { return RunJs(view, "document.images.length").toInt() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return !bar->isEnabled(); })) << "the text alone fits the view";
    arriving.Release();
    ASSERT_TRUE(WaitUntil([&] { return RunJs(view, "document.images[0].complete").toBool(); }));
    const int height = RunJs(view, "document.body.scrollHeight").toInt();
    ASSERT_GT(height, 1500);
    EXPECT_TRUE(WaitUntil([&] { return bar->isEnabled() && bar->Max() == height; }, 3000))
        << "bar " << bar->Max() << " for a page of " << height;
    EXPECT_FALSE(RunJs(view, "document.images[1].complete").toBool()) << "the page is still loading";
    host.reset(); // the view lets go of the stalled picture before its server goes
}

TEST(ScrollBarWithoutDocument, UpdateRangeEndsEnabledAtZero) {
    TWebBrowser view;
    TMyScrollBar bar;
    bar.m_web = &view;
    QSignalSpy measured(&bar, &TMyScrollBar::RangeUpdated);
    bar.UpdateRange();
    ASSERT_TRUE(WaitUntil([&] { return measured.count() > 0; }));
    EXPECT_TRUE(bar.isEnabled());
    EXPECT_EQ(bar.Position(), 0);
}
