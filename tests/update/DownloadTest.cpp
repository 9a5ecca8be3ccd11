// Download into a file: complete bodies only, bounded size, prompt abort.
#include "update/Download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "service/Http.h"
#include "tests/support/LocalServer.h"
#include "tests/update/UpdateTestUtil.h"

namespace {

// Each test gets a fresh server, scratch folder and client, and the target lies inside the scratch
// folder, so a listing of that folder shows exactly what a download left behind.
class Download : public ::testing::Test {
protected:
    LocalServer server;
    ScratchDir dir;
    fs::path target = dir.path() / "VelmoraUpdate";
    HttpClient http{0};
};

TEST_F(Download, TheWholeBodyLandsUnderTheName) {
    // 300 KiB stays under the 1 << 20 (1 MiB) limit passed below, so only the content decides
    // whether this download succeeds.
    std::string body(300 * 1024, '\0');
    // Because 7 is odd, i * 7 taken modulo 256 runs through every byte value, zero included (i = 0
    // gives 0, i = 37 gives 259, stored as 3), so a transfer that stopped at a NUL or changed
    // bytes would not compare equal.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7);
    server.Serve(body, "application/zip");
    // A file already at the target shows that a successful download replaces it.
    WriteAll(target, "previous");
    const DownloadResult r = DownloadToFile(http, server.Base() + "/u.zip", target.string(), 1 << 20);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(ReadAll(target), body);
    // Only the target's own name remains, so no temporary or partial file stayed beside it.
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"VelmoraUpdate"});
}

TEST_F(Download, FailuresLeaveNothingNew) {
    struct Case {
        const char* name;
        LocalServer::Handler handler;
    } cases[] = {
        {"error status", [](const httplib::Request&, httplib::Response& res) { res.status = 404; }},
        {"endless body",
         [](const httplib::Request&, httplib::Response& res) {
             // The provider always returns what sink.write returns and never ends the body, so
             // only the client can stop this transfer.
             res.set_chunked_content_provider("application/zip", [](size_t, httplib::DataSink& sink) {
                 static const std::string block(64 * 1024, 'z');
                 return sink.write(block.data(), block.size());
             });
         }},
        {"announced too large",
         [](const httplib::Request&, httplib::Response& res) {
             // 2 << 20 is 2 MiB, twice the limit, sent as one body of known length.
             res.set_content(std::string(2 << 20, 'a'), "application/zip");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Respond(c.handler);
        const DownloadResult r = DownloadToFile(http, server.Base() + "/u.zip", target.string(), 1 << 20);
        EXPECT_FALSE(r.ok);
        // The target did not exist before the loop, so any entry here would be a partial file.
        EXPECT_TRUE(Listing(dir.path()).empty());
    }
    // An existing file stays as it was.
    WriteAll(target, "previous");
    server.Respond([](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    EXPECT_FALSE(DownloadToFile(http, server.Base() + "/u.zip", target.string(), 1 << 20).ok);
    EXPECT_EQ(ReadAll(target), "previous");
    // No server at all; a folder that cannot be written.
    EXPECT_FALSE(DownloadToFile(http, LocalServer::ClosedBase() + "/u.zip", target.string(), 1 << 20).ok);
    // The server answers, but the target's folder does not exist, so this failure comes from the
    // file side.
    server.Serve("data");
    EXPECT_FALSE(
        DownloadToFile(http, server.Base() + "/u.zip", (dir.path() / "no/such/dir/f").string(), 1 << 20).ok);
}

TEST_F(Download, AbortEndsAStalledTransfer) {
    // The held request gets no answer, so only Abort can end the call; the 200 ms delay lets the
    // request get under way before it.
    server.Hold();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        http.Abort();
    });
    const DownloadResult r = DownloadToFile(http, server.Base() + "/u.zip", target.string(), 1 << 20);
    stopper.join();
    // The server is released only after the download has returned, so that call cannot have ended
    // because the server answered.
    server.Release();
    EXPECT_FALSE(r.ok);
    // aborted separates a stop that was asked for from an ordinary failure.
    EXPECT_TRUE(r.aborted);
    EXPECT_TRUE(Listing(dir.path()).empty());
}

} // namespace
