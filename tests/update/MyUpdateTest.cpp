// The update component against the reference proxy: which releases start the
// worker, which are downloaded, unpacked, started and cleaned up after (only
// one signed by the key as the very release announced, whose program the
// archive placed and that starts), the failures that post 1056, the private
// download folder, the overwrite question, and the component going away while
// its worker runs.
#include "update/myupdate.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/LocalServer.h"
#include "tests/support/ProxyProcess.h"
#include "tests/update/UpdateTestUtil.h"
#include "update/UpdatePlatform.h"
#include "update/ok.h"

namespace {

// Build-time definition; the corpus holds the broken archives used in
// FailuresPost1056AndStartNothing.
const fs::path CorpusDir = VELMORA_ARCHIVE_CORPUS;
// The path under which the proxy serves the archive; it is also passed as --fail-path and
// --stall-path, and the log check counts GET lines for it.
const char* const ArchivePath = "/aobao/III/update.zip";

// The window's side as a recorder; questions are answered by a seam.
class RecordingWindow : public TUpdateWindow {
public:
    // When set, onAsk takes the question over so a test can keep it open; otherwise AskReplace
    // answers at once with answer.
    std::function<void(const std::string&, std::shared_ptr<TReplaceQuestion>)> onAsk;
    bool answer = false;

    // Called from the update's worker thread; the notify wakes a WaitMessage blocked on the
    // condition variable.
    void PostUpdateMessage(int message) override {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(message);
        m_cv.notify_all();
    }
    // The path is recorded under the lock before the question is handed on, so a test polling
    // Asked sees it even while onAsk keeps the question open; the lock is dropped first so an
    // immediate Answer does not run while holding it.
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
        // The predicate guards against spurious wakeups, and front is reported so that later
        // messages cannot hide the first.
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, limit, [this] { return !m_messages.empty(); });
        return m_messages.empty() ? 0 : m_messages.front();
    }
    // Copies are returned so callers can compare them without holding the lock.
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

// Folders of the test's own; programs really start (and the starts asked for
// are recorded), the clean-up is recorded (its real work is tested where a
// process can end). Read the records once the component is gone.
class TestPlatform : public TUpdatePlatform {
public:
    // Each test sets temp and program before handing this platform to a component; starts and
    // cleanUps are written by the worker without a lock.
    std::string temp, program;
    std::vector<std::string> starts;
    std::vector<std::pair<std::string, std::string>> cleanUps;
    std::string TempFolder() override { return temp; }
    std::string ProgramPath() override { return program; }
    // Recorded as folder and fileName joined with no separator added, then handed to the base so
    // the program really runs and can write its marker.
    bool StartProgram(const std::string& folder, const std::string& fileName) override {
        starts.push_back(folder + fileName);
        return TUpdatePlatform::StartProgram(folder, fileName);
    }
    // The base is not called, so the old program's file stays and the tests can check it still
    // holds its old contents.
    void CleanUp(const std::string& programPath, const std::string& newProgramPath) override {
        cleanUps.emplace_back(programPath, newProgramPath);
    }
};

// A missing file yields an empty vector, since the failed stream makes the first getline stop the
// loop.
std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Members are built in declaration order, so the scratch folders exist before archive uses their
// path; update is a unique_ptr so a test can destroy the component mid-run with reset.
class MyUpdateTest : public ::testing::Test {
protected:
    ScratchDir tempDir, programDir, releaseDir;
    TestPlatform platform;
    RecordingWindow window;
    MinisignKey key;
    fs::path archive = releaseDir.path() / "release.zip";
    std::unique_ptr<TMyUpdate> update = std::make_unique<TMyUpdate>();

    // The old program is written first, so the program folder starts with exactly one file.
    void SetUp() override {
        platform.temp = tempDir.str();
        platform.program = (programDir.path() / "velmora").string();
        WriteAll(platform.program, "old program");
        update->m_platform = &platform;
        update->m_publicKey = key.PublicKey(); // whatever the build was configured with
        // 8 << 20 is 8 MiB per archive entry.
        update->m_limits.maxEntryBytes = 8 << 20;
    }

