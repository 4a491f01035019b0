// The HTTP client against servers on 127.0.0.1: bodies both ways, statuses,
// failures, the body limit, requests that do not wait for each other, and
// delivery on the main thread.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "NetTestSupport.h"
#include "engine/network/HttpClient.h"
#include "engine/scene/Director.h"
#include "support/TempDir.h"

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;

namespace {

// Each test sets up a peer on the local machine, sends a request through the one shared
// HttpClient, and steps until the callback has filled a Delivery. It then compares that with what
// the server recorded. The callback holds the Delivery by reference, so the test has to wait for
// it before leaving the scope. The timeouts belong to the shared client and not to a request,
// which is why the set-up puts them back before each test. A code of -1 means that no callback
// ran, 0 that there was no HTTP status.
struct Delivery {
    int calls = 0;
    bool onMainThread = false;
    bool succeed = false;
    long code = -1;
    std::vector<char> data;
    std::string error;
    std::string tag;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance()->reset();
        // Some tests shorten these and do not all restore them. Without the reset, a short timeout
        // would carry over into the next test.
        HttpClient::getInstance()->setTimeoutForConnect(30);
        HttpClient::getInstance()->setTimeoutForRead(60);
        HttpClient::getInstance()->setTimeoutForTotal(engine::kExchangeDeadlineSeconds);
    }

    // Sends as the game does: a new request, sent, then the caller's reference
    // released at once.
    void send(Delivery& delivery, const std::string& url, HttpRequest::Type type, const std::string& body = "",
              const std::vector<std::string>& headers = {}, const std::string& tag = "") {
        auto* request = new HttpRequest();
        request->setRequestType(type);
        request->setUrl(url);
        // Passed with its length, so zero bytes in the body do not end it early.
        request->setRequestData(body.data(), body.size());
        request->setHeaders(headers);
        request->setTag(tag);
        const std::thread::id mainThread = std::this_thread::get_id();
        request->setResponseCallback([&delivery, mainThread](HttpClient* client, HttpResponse* response) {
            ++delivery.calls;
            // The client handed to the callback must also be the shared one, otherwise this counts
            // as a failure as well.
            delivery.onMainThread = std::this_thread::get_id() == mainThread && client == HttpClient::getInstance();
            delivery.succeed = response->isSucceed();
            delivery.code = response->getResponseCode();
            // Copied, since the tests look at the data after the callback has returned.
            delivery.data = response->getResponseData();
            delivery.error = response->getErrorBuffer();
            // Read through the response although the sender has long released the request, so this
            // also shows that the request lives until its callback.
            delivery.tag = response->getHttpRequest()->getTag();
        });
        HttpClient::getInstance()->send(request);
        request->release();
    }

    static void awaitOne(const Delivery& delivery) {
        ASSERT_TRUE(nettest::stepUntil([&] { return delivery.calls > 0; })) << "no response";
        // A few steps more, so that a response delivered twice is caught by the count below.
        nettest::stepAFewMore();
        EXPECT_EQ(delivery.calls, 1);
        EXPECT_TRUE(delivery.onMainThread);
    }
};

