// The update component against the reference proxy: which releases start the
// worker, a whole update (download, flat extraction, start, clean-up), the
// failures that post 1056, the overwrite question, signed releases, and the
// component going away while its worker runs.
#include "update/myupdate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/LocalServer.h"
#include "tests/support/ProxyProcess.h"
#include "tests/update/UpdateTestUtil.h"
#include "update/UpdatePlatform.h"
#include "update/ok.h"

namespace {

const fs::path CorpusDir = VELMORA_ARCHIVE_CORPUS;
const char* const ArchivePath = "/aobao/III/update.zip";

// The window's side as a recorder; questions are answered by a seam.
class RecordingWindow : public TUpdateWindow {
public:
    std::function<void(const std::string&, std::shared_ptr<TReplaceQuestion>)> onAsk;
    bool answer = false;

    void PostUpdateMessage(int message) override {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(message);
        m_cv.notify_all();
    }
    void AskReplace(const std::string& path, std::shared_ptr<TReplaceQuestion> question) override {
        {
            std::lock_guard lock(m_mutex);
            m_asked.push_back(path);
            m_cv.notify_all();
        }
        if (onAsk)
            onAsk(path, std::move(question));
        else
            question->Answer(answer);
    }
    // The first message, or 0 when none came in time.
    int WaitMessage(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, limit, [this] { return !m_messages.empty(); });
        return m_messages.empty() ? 0 : m_messages.front();
    }
    std::vector<int> Messages() {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    std::vector<std::string> Asked() {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<int> m_messages;
    std::vector<std::string> m_asked;
};

// Folders of the test's own; programs really start, the clean-up is recorded
// (its real work is tested where a process can end).
class TestPlatform : public TUpdatePlatform {
public:
    std::string temp, program;
    std::vector<std::pair<std::string, std::string>> cleanUps;
    std::string TempFolder() override { return temp; }
    std::string ProgramPath() override { return program; }
    void CleanUp(const std::string& programPath, const std::string& newProgramPath) override {
        cleanUps.emplace_back(programPath, newProgramPath);
    }
};

class MyUpdateTest : public ::testing::Test {
protected:
    ScratchDir tempDir, programDir, releaseDir;
    TestPlatform platform;
    RecordingWindow window;
    fs::path archive = releaseDir.path() / "release.zip";
    std::unique_ptr<TMyUpdate> update = std::make_unique<TMyUpdate>();

    void SetUp() override {
        platform.temp = tempDir.str();
        platform.program = (programDir.path() / "velmora").string();
        WriteAll(platform.program, "old program");
        update->m_platform = &platform;
        update->m_publicKey.clear(); // whatever the build was configured with
        update->m_limits.maxEntryBytes = 8 << 20;
    }

    void WriteRelease() {
        WriteZip(archive, {{"VelmoraUpdate", ReadAll(VELMORA_FAKE_RELEASE), 0100755},
                           {"readme.txt", "release notes", 0100644},
                           {"lib/", "", 040755},
                           {"lib/plugin.dat", "plugin", 0100644}});
    }

    SOFT_INFO InfoFrom(const ProxyProcess& proxy) {
        SOFT_INFO info;
        TOK ok;
        EXPECT_TRUE(ok.GetSoftInfo(proxy.baseUrl() + "/aobao/III/ok.php", "mm_24680135_0_0", info));
        return info;
    }

    fs::path Marker() const { return programDir.path() / "VelmoraUpdate.started"; }
    std::vector<std::string> ProgramFolder() const { return Listing(programDir.path()); }
};

TEST_F(MyUpdateTest, TheCurrentOrAnEmptyVersionStartsNothing) {
    LocalServer server;
    for (const char* version : {"v1.0", ""}) {
        SOFT_INFO info;
        info.Version = version;
        info.UpdateName = "VelmoraUpdate";
        info.UpdateUrl = server.Base() + ArchivePath;
        EXPECT_FALSE(update->CheckUpdate(&window, info, "v1.0")) << version;
    }
    update.reset();
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(window.Messages().empty());
    EXPECT_TRUE(platform.cleanUps.empty());
}

TEST_F(MyUpdateTest, ANewerReleaseIsInstalledStartedAndTheOldOneCleanedUp) {
    WriteRelease();
    ProxyProcess proxy(
        {"--version", "v1.1", "--update-name", "VelmoraUpdate", "--update-archive", archive.string()});
    const SOFT_INFO info = InfoFrom(proxy);
    ASSERT_EQ(info.Version, "v1.1");
    ASSERT_TRUE(update->CheckUpdate(&window, info, "v1.0"));
    ASSERT_EQ(window.WaitMessage(), 1055);
    EXPECT_TRUE(update->m_updated);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(Marker()); }));
    // Flat, names with and without a dot, the run bit kept, the archive gone.
    EXPECT_EQ(ProgramFolder(), (std::vector<std::string>{"VelmoraUpdate", "VelmoraUpdate.started",
                                                         "plugin.dat", "readme.txt", "velmora"}));
    EXPECT_EQ(ReadAll(programDir.path() / "readme.txt"), "release notes");
    EXPECT_TRUE((fs::status(programDir.path() / "VelmoraUpdate").permissions() & fs::perms::owner_exec) !=
                fs::perms::none);
    EXPECT_TRUE(Listing(tempDir.path()).empty());
    EXPECT_TRUE(window.Asked().empty());
    update.reset();
    ASSERT_EQ(platform.cleanUps.size(), 1u);
    EXPECT_EQ(platform.cleanUps[0].first, platform.program);
    EXPECT_EQ(platform.cleanUps[0].second, (programDir.path() / "VelmoraUpdate").string());
    EXPECT_EQ(window.Messages(), std::vector<int>{1055});
}