    // Modes are whole st_mode values: 0100755 is a regular file with run bits, 0100644 one
    // without, 040755 a folder; "lib/plugin.dat" is expected to land flat as plugin.dat.
    static std::vector<ZipEntry> Release() {
        return {{"VelmoraUpdate", ReadAll(VELMORA_FAKE_RELEASE), 0100755},
                {"readme.txt", "release notes", 0100644},
                {"lib/", "", 040755},
                {"lib/plugin.dat", "plugin", 0100644}};
    }
    // The release archive, signed as v1.1 of VelmoraUpdate.
    void WriteRelease() {
        // The signature's trusted words name version v1.1 and the program, matching what the proxy
        // announces in the tests that use this archive.
        WriteZip(archive, Release());
        key.SignFile(archive, ReleaseWords("v1.1", "VelmoraUpdate"));
    }

    // A failed request is recorded as a test failure, yet the empty info is still returned and the
    // test goes on.
    SOFT_INFO InfoFrom(const ProxyProcess& proxy) {
        SOFT_INFO info;
        TOK ok;
        EXPECT_TRUE(ok.GetSoftInfo(proxy.baseUrl() + "/aobao/III/ok.php", "mm_24680135_0_0", info));
        return info;
    }

    // The fake release writes its marker beside itself, so this path exists only once the program
    // that was placed there has really started.
    fs::path Marker() const { return programDir.path() / "VelmoraUpdate.started"; }
    std::vector<std::string> ProgramFolder() const { return Listing(programDir.path()); }
};

// Each version must be turned down against "v1.0": equal, empty, lower, differently formed,
// lacking the leading v, pre-release, or a plain word.
TEST_F(MyUpdateTest, AVersionThatIsNotNewerStartsNothing) {
    LocalServer server;
    for (const char* version : {"v1.0", "", "v0.9", "v1.0.0", "1.1", "v1.1-beta", "latest"}) {
        SOFT_INFO info;
        info.Version = version;
        info.UpdateName = "VelmoraUpdate";
        info.UpdateUrl = server.Base() + ArchivePath;
        EXPECT_FALSE(update->CheckUpdate(&window, info, "v1.0")) << version;
    }
    // Destroying the component first means no worker can still be writing the records read below.
    update.reset();
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(window.Messages().empty());
    EXPECT_TRUE(platform.cleanUps.empty());
}

TEST_F(MyUpdateTest, ANewerReleaseIsInstalledStartedAndTheOldOneCleanedUp) {
    WriteRelease();
    ProxyProcess proxy({"--release-version", "v1.1", "--update-name", "VelmoraUpdate", "--update-archive",
                        archive.string()});
    const SOFT_INFO info = InfoFrom(proxy);
    ASSERT_EQ(info.Version, "v1.1");
    ASSERT_TRUE(update->CheckUpdate(&window, info, "v1.0"));
    // The first message is waited for, since the worker posts it from its own thread.
    ASSERT_EQ(window.WaitMessage(), 1055);
    EXPECT_TRUE(update->m_updated);
    // The started program runs on its own, so its marker is polled for rather than expected at
    // once.
    EXPECT_TRUE(WaitFor([&] { return fs::exists(Marker()); }));
    // Flat, names with and without a dot, the run bit kept, the archive gone.
    EXPECT_EQ(ProgramFolder(), (std::vector<std::string>{"VelmoraUpdate", "VelmoraUpdate.started",
                                                         "plugin.dat", "readme.txt", "velmora"}));
    EXPECT_EQ(ReadAll(programDir.path() / "readme.txt"), "release notes");
    // The run bit comes from the entry's 0100755 mode, so extraction must have kept it.
    EXPECT_TRUE((fs::status(programDir.path() / "VelmoraUpdate").permissions() & fs::perms::owner_exec) !=
                fs::perms::none);
    // Nothing is left in the temporary folder: neither the archive nor the folder it was
    // downloaded into.
    EXPECT_TRUE(Listing(tempDir.path()).empty());
    EXPECT_TRUE(window.Asked().empty());
    // cleanUps is read only after reset, because the worker records the clean-up.
    update.reset();
    ASSERT_EQ(platform.cleanUps.size(), 1u);
    EXPECT_EQ(platform.cleanUps[0].first, platform.program);
    // The second path is that of the program just placed, so the remover can tell it apart from
    // the old one.
    EXPECT_EQ(platform.cleanUps[0].second, (programDir.path() / "VelmoraUpdate").string());
    EXPECT_EQ(window.Messages(), std::vector<int>{1055});
}

