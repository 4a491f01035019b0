// The module against an HTTPS server on 127.0.0.1 that means harm: replies
// nested beyond any stack, pictures that declare billions of pixels, bodies of
// 100 MB, redirects to plain http, replies dripped a few bytes a second. Every
// one is a failed request or a refused picture, the game goes on, and nothing
// is left on disk. Each test prints the peak memory of its process.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "AvatarFixture.h"
#include "engine/network/HttpClient.h"
#include "engine/network/LoopbackServer.h"
#include "engine/network/NetworkActivity.h"
#include "sim/AppSimulation.h"
#include "support/Pictures.h"

namespace servertest {
namespace {

namespace fs = std::filesystem;

// The most memory the process has held so far, in MB (its high-water mark).
double peakMemoryMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1.0;
}

// A PNG picture of 8 x 8 pixels whose header declares width x height (with
// the header's checksum made to match).
std::string pngDeclaring(const std::string& scratch, uint32_t width, uint32_t height) {
    const std::vector<uint8_t> pixels(8 * 8 * 4, 90);
    if (!engine::PngFile::write(scratch, pixels.data(), 8, 8)) return {};
    std::string png = testsupport::readFile(scratch);
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4) ... its checksum after 13 bytes of data.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

// A JPEG picture of 8 x 8 pixels whose frame header declares width x height.
std::string jpegDeclaring(uint16_t width, uint16_t height) {
    std::string jpeg = testsupport::solidJpeg(8, 8, 120, 120, 120);
    // The baseline frame header: FF C0, length (2), precision (1), height (2), width (2).
    const std::size_t frame = jpeg.find("\xFF\xC0");
    if (frame == std::string::npos) return {};
    jpeg[frame + 5] = static_cast<char>(height >> 8);
    jpeg[frame + 6] = static_cast<char>(height & 0xFF);
    jpeg[frame + 7] = static_cast<char>(width >> 8);
    jpeg[frame + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

// Sends `total` bytes of body in 64 KB pieces until the client hangs up;
// announces the length when asked, else ends the body by closing. Returns the
// bytes of body written.
std::size_t streamLongBody(const TlsTestServer::Writer& write, std::size_t total, bool announce) {
    std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    if (announce) head += "Content-Length: " + std::to_string(total) + "\r\n";
    if (!write(head + "\r\n")) return 0;
    const std::string piece(64 * 1024, 'x');
    std::size_t sent = 0;
    while (sent < total && write(piece)) sent += piece.size();
    return sent;
}

class HostileServer : public AvatarFixture {
protected:
    void TearDown() override {
        engine::HttpClient::getInstance()->setTimeoutForTotal(engine::kExchangeDeadlineSeconds);
        std::printf("peak memory of the game during this test: %.1f MB\n", peakMemoryMB());
        AvatarFixture::TearDown();
    }

    // Every file in the avatar cache (temporary ones included).
    std::vector<std::string> cachedFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(sandbox.path("players")))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // Frames until every download and request has been reported.
    static void settle() {
        EXPECT_TRUE(nettest::stepUntil([] { return engine::NetworkActivity::undelivered() == 0; }));
        nettest::stepAFewMore();
    }
};

TEST_F(HostileServer, NestedBracketsInEveryReplyAreRefusedAndTheGameGoesOn) {
    const std::string deep(200000, '[');
    const std::string bodies[] = {
        deep,
        R"({"status":)" + deep,
        R"({"deep":)" + deep + std::string(200000, ']') + "}",
    };
    std::string reply;
    TlsTestServer server(certificate("trusted"), key("trusted"),
                         [&reply](const nettest::ServedRequest&) { return httpReply(reply); });
    ASSERT_TRUE(server.ok());
    AssistantUtils::setServerUrl(server.baseUrl());
    AssistantUtils::setUserName("before");

    for (const std::string& body : bodies) {
        SCOPED_TRACE(body.substr(0, 12));
        reply = body;
        const Outcome status = request("status", {{"version", "1.0"}});
        ASSERT_TRUE(status.ok) << "the reply itself arrives";
        AssistantUtils::applyStatusReply(status.ok, status.body);
        EXPECT_FALSE(AssistantUtils::isFullFunc());

        const Outcome cashStatus = request("hbcashstatus", {{"code", "1"}});
        EXPECT_EQ(AssistantUtils::cashStatusKeyFromReply(cashStatus.ok, cashStatus.body), "");
        EXPECT_FALSE(AssistantUtils::cashStatusAllowsWithdrawal(cashStatus.ok, cashStatus.body));

        const Outcome cash = request("hbcash", {{"code", "1"}});
        EXPECT_EQ(AssistantUtils::cashReplyMessageKey(cash.ok, cash.body), "LoadFailed");

        const Outcome info = request("info", {{"code", "1"}});
        EXPECT_FALSE(AssistantUtils::applyInfoReply(info.ok, info.body));
        EXPECT_EQ(AssistantUtils::getUserName(), "before");

        const Outcome list = request("inviteelist", {{"code", "1"}});
        std::vector<InviteInfo> friends;
        int paid = 0;
        EXPECT_FALSE(AssistantUtils::readInviteList(list.ok, list.body, friends, paid));
    }

    // The whole game from its start: the loading scene takes the nested
    // "status" reply as one that switches nothing and opens the menu.
    reply = bodies[1];
    const std::size_t before = server.requests().size();
    AppSimulation::Options options;
    options.writablePath = sandbox.path("app");
    AppSimulation app(options);
    ASSERT_TRUE(app.launch()) << app.activity();
    ASSERT_GT(server.requests().size(), before);
    EXPECT_EQ(server.requests()[before].path, "/pebblix/status.do");
    EXPECT_EQ(app.sceneName(), "MenuScene");
}

TEST_F(HostileServer, PicturesLargerThanTheEngineTakesAreRefusedBeforeAnyPixelIsAllocated) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"PNG of 30000 x 30000", pngDeclaring(sandbox.path("scratch.png"), 30000, 30000)},
        {"PNG of 40000 x 40000 (its size in bytes wraps at 32 bits)",
         pngDeclaring(sandbox.path("scratch.png"), 40000, 40000)},
        {"PNG of 4097 x 1", pngDeclaring(sandbox.path("scratch.png"), 4097, 1)},
        {"JPEG of 30000 x 30000", jpegDeclaring(30000, 30000)},
        {"JPEG of 1 x 4097", jpegDeclaring(1, 4097)},
    };
    std::string served;
    TlsTestServer server(certificate("trusted"), key("trusted"),
                         [&served](const nettest::ServedRequest&) { return httpReply(served); });
    ASSERT_TRUE(server.ok());
    // The same pictures at a size the engine takes are shown: only the size is refused.
    ASSERT_TRUE(engine::Texture2D::isUsablePicture(
        std::vector<uint8_t>(picture.begin(), picture.end())));
    const std::string small = jpegDeclaring(4096, 8);
    ASSERT_TRUE(engine::Texture2D::isUsablePicture(std::vector<uint8_t>(small.begin(), small.end())));

    const double peakBefore = peakMemoryMB();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        const std::string file = sandbox.path("big-" + std::to_string(++n));
        std::ofstream(file, std::ios::binary) << c.bytes;
        EXPECT_FALSE(engine::Texture2D::isUsablePicture(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end())));
        EXPECT_EQ(engine::Texture2D::createWithFile(file), nullptr);
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        EXPECT_FALSE(engine::PngFile::read(file, &pixels, &width, &height));

        // Downloaded as an avatar: refused, not cached, the default picture stays.
        served = c.bytes;
        const std::string url = server.baseUrl() + "/big-" + std::to_string(n) + ".png";
        engine::Node* node = addAvatar(url);
        settle();
        EXPECT_TRUE(showsDefault(node));
        EXPECT_TRUE(cachedFiles().empty());

        // Found in the cache (put there by an older version, say): the default picture stays.
        fs::copy_file(file, cachePath(url));
        EXPECT_TRUE(showsDefault(addAvatar(url)));
        fs::remove(cachePath(url));
    }
    // A decoder that allocated first would have taken gigabytes. (The address
    // sanitizer's quarantine and shadow memory add their own share.)