// Eight rounds of all 256 values, 2048 bytes in all, with a zero byte at the start of each round.
std::string allByteValues() {
    std::string bytes;
    for (int round = 0; round < 8; ++round)
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

TEST_F(HttpClientTest, PostBodyArrivesByteForByte) {
    nettest::LoopbackServer server([](const nettest::ServedRequest&) { return nettest::Reply{200, "ok"}; });
    ASSERT_TRUE(server.ok());
    // The text in front holds an escaped percent sign and separators, which must arrive neither
    // decoded nor escaped again. It adds 13 bytes, for a body of 2061.
    const std::string body = "code=1%262&x=" + allByteValues();

    Delivery delivery;
    send(delivery, server.url("/pebblix/status.do"), HttpRequest::Type::POST, body, {"X-Probe: yes"}, "status");
    awaitOne(delivery);

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/pebblix/status.do");
    EXPECT_EQ(requests[0].body, body);
    // The server's record has its header names in lower case, so "X-Probe" is looked up as
    // "x-probe".
    EXPECT_EQ(requests[0].headers["x-probe"], "yes");
    // For larger POST bodies libcurl can add "Expect: 100-continue" and wait for the server's
    // go-ahead before it sends the body. The client must not do so.
    EXPECT_EQ(requests[0].headers.count("expect"), 0u);
    EXPECT_TRUE(delivery.succeed);
    EXPECT_EQ(delivery.code, 200);
    EXPECT_EQ(std::string(delivery.data.begin(), delivery.data.end()), "ok");
    EXPECT_EQ(delivery.tag, "status");
}

TEST_F(HttpClientTest, EmptyPostAndGet) {
    // The reply repeats the method, so the GET's own response shows how the server understood it.
    nettest::LoopbackServer server([](const nettest::ServedRequest& r) { return nettest::Reply{200, r.method}; });
    ASSERT_TRUE(server.ok());
    Delivery post, get;
    send(post, server.url("/p"), HttpRequest::Type::POST);
    send(get, server.url("/g?a=1"), HttpRequest::Type::GET);
    awaitOne(post);
    awaitOne(get);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    // A POST without a body must still state its length as 0, and must not turn into a GET.
    EXPECT_EQ(requests[0].headers["content-length"], "0");
    EXPECT_EQ(requests[1].method, "GET");
    // The query string stays part of the recorded path.
    EXPECT_EQ(requests[1].path, "/g?a=1");
    EXPECT_EQ(std::string(get.data.begin(), get.data.end()), "GET");
}

TEST_F(HttpClientTest, ReplyWithZeroBytesArrivesWhole) {
    // An octal escape takes at most three digits, so this reads as '1', '2', a zero byte, '3' and
    // two more zero bytes: six in all. Without the explicit length the string would end at the
    // first zero byte and hold just "12".
    const std::string reply("12\0003\0\0", 6);
    nettest::LoopbackServer server([&](const nettest::ServedRequest&) { return nettest::Reply{200, reply}; });
    ASSERT_TRUE(server.ok());
    Delivery delivery;
    send(delivery, server.url("/pebblix/wechatlogin.do"), HttpRequest::Type::POST, "code=1&");
    awaitOne(delivery);
    EXPECT_TRUE(delivery.succeed);
    EXPECT_EQ(std::string(delivery.data.begin(), delivery.data.end()), reply);
}

TEST_F(HttpClientTest, OnlyTwoHundredsSucceed) {
    struct Case {
        int status;
        bool succeed;
    };
    // A redirect status counts as a failure here and is reported as 301.
    const Case cases[] = {{200, true}, {204, true}, {301, false}, {404, false}, {500, false}};
    for (const Case& c : cases) {
        nettest::LoopbackServer server([&](const nettest::ServedRequest&) {
            return nettest::Reply{c.status, c.status == 204 ? "" : "reply"};
        });
        ASSERT_TRUE(server.ok());
        Delivery delivery;
        send(delivery, server.url("/x"), HttpRequest::Type::POST, "a=b&");
        awaitOne(delivery);
        EXPECT_EQ(delivery.succeed, c.succeed) << c.status;
        EXPECT_EQ(delivery.code, c.status);
        // The error text is filled in exactly when the request did not succeed, also when the
        // server did answer.
        EXPECT_EQ(delivery.error.empty(), c.succeed) << c.status;
        // A 204 reply has no body in HTTP. For the others the body is delivered even when the
        // status makes the request a failure.
        if (c.status != 204) {
            EXPECT_EQ(std::string(delivery.data.begin(), delivery.data.end()), "reply") << c.status;
        }
    }
}

TEST_F(HttpClientTest, ClosedPortFailsOnce) {
    Delivery delivery;
    send(delivery, "http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/x", HttpRequest::Type::POST,
         "a=b&");
    awaitOne(delivery);
    EXPECT_FALSE(delivery.succeed);
    // No connection means no status: the callback still runs, and it sets 0 over the initial -1.
    EXPECT_EQ(delivery.code, 0);
    EXPECT_FALSE(delivery.error.empty());
    EXPECT_TRUE(delivery.data.empty());
}

TEST_F(HttpClientTest, ServerThatNeverAcceptsFailsOnceAtTheConnectTimeout) {
    // With its queue of waiting connections full, the listener leaves a new one hanging, neither
    // accepted nor refused. The connect timeout is then what ends the attempt.
    nettest::UnacceptingListener listener;
    ASSERT_TRUE(listener.ok()) << "could not fill the listen queue";
    HttpClient::getInstance()->setTimeoutForConnect(1);
    Delivery delivery;
    send(delivery, listener.url("/x"), HttpRequest::Type::POST, "a=b&");
    HttpClient::getInstance()->setTimeoutForConnect(30);  // the request keeps the timeout it was sent with
    awaitOne(delivery);
    EXPECT_FALSE(delivery.succeed);
    EXPECT_EQ(delivery.code, 0);
    EXPECT_FALSE(delivery.error.empty());
}

TEST_F(HttpClientTest, ServerThatNeverAnswersFailsOnceAtTheReadTimeout) {
    nettest::LoopbackServer server([](const nettest::ServedRequest&) {
        nettest::Reply reply;
        // The server takes the request but sends nothing back, so the connect timeout has no part
        // in this and the read timeout has to end it.
        reply.silent = true;
        return reply;
    });
    ASSERT_TRUE(server.ok());
    HttpClient::getInstance()->setTimeoutForRead(1);
    Delivery delivery;
    send(delivery, server.url("/x"), HttpRequest::Type::POST, "a=b&");
    awaitOne(delivery);
    EXPECT_FALSE(delivery.succeed);
    // The timeout must not lead to a second try: the server has seen the request once.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HttpClientTest, ResponsesArriveInTheOrderTheRequestsEnd) {
    // The first request goes to a server that never answers; the ones sent
    // after it go to another server and are not held up by it.
    nettest::LoopbackServer silent([](const nettest::ServedRequest&) {
        nettest::Reply reply;
        reply.silent = true;
        return reply;
    });
    nettest::LoopbackServer echo([](const nettest::ServedRequest& r) { return nettest::Reply{200, r.body}; });
    ASSERT_TRUE(silent.ok() && echo.ok());
    // Ends the exchange with the silent server, as the read timeout of 60 from the set-up would
    // take far longer. The two echo requests have to finish within it to come first.
    HttpClient::getInstance()->setTimeoutForTotal(2);
    std::vector<std::string> order;
    // The body pointer is kept by the callback, which works because the callers pass string
    // literals, and those last as long as the program.
    auto sendBody = [&order](const std::string& url, const char* body) {
        auto* request = new HttpRequest();
        request->setRequestType(HttpRequest::Type::POST);
        request->setUrl(url);
        request->setRequestData(body, std::strlen(body));
        request->setResponseCallback([&order, body](HttpClient*, HttpResponse* response) {
            order.push_back(std::string(body) + (response->isSucceed() ? "" : " failed"));
        });
        HttpClient::getInstance()->send(request);
        request->release();
    };
    sendBody(silent.url("/slow"), "slow");
    // Waits until the silent server has the first request, so that it is surely under way when the
    // others are sent.
    ASSERT_TRUE(nettest::stepUntil([&] { return !silent.requests().empty(); }));
    sendBody(echo.url("/echo"), "one");
    // "two" is sent after "one" has come back, which fixes the order of these two.
    ASSERT_TRUE(nettest::stepUntil([&] { return order.size() == 1; }));
    sendBody(echo.url("/echo"), "two");
    ASSERT_TRUE(nettest::stepUntil([&] { return order.size() == 3; }));
    HttpClient::getInstance()->setTimeoutForTotal(engine::kExchangeDeadlineSeconds);
    // Sent first, "slow" comes back last, when its time is up. A client that handled one request
    // at a time would put it in front.
    EXPECT_EQ(order, (std::vector<std::string>{"one", "two", "slow failed"}));
}

TEST_F(HttpClientTest, AReplyLongerThanTheLimitFailsWithoutItsBody) {
    struct Case {
        std::size_t size;
        // The limit itself is still allowed, and a single byte more fails.
        bool succeed;
    } cases[] = {{engine::kReplyBodyLimit, true}, {engine::kReplyBodyLimit + 1, false}};
    for (const Case& c : cases) {
        const std::string body(c.size, 'x');
        nettest::LoopbackServer server([&](const nettest::ServedRequest&) { return nettest::Reply{200, body}; });
        ASSERT_TRUE(server.ok());
        Delivery delivery;
        send(delivery, server.url("/big"), HttpRequest::Type::POST, "a=b&");
        awaitOne(delivery);
        EXPECT_EQ(delivery.succeed, c.succeed) << c.size;
        // A reply that is too long yields no data at all, not the part that would have fitted.
        EXPECT_EQ(delivery.data.size(), c.succeed ? c.size : 0u) << c.size;
    }
}

TEST_F(HttpClientTest, OtherSchemesAreRefused) {
    Delivery delivery;
    // libcurl can read file: URLs as well, so the client has to rule them out itself. Otherwise
    // the content of a local file could come back as a reply.
    send(delivery, "file:///etc/hostname", HttpRequest::Type::GET);
    awaitOne(delivery);
    EXPECT_FALSE(delivery.succeed);
    EXPECT_TRUE(delivery.data.empty());
}

// A TLS server on 127.0.0.1 with a self-signed certificate, made with openssl
// and served by Python for one connection (at most 15 s).
class SelfSignedTlsServer {
public:
    SelfSignedTlsServer() {
        const std::string cert = _dir.path("cert.pem"), key = _dir.path("key.pem");
        const std::string makeCert = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
                                     " -addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert +
                                     " >/dev/null 2>&1";
        // Leaves the port at 0, so ok() is false and the test stops with its message.
        if (std::system(makeCert.c_str()) != 0) return;
        // The script binds port 0, which lets the system choose a free one, and prints the number
        // at once. By then the socket is already listening, so a client may connect as soon as the
        // number has been read.
        const std::string script = _dir.write("serve.py", R"PY(import http.server, ssl, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.send_response(200)
        self.send_header("Content-Length", "6")
        self.end_headers()
        self.wfile.write(b"secret")
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
server.timeout = 15
print(server.server_address[1], flush=True)
server.handle_request()
)PY");
        // With exec the shell is replaced by Python, so the process behind the pipe is the server
        // itself.
        _pipe = popen(("exec python3 " + script + " " + cert + " " + key + " 2>/dev/null").c_str(), "r");
        // Blocks until the script has printed its port or has ended. If Python is missing or the
        // script fails, there is no number to read and the port stays 0.
        if (_pipe && std::fscanf(_pipe, "%d", &_port) != 1) _port = 0;
    }
    ~SelfSignedTlsServer() {
        // The pipe is null when the certificate could not be made, and then there is nothing to
        // wait for.
        if (_pipe) pclose(_pipe);  // waits for the server, which stops after one connection
    }
    bool ok() const { return _port > 0; }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(_port) + "/pebblix/status.do"; }

private:
    // Members are destroyed after the destructor's body has run, so the folder outlasts the server
    // that reads its files.
    testsupport::TempDir _dir{"pebblix-tls"};
    std::FILE* _pipe = nullptr;
    int _port = 0;
};

TEST_F(HttpClientTest, UntrustedCertificatesAreRejected) {
    SelfSignedTlsServer server;
    ASSERT_TRUE(server.ok()) << "could not start the TLS server";
    Delivery delivery;
    send(delivery, server.url(), HttpRequest::Type::POST, "version=1.0&");
    awaitOne(delivery);
    EXPECT_FALSE(delivery.succeed);
    // The handler would answer any POST it gets with a body, so empty data shows that the exchange
    // stopped before a reply came through.
    EXPECT_TRUE(delivery.data.empty());
    // The reason is checked as well, because a server that was not reachable would also fail with
    // empty data.
    EXPECT_NE(delivery.error.find("certificate"), std::string::npos) << delivery.error;
}

}  // namespace