// Which releases are installed: each case says what was downloaded, unpacked,
// started and cleaned up after. Only an archive signed by the key, in the
// hashed form, as the version and program announced, is used; only the
// program it placed is started, and the old one goes only once that started.
TEST_F(MyUpdateTest, OnlyTheSignedReleaseAnnouncedIsInstalled) {
    // A second key, used only to sign with a key the component does not hold.
    MinisignKey stranger;
    enum class Signing { ByKey, Legacy, ByStranger, OfAnotherArchive, CommentTampered, None };
    // noProgram drops the first entry, the program itself; notRunnable keeps it with mode 0100644,
    // so it has no run bits.
    std::vector<ZipEntry> noProgram = Release();
    noProgram.erase(noProgram.begin());
    std::vector<ZipEntry> notRunnable = Release();
    notRunnable[0].mode = 0100644;
    // Each case sets only the fields it changes through designated initializers; the defaults
    // describe the signed, announced release with nothing in the way, and every outcome flag
    // defaults to false except checked.
    struct Case {
        const char* name;
        bool keyed = true;
        std::string announced = "v1.1";
        std::string updateName = "VelmoraUpdate";
        std::string words = ReleaseWords("v1.1", "VelmoraUpdate");
        Signing signing = Signing::ByKey;
        std::vector<ZipEntry> entries = Release();
        bool programThere = false; // an older VelmoraUpdate in the folder, kept by the answer "no"
        // What happened:
        bool checked = true;         // CheckUpdate started the worker
        bool archiveFetched = false; // the archive itself was downloaded
        bool unpacked = false;       // its files are in the program's folder
        bool startAsked = false;     // the archive's program was started (or tried)
        bool installed = false;      // it runs: 1055, and the old program is cleaned up
    } cases[] = {
        {.name = "matching signature",
         .archiveFetched = true,
         .unpacked = true,
         .startAsked = true,
         .installed = true},
        {.name = "no key", .keyed = false, .checked = false},
        {.name = "replayed under another version", .words = ReleaseWords("v1.0.5", "VelmoraUpdate")},
        // The old program's own file is in the folder: it must not be "started" as the new one.
        {.name = "other program named", .updateName = "velmora"},
        {.name = "older version",
         .announced = "v0.9",
         .words = ReleaseWords("v0.9", "VelmoraUpdate"),
         .checked = false},
        {.name = "no trusted words", .words = "timestamp:1700000000\tfile:update.zip"},
        {.name = "legacy Ed form", .signing = Signing::Legacy},
        {.name = "no signature", .signing = Signing::None},
        {.name = "trusted comment tampered", .signing = Signing::CommentTampered},
        {.name = "signed by another key", .signing = Signing::ByStranger},
        {.name = "signature of another archive",
         .signing = Signing::OfAnotherArchive,
         .archiveFetched = true},
        {.name = "program missing from the archive",
         .entries = noProgram,
         .archiveFetched = true,
         .unpacked = true},
        {.name = "program without run bit",
         .entries = notRunnable,
         .archiveFetched = true,
         .unpacked = true,
         .startAsked = true},
        {.name = "program kept by the answer no",
         .programThere = true,
         .archiveFetched = true,
         .unpacked = true},
    };
    // Each case builds its own folders, proxy, window, platform and component, so no state carries
    // over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir programs, temp, release;
        const fs::path zip = release.path() / "release.zip";
        const fs::path log = release.path() / "proxy.log";
        WriteZip(zip, c.entries);
        // The signature is made over the exact bytes written, read back from the file.
        const std::string bytes = ReadAll(zip);
        std::string signature;
        switch (c.signing) {
        case Signing::ByKey:
            // The second argument picks the hashed form (true) or the legacy one (false), as the
            // Legacy case below shows.
            signature = key.Sign(bytes, true, c.words);
            break;
        case Signing::Legacy:
            signature = key.Sign(bytes, false, c.words);
            break;
        case Signing::ByStranger:
            signature = stranger.Sign(bytes, true, c.words);
            break;
        case Signing::OfAnotherArchive:
            // Signed over the archive plus one extra byte, so the signature fits no archive that
            // is served.
            signature = key.Sign(bytes + "x", true, c.words);
            break;
        case Signing::CommentTampered:
            // Signed with v1.0.5 in the trusted comment, then the text is rewritten to v1.1; the
            // words now match the announcement but no longer match what was signed.
            signature = key.Sign(bytes, true, "version=v1.0.5 program=VelmoraUpdate");
            // 14 is the length of "version=v1.0.5": 8 for "version=" plus 6 for "v1.0.5".
            signature.replace(signature.find("version=v1.0.5"), 14, "version=v1.1");
            break;
        case Signing::None:
            break;
        }
        // Without a signature, no .minisig file exists beside the archive.
        if (!signature.empty()) WriteAll(zip.string() + ".minisig", signature);
        WriteAll(programs.path() / "velmora", "old");
        if (c.programThere) WriteAll(programs.path() / "VelmoraUpdate", "older copy");

        // The proxy writes each request line to the log, which is read only after the component is
        // gone.
        ProxyProcess proxy({"--release-version", c.announced, "--update-name", c.updateName,
                            "--update-archive", zip.string(), "--log", log.string()});
        RecordingWindow w;
        // Any overwrite question in these cases is answered no.
        w.answer = false;
        TestPlatform p;
        p.temp = temp.str();
        p.program = (programs.path() / "velmora").string();
        auto u = std::make_unique<TMyUpdate>();
        u->m_platform = &p;
        // An empty key is what the "no key" case expects to keep CheckUpdate from starting the
        // worker.
        u->m_publicKey = c.keyed ? key.PublicKey() : std::string();
        // ASSERT ends the whole test at the first case where this differs.
        ASSERT_EQ(u->CheckUpdate(&w, InfoFrom(proxy), "v1.0"), c.checked);
        if (c.checked) {
            EXPECT_EQ(w.WaitMessage(), c.installed ? 1055 : 1056);
        }
        const fs::path marker = programs.path() / "VelmoraUpdate.started";
        if (c.installed) {
            EXPECT_TRUE(WaitFor([&] { return fs::exists(marker); }));
        }
        // Reset before reading the log and the records, so the worker is no longer running.
        u.reset();

        // A substring match on the archive path also catches the signature's request, whose path
        // extends it, so an empty list for an unchecked case means not even the signature was
        // asked for.
        std::vector<std::string> fetched;
        for (const std::string& line : Lines(log))
            if (line.find("/aobao/III/update.zip") != std::string::npos) fetched.push_back(line);
        if (!c.checked) {
            EXPECT_TRUE(fetched.empty()); // not even the signature
        }
        // std::count compares whole lines, so only the exact GET of the archive counts and the
        // signature's request does not.
        EXPECT_EQ(std::count(fetched.begin(), fetched.end(), "GET /aobao/III/update.zip"),
                  c.archiveFetched ? 1 : 0);
        EXPECT_EQ(fs::exists(programs.path() / "readme.txt"), c.unpacked);
        // In the "program without run bit" case the start is still asked for, so exactly the
        // placed program's path is recorded, yet no marker appears.
        EXPECT_EQ(p.starts, c.startAsked
                                ? std::vector<std::string>{(programs.path() / "VelmoraUpdate").string()}
                                : std::vector<std::string>{});
        EXPECT_EQ(fs::exists(marker), c.installed);
        EXPECT_EQ(p.cleanUps.size(), c.installed ? 1u : 0u);
        EXPECT_EQ(w.Messages(), c.checked ? std::vector<int>{c.installed ? 1055 : 1056} : std::vector<int>{});
        // The old program is never altered, since CleanUp only records.
        EXPECT_EQ(ReadAll(programs.path() / "velmora"), "old");
        if (c.programThere) {
            EXPECT_EQ(ReadAll(programs.path() / "VelmoraUpdate"), "older copy");
        }
        EXPECT_TRUE(Listing(temp.path()).empty()); // nothing downloaded stays behind
    }
}