#if defined(__SANITIZE_ADDRESS__)
    constexpr double kGrowthLimitMB = 1000.0;
#else
    constexpr double kGrowthLimitMB = 100.0;
#endif
    EXPECT_LT(peakMemoryMB() - peakBefore, kGrowthLimitMB);
}

TEST_F(HostileServer, LongBodiesAndPagesThatAreNoPictureFailAndLeaveNothing) {
    constexpr std::size_t k100MB = 100u * 1024 * 1024;
    std::atomic<bool> announce{true};
    std::atomic<std::size_t> sent{0};
    TlsTestServer server(certificate("trusted"), key("trusted"),
                         [&](const nettest::ServedRequest& request, const TlsTestServer::Writer& write) {
                             if (request.path == "/error.png") {
                                 write(httpReply("<html><body>Service unavailable</body></html>"));
                                 return;
                             }
                             sent = streamLongBody(write, k100MB, announce);
                         });
    ASSERT_TRUE(server.ok());
    AssistantUtils::setServerUrl(server.baseUrl());

    for (bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "length announced" : "length not announced");
        announce = announced;
        engine::Node* node = addAvatar(server.baseUrl() + (announced ? "/big-a.png" : "/big-b.png"));
        settle();
        EXPECT_TRUE(showsDefault(node));
        EXPECT_TRUE(cachedFiles().empty());
        EXPECT_LT(sent.load(), k100MB) << "the client hung up before the end";

        const Outcome info = request("info", {{"code", "1"}});
        EXPECT_FALSE(info.ok);
        EXPECT_EQ(info.body, "");
        EXPECT_LT(sent.load(), k100MB);
    }

    engine::Node* node = addAvatar(server.baseUrl() + "/error.png");
    settle();
    EXPECT_TRUE(showsDefault(node));
    EXPECT_TRUE(cachedFiles().empty()) << "an error page is no picture";
}