TEST_F(MyUpdateTest, FailuresPost1056AndStartNothing) {
    WriteRelease();
    LocalServer endless([](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/zip", [](size_t, httplib::DataSink& sink) {
            static const std::string block(64 * 1024, 'z');
            return sink.write(block.data(), block.size());
        });
    });
    struct Case {
        const char* name;
        std::vector<std::string> proxyArgs; // empty: no proxy
        std::string url;                    // when no proxy
        std::string updateName = "VelmoraUpdate";
    } cases[] = {
        {"error status", {"--update-archive", archive.string(), "--fail-path", ArchivePath}, ""},
        {"no archive served", {"--update-archive", (releaseDir.path() / "missing.zip").string()}, ""},
        {"damaged archive", {"--update-archive", (CorpusDir / "damaged.zip").string()}, ""},
        {"not a ZIP", {"--update-archive", (CorpusDir / "not-a-zip.zip").string()}, ""},
        {"archive with a link", {"--update-archive", (CorpusDir / "symlink.zip").string()}, ""},
        {"archive with .. as a name", {"--update-archive", (CorpusDir / "dotdot.zip").string()}, ""},
        {"no server", {}, LocalServer::ClosedBase() + ArchivePath},
        {"endless body", {}, endless.Base() + ArchivePath},
        {"name leading out of the folder", {"--update-archive", archive.string()}, "", "../VelmoraUpdate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir programs;
        const std::string program = (programs.path() / "velmora").string();
        WriteAll(program, "old");
        RecordingWindow w;
        TestPlatform p;
        p.temp = tempDir.str();
        p.program = program;
        auto u = std::make_unique<TMyUpdate>();
        u->m_platform = &p;
        u->m_publicKey.clear();
        u->m_maxArchiveBytes = 1 << 20;
        SOFT_INFO info;
        std::unique_ptr<ProxyProcess> proxy;
        if (!c.proxyArgs.empty()) {
            std::vector<std::string> args = c.proxyArgs;
            args.insert(args.end(), {"--version", "v0.9", "--update-name", c.updateName});
            proxy = std::make_unique<ProxyProcess>(args);
            info = InfoFrom(*proxy);
        } else {
            info.Version = "v2";
            info.UpdateName = c.updateName;
            info.UpdateUrl = c.url;
        }
        ASSERT_TRUE(u->CheckUpdate(&w, info, "v1.0"));
        EXPECT_EQ(w.WaitMessage(), 1056);
        EXPECT_FALSE(u->m_updated);
        u.reset();
        EXPECT_TRUE(p.cleanUps.empty());
        EXPECT_FALSE(fs::exists(programs.path() / "VelmoraUpdate"));
        EXPECT_FALSE(fs::exists(programs.path() / "VelmoraUpdate.started"));
        for (const std::string& name : Listing(tempDir.path()))
            EXPECT_EQ(name,
                      "VelmoraUpdate"); // a failed extraction keeps the archive; no partial download stays
        EXPECT_EQ(w.Messages(), std::vector<int>{1056});
    }
}

TEST_F(MyUpdateTest, TheOverwriteQuestionKeepsOrReplaces) {
    WriteRelease();
    ProxyProcess proxy(
        {"--version", "v1.1", "--update-name", "VelmoraUpdate", "--update-archive", archive.string()});
    const SOFT_INFO info = InfoFrom(proxy);
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        ScratchDir programs;
        WriteAll(programs.path() / "velmora", "old");
        WriteAll(programs.path() / "readme.txt", "old notes");
        RecordingWindow w;
        w.answer = replace;
        TestPlatform p;
        p.temp = tempDir.str();
        p.program = (programs.path() / "velmora").string();
        auto u = std::make_unique<TMyUpdate>();
        u->m_platform = &p;
        u->m_publicKey.clear();
        ASSERT_TRUE(u->CheckUpdate(&w, info, "v1.0"));
        EXPECT_EQ(w.WaitMessage(), 1055);
        EXPECT_EQ(w.Asked(), std::vector<std::string>{(programs.path() / "readme.txt").string()});
        EXPECT_EQ(ReadAll(programs.path() / "readme.txt"), replace ? "release notes" : "old notes");
        EXPECT_EQ(ReadAll(programs.path() / "plugin.dat"), "plugin");
        EXPECT_TRUE(WaitFor([&] { return fs::exists(programs.path() / "VelmoraUpdate.started"); }));
    }
}