// Every case gets CheckUpdate to start the worker; each failure then happens inside it.
TEST_F(MyUpdateTest, FailuresPost1056AndStartNothing) {
    WriteRelease();
    // Signed copies of the corpus's broken archives: what is wrong is inside.
    auto published = [&](const char* corpusFile) {
        const fs::path copy = releaseDir.path() / corpusFile;
        fs::copy_file(CorpusDir / corpusFile, copy, fs::copy_options::overwrite_existing);
        key.SignFile(copy, ReleaseWords("v1.1", "VelmoraUpdate"));
        return copy.string();
    };
    // Signed, but never served.
    const fs::path missing = releaseDir.path() / "missing.zip";
    // Only the signature is written for this name; the archive beside it never exists.
    WriteAll(missing.string() + ".minisig",
             key.Sign("never served", true, ReleaseWords("v1.1", "VelmoraUpdate")));
    // The words name v2, the version given by hand to the cases that run without the proxy.
    const std::string endlessSignature = key.Sign("endless", true, ReleaseWords("v2", "VelmoraUpdate"));
    LocalServer endless([&](const httplib::Request& req, httplib::Response& res) {
        // Requests whose path ends in the 8 characters ".minisig" get the signature; every other
        // request gets a body that never ends.
        if (req.path.size() > 8 && req.path.compare(req.path.size() - 8, 8, ".minisig") == 0) {
            res.set_content(endlessSignature, "text/plain");
            return;
        }
        res.set_chunked_content_provider("application/zip", [](size_t, httplib::DataSink& sink) {
            static const std::string block(64 * 1024, 'z');
            return sink.write(block.data(), block.size());
        });
    });
    // The good archive, signed for the program name "../VelmoraUpdate", so signature and
    // announcement agree and only the name itself can be turned down.
    const fs::path outward = releaseDir.path() / "outward.zip";
    fs::copy_file(archive, outward);
    key.SignFile(outward, ReleaseWords("v1.1", "../VelmoraUpdate"));
    struct Case {
        const char* name;
        // With a proxy, the version and name arguments are added in the loop; without one, the
        // info is built by hand from url.
        std::vector<std::string> proxyArgs; // empty: no proxy
        std::string url;                    // when no proxy
        std::string updateName = "VelmoraUpdate";
    } cases[] = {
        {"error status", {"--update-archive", archive.string(), "--fail-path", ArchivePath}, ""},
        {"no archive served", {"--update-archive", missing.string()}, ""},
        {"damaged archive", {"--update-archive", published("damaged.zip")}, ""},
        {"not a ZIP", {"--update-archive", published("not-a-zip.zip")}, ""},
        {"archive with a link", {"--update-archive", published("symlink.zip")}, ""},
        {"archive with .. as a name", {"--update-archive", published("dotdot.zip")}, ""},
        {"no server", {}, LocalServer::ClosedBase() + ArchivePath},
        {"endless body", {}, endless.Base() + ArchivePath},
        {"name leading out of the folder", {"--update-archive", outward.string()}, "", "../VelmoraUpdate"},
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
        u->m_publicKey = key.PublicKey();
        // 1 MiB caps the archive, so the endless body cannot run on without end.
        u->m_maxArchiveBytes = 1 << 20;
        SOFT_INFO info;
        std::unique_ptr<ProxyProcess> proxy;
        if (!c.proxyArgs.empty()) {
            std::vector<std::string> args = c.proxyArgs;
            args.insert(args.end(), {"--release-version", "v1.1", "--update-name", c.updateName});
            proxy = std::make_unique<ProxyProcess>(args);
            info = InfoFrom(*proxy);
        } else {
            info.Version = "v2";
            info.UpdateName = c.updateName;
            info.UpdateUrl = c.url;
        }
        // ASSERT ends the test at the first case where the worker is not started.
        ASSERT_TRUE(u->CheckUpdate(&w, info, "v1.0"));
        EXPECT_EQ(w.WaitMessage(), 1056);
        EXPECT_FALSE(u->m_updated);
        u.reset();
        EXPECT_TRUE(p.starts.empty());
        EXPECT_TRUE(p.cleanUps.empty());
        EXPECT_FALSE(fs::exists(programs.path() / "VelmoraUpdate"));
        EXPECT_FALSE(fs::exists(programs.path() / "VelmoraUpdate.started"));
        // The shared temporary folder must be empty after every case.
        EXPECT_TRUE(Listing(tempDir.path()).empty()); // no archive, whole or partial, stays
        EXPECT_EQ(w.Messages(), std::vector<int>{1056});
    }
}

