// The update in the real window (offscreen), against the reference proxy: the
// caption while the worker runs and after it failed, a build without a key,
// the end of the message loop once a new release has been started, and the
// overwrite question, which leaves the window usable while it is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <memory>
#include <string>

#include "tests/support/LocalServer.h"
#include "tests/support/WindowFixture.h"
#include "tests/update/UpdateTestUtil.h"
#include "update/UpdatePlatform.h"
#include "update/myupdate.h"

namespace {

// The program lives in a scratch folder; the clean-up is recorded.
class ScratchUpdatePlatform : public TUpdatePlatform {
public:
    std::string temp, program;
    std::vector<std::string> cleanedUp;
    std::string TempFolder() override { return temp; }
    std::string ProgramPath() override { return program; }
    void CleanUp(const std::string& programPath, const std::string&) override {
        cleanedUp.push_back(programPath);
    }
};

class UpdateWidgetTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        updatePlatform.temp = tempDir.str();
        updatePlatform.program = (programDir.path() / "velmora").string();
        WriteAll(updatePlatform.program, "old program");
        TUpdatePlatform::SetInstance(&updatePlatform);
        buildKey = UpdatePublicKey;
        UpdatePublicKey = key.PublicKey(); // the window's update takes the test's key
    }
    void TearDown() override {
        WindowFixture::TearDown();
        TUpdatePlatform::SetInstance(nullptr);
        UpdatePublicKey = buildKey;
    }

    // The release v1.1 of VelmoraUpdate, signed, served by a proxy that
    // announces it.
    std::unique_ptr<ProxyProcess> PublishRelease(std::vector<std::string> extraArgs = {}) {
        // The notes first: a question about them comes before the program is placed.
        WriteZip(archive, {{"readme.txt", "release notes", 0100644},
                           {"VelmoraUpdate", ReadAll(VELMORA_FAKE_RELEASE), 0100755}});
        key.SignFile(archive, ReleaseWords("v1.1", "VelmoraUpdate"));
        std::vector<std::string> args{"--release-version", "v1.1",          "--update-name", "VelmoraUpdate",
                                      "--update-archive",  archive.string()};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        return std::make_unique<ProxyProcess>(args);
    }

    // Leaves the overwrite question open, as a user who has not answered it
    // yet: the recorder "presses" a button that is not in the box. Should the
    // box block everything, it is answered "no" after 20 s so that the test
    // fails instead of hanging.
    void LeaveTheQuestionOpen() {
        boxes->onShown = [this](QMessageBox* box) -> QAbstractButton* {
            if (!box->text().contains(QStringLiteral("已存在，是否替换"))) return nullptr;
            question = box;
            QTimer::singleShot(20000, box, [box] { box->reject(); });
            return &notInTheBox;
        };
    }

    fs::path Readme() const { return programDir.path() / "readme.txt"; }
    fs::path Marker() const { return programDir.path() / "VelmoraUpdate.started"; }

    ScratchDir tempDir, programDir, releaseDir;
    fs::path archive = releaseDir.path() / "release.zip";
    ScratchUpdatePlatform updatePlatform;
    MinisignKey key;
    std::string buildKey;
    QPushButton notInTheBox;
    QPointer<QMessageBox> question;
};