TEST_F(MyUpdateTest, WithAKeyOnlyASignedReleaseIsInstalled) {
    WriteRelease();
    const std::string bytes = ReadAll(archive);
    MinisignKey key, stranger;
    std::string tampered = key.Sign(bytes);
    tampered.insert(tampered.find("\ntrusted comment: ") + 18, "evil ");
    struct Case {
        const char* name;
        std::string signature; // empty: none served
        bool installed;
    } cases[] = {
        {"prehashed signature", key.Sign(bytes, true), true},
        {"legacy signature", key.Sign(bytes, false), true},
        {"no signature", "", false},
        {"trusted comment tampered", tampered, false},
        {"signed by another key", stranger.Sign(bytes), false},
        {"signature of another archive", key.Sign(bytes + "x"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove(archive.string() + ".minisig", ec);
        if (!c.signature.empty()) WriteAll(archive.string() + ".minisig", c.signature);
        ProxyProcess proxy(
            {"--version", "v1.1", "--update-name", "VelmoraUpdate", "--update-archive", archive.string()});
        ScratchDir programs;
        WriteAll(programs.path() / "velmora", "old");
        RecordingWindow w;
        TestPlatform p;
        p.temp = tempDir.str();
        p.program = (programs.path() / "velmora").string();
        auto u = std::make_unique<TMyUpdate>();
        u->m_platform = &p;
        u->m_publicKey = key.PublicKey();
        ASSERT_TRUE(u->CheckUpdate(&w, InfoFrom(proxy), "v1.0"));
        EXPECT_EQ(w.WaitMessage(), c.installed ? 1055 : 1056);
        EXPECT_EQ(fs::exists(programs.path() / "VelmoraUpdate"), c.installed);
        EXPECT_EQ(fs::exists(programs.path() / "readme.txt"), c.installed);
        EXPECT_TRUE(Listing(tempDir.path()).empty()); // an unverified archive is not kept either
        if (c.installed) {
            EXPECT_TRUE(WaitFor([&] { return fs::exists(programs.path() / "VelmoraUpdate.started"); }));
        }
    }
}

TEST_F(MyUpdateTest, QuittingDuringAStalledDownloadEndsPromptly) {
    WriteRelease();
    ProxyProcess proxy({"--version", "v1.1", "--update-name", "VelmoraUpdate", "--update-archive",
                        archive.string(), "--stall-path", ArchivePath, "--stall-ms", "60000"});
    ASSERT_TRUE(update->CheckUpdate(&window, InfoFrom(proxy), "v1.0"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the request is under way
    const auto start = std::chrono::steady_clock::now();
    update.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(window.Messages().empty()); // nothing posted to a window going away
    EXPECT_TRUE(platform.cleanUps.empty());
    EXPECT_EQ(ProgramFolder(), std::vector<std::string>{"velmora"});
}

TEST_F(MyUpdateTest, QuittingWhileTheQuestionIsOpenDoesNotWaitForTheAnswer) {
    WriteRelease();
    WriteAll(programDir.path() / "readme.txt", "old notes");
    ProxyProcess proxy(
        {"--version", "v1.1", "--update-name", "VelmoraUpdate", "--update-archive", archive.string()});
    std::shared_ptr<TReplaceQuestion> open;
    std::mutex m;
    window.onAsk = [&](const std::string&, std::shared_ptr<TReplaceQuestion> q) {
        std::lock_guard lock(m);
        open = std::move(q); // the user-interface thread is busy: no answer yet
    };
    ASSERT_TRUE(update->CheckUpdate(&window, InfoFrom(proxy), "v1.0"));
    ASSERT_TRUE(WaitFor([&] { return !window.Asked().empty(); }));
    update.reset(); // the window is being destroyed
    {
        std::lock_guard lock(m);
        ASSERT_TRUE(open);
        EXPECT_TRUE(open->Settled());
        open->Answer(true); // too late: ignored
    }
    EXPECT_TRUE(window.Messages().empty());
    EXPECT_EQ(ReadAll(programDir.path() / "readme.txt"), "old notes");
    EXPECT_FALSE(fs::exists(Marker()));
    EXPECT_TRUE(platform.cleanUps.empty());
}

} // namespace