// The archive is downloaded into a folder made for it, which only this user
// may enter, and which is gone afterwards whatever the outcome; a file of the
// user's own in the temporary folder under the release's name is never
// touched.
TEST_F(MyUpdateTest, TheDownloadFolderIsPrivateAndGoesAfterwards) {
    WriteRelease();
    // The damaged corpus archive serves both as a body that fails extraction and as the bytes of a
    // signature that fits no served archive.
    const std::string good = ReadAll(archive);
    const std::string damaged = ReadAll(CorpusDir / "damaged.zip");
    const std::string words = ReleaseWords("v1.1", "VelmoraUpdate");
    struct Case {
        const char* name;
        std::string served;
        std::string signature;
        int message;
    } cases[] = {
        {"installed", good, key.Sign(good, true, words), 1055},
        {"extraction fails", damaged, key.Sign(damaged, true, words), 1056},
        {"signature of another archive", good, key.Sign(damaged, true, words), 1056},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir programs, temp;
        // A file of the user's own under the release's name sits in the temporary folder; the
        // component must download elsewhere and leave it alone.
        const fs::path usersFile = temp.path() / "VelmoraUpdate";
        WriteAll(usersFile, "the user's own file");
        // What the temporary folder holds while the archive is on its way.
        std::mutex m;
        std::vector<std::string> during;
        // The handler runs while the archive request is being served, so it sees the temporary
        // folder while the download folder exists.
        LocalServer server([&](const httplib::Request& req, httplib::Response& res) {
            // The signature request takes no snapshot; only the archive request does.
            if (req.path == "/update.zip.minisig") {
                res.set_content(c.signature, "text/plain");
                return;
            }
            std::lock_guard lock(m);
            for (const auto& e : fs::directory_iterator(temp.path())) {
                struct stat st;
                ::lstat(e.path().c_str(), &st);
                const char* kind = S_ISDIR(st.st_mode) ? "folder" : S_ISREG(st.st_mode) ? "file" : "other";
                char mode[8];
                // Only the permission bits are printed, as three octal digits: 0700 prints "700".
                std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
                // The user's file is listed by name; anything else by kind and mode.
                during.push_back(e.path().filename() == "VelmoraUpdate" ? "VelmoraUpdate"
                                                                        : std::string(kind) + " " + mode);
            }
            res.set_content(c.served, "application/zip");
        });
        WriteAll(programs.path() / "velmora", "old");
        RecordingWindow w;
        TestPlatform p;
        p.temp = temp.str();
        p.program = (programs.path() / "velmora").string();
        auto u = std::make_unique<TMyUpdate>();
        u->m_platform = &p;
        u->m_publicKey = key.PublicKey();
        SOFT_INFO info;
        info.Version = "v1.1";
        info.UpdateName = "VelmoraUpdate";
        info.UpdateUrl = server.Base() + "/update.zip";
        ASSERT_TRUE(u->CheckUpdate(&w, info, "v1.0"));
        EXPECT_EQ(w.WaitMessage(), c.message);
        u.reset();
        {
            std::lock_guard lock(m);
            // Sorting fixes the order: the user's file name begins with an uppercase letter, which
            // sorts before the lowercase "f" of "folder 700".
            std::sort(during.begin(), during.end());
            EXPECT_EQ(during, (std::vector<std::string>{"VelmoraUpdate", "folder 700"}));
        }
        // Afterwards only the user's file remains, whatever the outcome.
        EXPECT_EQ(Listing(temp.path()), std::vector<std::string>{"VelmoraUpdate"});
        EXPECT_EQ(ReadAll(usersFile), "the user's own file");
    }
}

