// The update in the real window (offscreen), against the reference proxy: the
// caption while the worker runs and after it failed, and the end of the
// message loop once a new release has been started.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <memory>
#include <string>

#include "tests/support/LocalServer.h"
#include "tests/support/WindowFixture.h"
#include "tests/update/UpdateTestUtil.h"
#include "update/UpdatePlatform.h"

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
    }
    void TearDown() override {
        WindowFixture::TearDown();
        TUpdatePlatform::SetInstance(nullptr);
    }

    ScratchDir tempDir, programDir, releaseDir;
    ScratchUpdatePlatform updatePlatform;
};

TEST_F(UpdateWidgetTest, CaptionWhileTheWorkerRunsAndAfterItFailed) {
    // The archive's server keeps its answer back until the start-up search is
    // over, so that only the failure can set the caption afterwards.
    LocalServer archiveServer([](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    archiveServer.Hold();
    ProxyProcess proxy({"--version", "v1.1", "--update-name", "VelmoraUpdate", "--update-url",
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

TEST_F(UpdateWidgetTest, AnInstalledReleaseEndsTheMessageLoop) {
    const fs::path archive = releaseDir.path() / "release.zip";
    WriteZip(archive,
             {{"VelmoraUpdate", ReadAll(VELMORA_FAKE_RELEASE), 0100755}, {"readme.txt", "notes", 0100644}});
    ProxyProcess proxy(
        {"--version", "v1.1", "--update-name", "VelmoraUpdate", "--update-archive", archive.string()});
    OpenWindow(proxy.baseUrl());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("正在更新软件。。。"));
    QTimer::singleShot(30000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(fs::exists(programDir.path() / "readme.txt"));
    EXPECT_TRUE(WaitFor([&] { return fs::exists(programDir.path() / "VelmoraUpdate.started"); }));
    form.reset(); // the clean-up runs with the window's destruction
    EXPECT_EQ(updatePlatform.cleanedUp, std::vector<std::string>{updatePlatform.program});
}

} // namespace
