// What clients that hold connections can do to the server: idle TLS
// connections, request heads sent a line at a time and silent TCP connections
// by the thousand, while other clients are answered; the deadlines and caps
// that end such connections; and a connection that ends after a refusal.
#include <fstream>
#include <rapidjson/document.h>

#include "RawConnections.h"
#include "ServerTestSupport.h"

using namespace gameserver;
using servertest::RawTls;

namespace {

using Clock = std::chrono::steady_clock;

long statusField(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
    }
    return -1;
}

// The sockets a process holds open.
size_t openSockets(pid_t pid) {
    size_t n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(it->path(), ignored).string().rfind("socket:", 0) == 0) ++n;
    }
    return n;
}

// Loopback addresses for an attack spread over many clients: 127.0.1.1 ... 127.0.1.k.
std::string attacker(size_t i) { return "127.0.1." + std::to_string(1 + i % 32); }

}  // namespace

TEST(ConnectionsTest, HeldConnectionsByTheThousandDoNotStopOtherClients) {
    servertest::raiseOpenFileLimit();
    testsupport::TempDir dir("pebblix-server-test");
    const CertificateFiles cert = ensureSelfSignedCertificate(dir.path("cert"), "127.0.0.1");
    servertest::ServerProcess server({"--listen", "127.0.0.1:0", "--db", "sqlite:" + dir.path("db/pebblix.db"), "--cert",
                                      cert.cert, "--key", cert.key, "--rate-limits", "off", "--audit",
                                      dir.path("audit.log")});
    ASSERT_FALSE(server.url().empty()) << server.err();
    const int port = std::atoi(server.url().substr(server.url().rfind(':') + 1).c_str());
    std::string code;
    {
        servertest::HttpsClient c(server.url(), cert.cert);
        code = c.post("wechatlogin", "code=steady-player&platform=2&").body;
        ASSERT_TRUE(parseUserCode(code)) << code;
    }

    // 16 clients asking for "info" as fast as the answers come, until `stop`.
    const auto clients = [&](std::atomic<bool>& stop, std::vector<double>& latencies, std::atomic<size_t>& failures) {
        std::vector<std::thread> threads;
        std::mutex mutex;
        for (int t = 0; t < 16; ++t) {
            threads.emplace_back([&] {
                servertest::HttpsClient c(server.url(), cert.cert);
                std::vector<double> mine;
                while (!stop) {
                    const auto sent = Clock::now();
                    const servertest::Reply r = c.post("info", "code=" + code + "&");
                    mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                    if (r.status != 200 || r.body.find("\"nickname\"") == std::string::npos) ++failures;
                }
                std::lock_guard<std::mutex> lock(mutex);
                latencies.insert(latencies.end(), mine.begin(), mine.end());
            });
        }
        for (std::thread& t : threads) t.join();
    };
    // A first round warms the server up; what it holds afterwards is the measure.
    {
        std::vector<double> ignored;
        std::atomic<size_t> failures{0};
        std::atomic<bool> stop{false};
        std::thread timer([&] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            stop = true;
        });
        clients(stop, ignored, failures);
        timer.join();
        ASSERT_EQ(failures, 0u);
    }
    const auto settle = [&](size_t sockets) {
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (openSockets(server.pid()) > sockets && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return openSockets(server.pid());
    };
    const size_t socketsBefore = settle(1);  // the listening socket
    const long threadsBefore = statusField(server.pid(), "Threads");
    const long memoryBefore = statusField(server.pid(), "VmRSS");

    std::vector<double> latencies;
    std::atomic<size_t> failures{0};
    std::atomic<bool> stop{false};
    std::atomic<size_t> idleTls{0}, dripping{0}, silent{0}, held{0};
    std::thread attack([&] {
        std::vector<int> silentSockets;
        for (size_t i = 0; i < 500; ++i) {
            const int fd = servertest::connectFrom(port, attacker(i));
            if (fd >= 0) silentSockets.push_back(fd);
        }
        silent = silentSockets.size();
        std::vector<std::unique_ptr<RawTls>> drips;
        for (size_t i = 0; i < 64; ++i) {
            auto c = std::make_unique<RawTls>(servertest::anyCertificateContext(), port, attacker(i + 7));
            if (c->ok() && c->send("POST /pebblix/info.do HTTP/1.1\r\n")) drips.push_back(std::move(c));
        }
        dripping = drips.size();
        std::vector<std::unique_ptr<RawTls>> idle(1000);
        std::vector<std::thread> makers;
        for (size_t m = 0; m < 8; ++m) {
            makers.emplace_back([&, m] {
                for (size_t i = m; i < idle.size(); i += 8) {
                    idle[i] = std::make_unique<RawTls>(servertest::anyCertificateContext(), port, attacker(i + 13));
                }
            });
        }
        for (std::thread& t : makers) t.join();
        for (const auto& c : idle) idleTls += c->ok() ? 1 : 0;
        // All held at once for two seconds, while each dripping client adds a
        // header line now and then, never ending its head.
        const auto until = Clock::now() + std::chrono::seconds(2);
        for (int line = 0; Clock::now() < until; ++line) {
            for (auto& c : drips) c->send("X-Drip-" + std::to_string(line) + ": 1\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            if (line == 3) held = openSockets(server.pid());
        }
        stop = true;
        for (const int fd : silentSockets) ::close(fd);
    });
    clients(stop, latencies, failures);
    attack.join();

    EXPECT_EQ(silent, 500u);
    EXPECT_EQ(dripping, 64u);
    EXPECT_EQ(idleTls, 1000u);
    EXPECT_GE(held, socketsBefore + 1564);
    EXPECT_EQ(failures, 0u);
    ASSERT_FALSE(latencies.empty());
    std::sort(latencies.begin(), latencies.end());
    const double p99 = latencies[latencies.size() * 99 / 100];
    EXPECT_LT(p99, 100.0) << latencies.size() << " answers";
    std::printf("info during the attack: %zu answers, p50 %.2f ms, p99 %.2f ms\n", latencies.size(),
                latencies[latencies.size() / 2], p99);

    // Nothing is left behind.
    EXPECT_EQ(settle(socketsBefore), socketsBefore);
    EXPECT_EQ(statusField(server.pid(), "Threads"), threadsBefore);
    // The memory the connections held goes back, but for what the allocator
    // keeps in pieces (a small part of the peak).
    const long memoryAfter = statusField(server.pid(), "VmRSS");
    const long memoryPeak = statusField(server.pid(), "VmHWM");
    std::printf("server memory: %ld kB before, %ld kB at most, %ld kB after the attack\n", memoryBefore, memoryPeak,
                memoryAfter);
#if !defined(__SANITIZE_ADDRESS__)
    // (The address sanitizer keeps freed memory in quarantine, so there it does not go back.)
    EXPECT_LT(memoryAfter, memoryBefore + 32 * 1024);
    EXPECT_LT(memoryAfter - memoryBefore, (memoryPeak - memoryBefore) / 3);
#endif
}

// ---- deadlines and caps, on a server in this process --------------------------

class ConnectionLimitsTest : public testing::Test {
protected:
    void start(const HttpLimits& limits) {
        store = openStore("sqlite:" + dir.path("db/pebblix.db"));
        cert = ensureSelfSignedCertificate(dir.path("cert"), "127.0.0.1");
        ServerConfig config;
        config.certFile = cert.cert;
        config.keyFile = cert.key;
        config.http = limits;
        config.rateLimits = RateLimits::none();
        server = std::make_unique<GameServer>(*store, config);
        server->start();
    }
    std::unique_ptr<RawTls> tls(const std::string& from = "127.0.0.1") {
        return std::make_unique<RawTls>(servertest::anyCertificateContext(), server->port(), from);
    }
    bool answersStatus(const std::string& from = "127.0.0.1") {
        servertest::HttpsClient c(server->baseUrl(), cert.cert);
        c.from(from);
        return c.post("status", "").status == 200;
    }

    testsupport::TempDir dir{"pebblix-server-test"};
    std::unique_ptr<Store> store;
    CertificateFiles cert;
    std::unique_ptr<GameServer> server;
};

TEST_F(ConnectionLimitsTest, DeadlinesEndSilentSlowAndIdleConnections) {
    HttpLimits limits;
    limits.handshake = std::chrono::milliseconds(300);
    limits.request = std::chrono::milliseconds(600);
    limits.idle = std::chrono::milliseconds(300);
    start(limits);

    // No handshake at all.
    const int silent = servertest::connectFrom(server->port());
    ASSERT_GE(silent, 0);
    // A head that keeps coming, a line every 100 ms, never ends: the deadline
    // counts from its first byte, not from the last line.
    auto slow = tls();
    ASSERT_TRUE(slow->ok() && slow->send("POST /pebblix/status.do HTTP/1.1\r\n"));
    // A keep-alive connection that answered once and then waits.
    auto idle = tls();
    ASSERT_TRUE(idle->ok() && idle->send("POST /pebblix/status.do HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"));

    const auto started = Clock::now();
    bool slowClosed = false;
    for (int line = 0; line < 20 && !slowClosed; ++line) {
        slowClosed = !slow->send("X-Line-" + std::to_string(line) + ": 1\r\n") ||
                     servertest::closedByPeer(slow->fd(), 100);
    }
    const double slowMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    EXPECT_TRUE(slowClosed);
    EXPECT_LT(slowMs, 1500);
    EXPECT_TRUE(servertest::closedByPeer(silent, 1000));
    bool idleClosed = false;
    const std::string answered = idle->readUntilClosed(1500, &idleClosed);
    EXPECT_EQ(servertest::countOf(answered, "HTTP/1.1 200"), 1u) << answered;
    EXPECT_TRUE(idleClosed);
    ::close(silent);

    EXPECT_TRUE(answersStatus());
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (server->connections() > 0 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(server->connections(), 0u);
}

TEST_F(ConnectionLimitsTest, CapsPerAddressAndInTotalCloseIdleConnectionsFirst) {
    HttpLimits limits;
    limits.maxPerAddress = 4;
    limits.maxConnections = 6;
    start(limits);

    // Four from one address are taken, the fifth is closed at once; another address still gets in.
    std::vector<std::unique_ptr<RawTls>> same;
    for (int i = 0; i < 4; ++i) {
        same.push_back(tls("127.0.0.7"));
        ASSERT_TRUE(same.back()->ok());
    }
    const auto fifth = tls("127.0.0.7");
    EXPECT_FALSE(fifth->ok() && fifth->send("POST /pebblix/status.do HTTP/1.1\r\nContent-Length: 0\r\n\r\n") &&
                 !fifth->readUntilClosed(1000).empty());
    same.clear();

    // Six idle keep-alive connections fill the server; a new client is still
    // answered, and the connection idle longest is the one closed for it.
    std::vector<std::unique_ptr<RawTls>> idle;
    for (int i = 0; i < 6; ++i) {
        idle.push_back(tls("127.0.0." + std::to_string(10 + i)));
        ASSERT_TRUE(idle.back()->ok());
        ASSERT_TRUE(idle.back()->send("POST /pebblix/status.do HTTP/1.1\r\nContent-Length: 0\r\n\r\n"));
        ASSERT_FALSE(idle.back()->readUntilClosed(200).empty());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(answersStatus("127.0.0.20"));
    EXPECT_TRUE(servertest::closedByPeer(idle[0]->fd(), 1000));
    for (size_t i = 1; i < idle.size(); ++i) EXPECT_FALSE(servertest::closedByPeer(idle[i]->fd(), 50)) << i;
}

TEST_F(ConnectionLimitsTest, AConnectionEndsWithItsFirstRefusalOfABadRequest) {
    start(HttpLimits());
    struct Case {
        const char* what;
        std::string bytes;
        const char* status;
    };
    std::string hugeHead = "POST /pebblix/status.do HTTP/1.1\r\n";
    while (hugeHead.size() < 30 * 1024) hugeHead += "X-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    hugeHead += "\r\n";
    const std::string next = "POST /pebblix/status.do HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
    const std::vector<Case> cases = {
        {"a 30 KB header block", hugeHead + next, "HTTP/1.1 431"},
        {"a malformed form body", "POST /pebblix/info.do HTTP/1.1\r\nContent-Length: 8\r\n\r\ncode=%zz" + next,
         "HTTP/1.1 400"},
        {"a request line that is not HTTP", "NOT A REQUEST\r\n\r\n" + next, "HTTP/1.1 400"},
    };
    for (const Case& c : cases) {
        auto connection = tls();
        ASSERT_TRUE(connection->ok() && connection->send(c.bytes)) << c.what;
        bool closed = false;
        const std::string got = connection->readUntilClosed(3000, &closed);
        EXPECT_EQ(got.rfind(c.status, 0), 0u) << c.what << ": " << got.substr(0, 200);
        EXPECT_EQ(servertest::countOf(got, "HTTP/1.1 "), 1u) << c.what;
        EXPECT_TRUE(closed) << c.what;
    }
}

// ---- a request that waits long ------------------------------------------------

namespace {

// Answers every request at once but "/slow" ones, which wait until released.
class SlowHandler : public RequestHandler {
public:
    std::optional<Response> gate(const RequestHead&) override { return std::nullopt; }
    bool quick(const RequestHead&) override { return false; }
    void refused(const RequestHead&, int) override {}
    Response handle(const RequestHead& head, const std::string&) override {
        if (head.target == "/slow") {
            std::unique_lock<std::mutex> lock(_mutex);
            ++_waiting;
            _changed.notify_all();
            _changed.wait(lock, [this] { return _released; });
        }
        Response r;
        r.body = "answered " + head.target;
        return r;
    }
    bool waitForSlow(int count) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, std::chrono::seconds(5), [&] { return _waiting >= count; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(_mutex);
        _released = true;
        _changed.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    int _waiting = 0;
    bool _released = false;
};

std::string request(const char* target) {
    return std::string("POST ") + target + " HTTP/1.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

}  // namespace

// Requests that wait (for the database, say) keep no one else waiting: not the
// connections that share their loop, nor those that come while they wait. Two
// of three loops hold a waiting request each, one of them alone on its loop.
TEST(ConnectionsTest, RequestsThatWaitHoldUpNoOneElse) {
    testsupport::TempDir dir("pebblix-server-test");
    const CertificateFiles cert = ensureSelfSignedCertificate(dir.path("cert"), "127.0.0.1");
    SlowHandler handler;
    HttpLimits limits;
    limits.loopThreads = 3;
    HttpServer server(cert.cert, cert.key, "127.0.0.1", 0, limits, handler);
    server.start();
    // Whatever happens, nothing waits any more once the test ends (the server's stop waits for its requests).
    const std::unique_ptr<SlowHandler, void (*)(SlowHandler*)> releaseAtEnd(&handler, [](SlowHandler* h) { h->release(); });
    const auto connect = [&] { return std::make_unique<RawTls>(servertest::anyCertificateContext(), server.port()); };

    std::vector<std::unique_ptr<RawTls>> waiting;
    for (int i = 0; i < 2; ++i) {
        waiting.push_back(connect());
        ASSERT_TRUE(waiting.back()->ok() && waiting.back()->send(request("/slow")));
    }
    ASSERT_TRUE(handler.waitForSlow(2));

    // Six connections that came meanwhile, some beside a waiting one.
    std::vector<std::unique_ptr<RawTls>> others;
    for (int i = 0; i < 6; ++i) {
        others.push_back(connect());
        ASSERT_TRUE(others.back()->ok());
    }
    for (size_t i = 0; i < others.size(); ++i) {
        ASSERT_TRUE(others[i]->send(request("/fast")));
        const auto started = Clock::now();
        const std::string got = others[i]->readUntilClosed(3000);
        EXPECT_NE(got.find("answered /fast"), std::string::npos) << i << ": " << got;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        EXPECT_LT(ms, 1000) << i;
    }

    handler.release();
    for (const auto& w : waiting) EXPECT_NE(w->readUntilClosed(3000).find("answered /slow"), std::string::npos);
    server.stop();
}