TEST_F(MyUpdateTest, TheOverwriteQuestionKeepsOrReplaces) {
    WriteRelease();
    ProxyProcess proxy({"--release-version", "v1.1", "--update-name", "VelmoraUpdate", "--update-archive",
                        archive.string()});
    const SOFT_INFO info = InfoFrom(proxy);
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        ScratchDir programs;
        WriteAll(programs.path() / "velmora", "old");
        // readme.txt already exists, so it alone gets a question; plugin.dat and the program are
        // new.
        WriteAll(programs.path() / "readme.txt", "old notes");
        RecordingWindow w;
        w.answer = replace;
        TestPlatform p;
        p.temp = tempDir.str();
        p.program = (programs.path() / "velmora").string();
        auto u = std::make_unique<TMyUpdate>();
        u->m_platform = &p;
        u->m_publicKey = key.PublicKey();
        ASSERT_TRUE(u->CheckUpdate(&w, info, "v1.0"));
        EXPECT_EQ(w.WaitMessage(), 1055);
        // Exactly one question, for readme.txt's full path.
        EXPECT_EQ(w.Asked(), std::vector<std::string>{(programs.path() / "readme.txt").string()});
        EXPECT_EQ(ReadAll(programs.path() / "readme.txt"), replace ? "release notes" : "old notes");
        // Files with no question are written either way.
        EXPECT_EQ(ReadAll(programs.path() / "plugin.dat"), "plugin");
        EXPECT_TRUE(WaitFor([&] { return fs::exists(programs.path() / "VelmoraUpdate.started"); }));
    }
}