TEST_F(HostileServer, RedirectsAreFollowedOnlyToHttps) {
    nettest::LoopbackServer plain([this](const nettest::ServedRequest&) { return nettest::Reply{200, picture}; });
    ASSERT_TRUE(plain.ok());
    std::string httpsBase;
    TlsTestServer server(certificate("trusted"), key("trusted"), [&](const nettest::ServedRequest& request) {
        if (request.path == "/face.png") return httpReply(picture);
        const std::string target = request.path == "/to-http" ? plain.url("/face.png") : httpsBase + "/face.png";
        return "HTTP/1.1 302 Found\r\nLocation: " + target + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    });
    ASSERT_TRUE(server.ok());
    httpsBase = server.baseUrl();

    engine::Node* toHttp = addAvatar(server.baseUrl() + "/to-http");
    settle();
    EXPECT_TRUE(showsDefault(toHttp));
    EXPECT_TRUE(cachedFiles().empty());
    EXPECT_TRUE(plain.requests().empty()) << "the plain http address was not asked";

    const std::string toHttpsUrl = server.baseUrl() + "/to-https";
    engine::Node* toHttps = addAvatar(toHttpsUrl);
    settle();
    EXPECT_FALSE(showsDefault(toHttps));
    EXPECT_EQ(testsupport::readFile(cachePath(toHttpsUrl)), picture);
}

TEST_F(HostileServer, ADrippingReplyFailsByItsDeadlineWhileALaterFastOneCompletesFirst) {
    std::atomic<int> dripped{0};
    TlsTestServer server(certificate("trusted"), key("trusted"),
                         [&](const nettest::ServedRequest& request, const TlsTestServer::Writer& write) {
                             if (request.path != "/pebblix/status.do") {
                                 write(httpReply(R"({"error":"did"})"));
                                 return;
                             }
                             // Two bytes a second of a reply that claims 1000.
                             if (!write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")) return;
                             while (write("[[")) {
                                 ++dripped;
                                 std::this_thread::sleep_for(std::chrono::seconds(1));
                             }
                         });
    ASSERT_TRUE(server.ok());
    AssistantUtils::setServerUrl(server.baseUrl());
    engine::HttpClient::getInstance()->setTimeoutForTotal(3);

    std::vector<std::string> order;
    std::vector<Outcome> outcomes(2);
    const auto start = std::chrono::steady_clock::now();
    double statusSeconds = 0;
    AssistantUtils::connect(
        "status", {{"version", "1.0"}},
        [&](bool ok, const std::string& body) {
            order.push_back("status");
            outcomes[0] = Outcome{1, true, ok, body};
            statusSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        },
        5);
    ASSERT_TRUE(nettest::stepUntil([&] { return dripped > 0; })) << "the drip started";
    AssistantUtils::connect(
        "hbcash", {{"code", "1"}},
        [&](bool ok, const std::string& body) {
            order.push_back("hbcash");
            outcomes[1] = Outcome{1, true, ok, body};
        },
        30);
    ASSERT_TRUE(nettest::stepUntil([&] { return order.size() == 2; }));

    EXPECT_EQ(order, (std::vector<std::string>{"hbcash", "status"}));
    EXPECT_TRUE(outcomes[1].ok);
    EXPECT_EQ(AssistantUtils::cashReplyMessageKey(outcomes[1].ok, outcomes[1].body), "InviteCashDid");
    EXPECT_FALSE(outcomes[0].ok);
    EXPECT_EQ(outcomes[0].body, "");
    EXPECT_GE(statusSeconds, 2.5) << "it ended by its deadline, not before";
}

}  // namespace
}  // namespace servertest