TEST_F(UpdateWidgetTest, CaptionWhileTheWorkerRunsAndAfterItFailed) {
    // The archive's server keeps its answer back until the start-up search is
    // over, so that only the failure can set the caption afterwards.
    LocalServer archiveServer([](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    archiveServer.Hold();
    ProxyProcess proxy({"--release-version", "v1.1", "--update-name", "VelmoraUpdate", "--update-url",
                        archiveServer.Base() + "/update.zip"});
    OpenWindow(proxy.baseUrl());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("正在更新软件。。。"));
    ASSERT_TRUE(WaitUntil([&] { return !archiveServer.Requests().empty() && SearchIdle(); }));
    form->setWindowTitle(QStringLiteral("-"));
    archiveServer.Release();
    EXPECT_TRUE(WaitUntil([&] { return form->windowTitle() == QStringLiteral("Velmora"); }));
    form.reset();
    EXPECT_TRUE(updatePlatform.cleanedUp.empty());
}

// A build without a key asks for the software information as ever, but
// fetches and installs nothing, and its caption is the one of a window to
// which no update is announced.
TEST_F(UpdateWidgetTest, WithoutAKeyNoReleaseIsFetched) {
    UpdatePublicKey.clear();
    const fs::path log = releaseDir.path() / "proxy.log";
    auto proxy = PublishRelease({"--log", log.string()});
    OpenWindow(proxy->baseUrl());
    const QString caption = form->windowTitle();
    ASSERT_TRUE(WaitIdle());
    OpenWindow(); // the fixture's proxy announces no update
    EXPECT_EQ(caption, form->windowTitle());
    form.reset();
    std::ifstream in(log);
    int okQueries = 0;
    for (std::string line; std::getline(in, line);) {
        EXPECT_EQ(line.find("/aobao/III/update.zip"), std::string::npos) << line;
        okQueries += line.rfind("GET /aobao/III/ok.php", 0) == 0;
    }
    EXPECT_EQ(okQueries, 1);
    EXPECT_FALSE(fs::exists(Readme()));
    EXPECT_TRUE(updatePlatform.cleanedUp.empty());
}

TEST_F(UpdateWidgetTest, AnInstalledReleaseEndsTheMessageLoop) {
    auto proxy = PublishRelease();
    OpenWindow(proxy->baseUrl());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("正在更新软件。。。"));
    QTimer::singleShot(30000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(fs::exists(Readme()));
    EXPECT_TRUE(WaitFor([&] { return fs::exists(Marker()); }));
    form.reset(); // the clean-up runs with the window's destruction
    EXPECT_EQ(updatePlatform.cleanedUp, std::vector<std::string>{updatePlatform.program});
}

// The question waits for the user, and the user goes on searching meanwhile:
// a search started while it is open runs to its end; the answer, when it
// comes, lets the update go on.
TEST_F(UpdateWidgetTest, TheWindowStaysUsableWhileTheQuestionIsOpen) {
    WriteAll(Readme(), "old notes");
    LeaveTheQuestionOpen();
    auto proxy = PublishRelease();
    OpenWindow(proxy->baseUrl());
    ASSERT_TRUE(WaitUntil([&] { return question && question->isVisible(); }, 30000));
    // A box that blocks the window runs its own loop, and the wait above
    // returns only once that has ended: by then the question is gone.
    ASSERT_TRUE(question) << "the question held everything up until it was answered";
    EXPECT_EQ(question->objectName(), QStringLiteral("updateReplaceQuestion"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(WaitIdle());
    const int tabs = Find<QTabBar>("bsSkinTabControl1")->count();
    SearchFor(QStringLiteral("包邮"));
    ASSERT_TRUE(WaitForTabs(tabs + 1));
    ASSERT_TRUE(question && question->isVisible()); // still open, unanswered
    EXPECT_EQ(ReadAll(Readme()), "old notes");

    QTimer::singleShot(0, [this] { QTest::mouseClick(question->button(QMessageBox::Yes), Qt::LeftButton); });
    QTimer::singleShot(30000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 0); // installed and started: the program ends
    EXPECT_EQ(ReadAll(Readme()), "release notes");
    EXPECT_TRUE(WaitFor([&] { return fs::exists(Marker()); }));
}

// Quitting with the question open answers it "no": the window goes at once,
// the box with it, and nothing is replaced, started or cleaned up.
TEST_F(UpdateWidgetTest, ClosingTheWindowWithTheQuestionOpenAnswersNo) {
    WriteAll(Readme(), "old notes");
    LeaveTheQuestionOpen();
    auto proxy = PublishRelease();
    OpenWindow(proxy->baseUrl());
    ASSERT_TRUE(WaitUntil([&] { return question && question->isVisible(); }, 30000));
    form.reset();
    EXPECT_TRUE(question.isNull()); // the box did not outlive the window
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(ReadAll(Readme()), "old notes");
    EXPECT_FALSE(fs::exists(programDir.path() / "VelmoraUpdate"));
    EXPECT_FALSE(fs::exists(Marker()));
    EXPECT_TRUE(updatePlatform.cleanedUp.empty());
    EXPECT_TRUE(Listing(tempDir.path()).empty());
}

} // namespace