TEST_F(MyUpdateTest, QuittingDuringAStalledDownloadEndsPromptly) {
    WriteRelease();
    // The proxy would hold the archive for 60 s, far longer than the 2 s allowed below.
    ProxyProcess proxy({"--release-version", "v1.1", "--update-name", "VelmoraUpdate", "--update-archive",
                        archive.string(), "--stall-path", ArchivePath, "--stall-ms", "60000"});
    ASSERT_TRUE(update->CheckUpdate(&window, InfoFrom(proxy), "v1.0"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the request is under way
    const auto start = std::chrono::steady_clock::now();
    update.reset();
    // Destruction must end the blocked download promptly rather than wait out the stall.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(window.Messages().empty()); // nothing posted to a window going away
    EXPECT_TRUE(platform.cleanUps.empty());
    // Nothing from the release reached the program folder.
    EXPECT_EQ(ProgramFolder(), std::vector<std::string>{"velmora"});
    EXPECT_TRUE(Listing(tempDir.path()).empty());
}

TEST_F(MyUpdateTest, QuittingWhileTheQuestionIsOpenDoesNotWaitForTheAnswer) {
    WriteRelease();
    WriteAll(programDir.path() / "readme.txt", "old notes");
    ProxyProcess proxy({"--release-version", "v1.1", "--update-name", "VelmoraUpdate", "--update-archive",
                        archive.string()});
    std::shared_ptr<TReplaceQuestion> open;
    std::mutex m;
    // The question is kept without an answer, as if the user-interface thread had not got to it.
    window.onAsk = [&](const std::string&, std::shared_ptr<TReplaceQuestion> q) {
        std::lock_guard lock(m);
        open = std::move(q); // the user-interface thread is busy: no answer yet
    };
    ASSERT_TRUE(update->CheckUpdate(&window, InfoFrom(proxy), "v1.0"));
    // Wait until the worker is blocked on the question before destroying the component.
    ASSERT_TRUE(WaitFor([&] { return !window.Asked().empty(); }));
    update.reset(); // the window is being destroyed
    {
        std::lock_guard lock(m);
        ASSERT_TRUE(open);
        // Destroying the component settled the open question itself, so it does not wait for an
        // answer.
        EXPECT_TRUE(open->Settled());
        open->Answer(true); // too late: ignored
    }
    EXPECT_TRUE(window.Messages().empty());
    // The late answer changed nothing: the old file stays and no program was started.
    EXPECT_EQ(ReadAll(programDir.path() / "readme.txt"), "old notes");
    EXPECT_FALSE(fs::exists(Marker()));
    EXPECT_TRUE(platform.cleanUps.empty());
    EXPECT_TRUE(Listing(tempDir.path()).empty());
}

} // namespace
