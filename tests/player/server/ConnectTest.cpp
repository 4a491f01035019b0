// Requests to the game server over HTTPS on 127.0.0.1: what goes on the wire,
// and how every kind of answer, or none, reaches the callback.
#include <string>

#include "ServerTestSupport.h"
#include "engine/network/HttpClient.h"

namespace servertest {
namespace {

using Connect = ServerTest;

// Each case is sent in turn and then compared with the server's record at the same index, so the
// requests must reach the server in table order, one for each case.
TEST_F(Connect, PostsAPercentEncodedFormToTheEndpointPath) {
    TlsTestServer server(certificate("trusted"), key("trusted"), [](const nettest::ServedRequest&) {
        return httpReply("fine");
    });
    ASSERT_TRUE(server.ok());
    // The slash at the end is deliberate: the path checked below still starts with a single slash,
    // so joining the base URL and the path must not double it.
    AssistantUtils::setServerUrl(server.baseUrl() + "/");

    // Keys and values are both encoded and each entry ends with "&", so no entries give an empty
    // body. The characters "-._~" stay as they are, a space becomes %20 and not "+", and other
    // text is encoded byte by byte in UTF-8: 中 becomes %E4%B8%AD.
    struct Case {
        AssistantUtils::ServerParams params;
        std::string body;
    } cases[] = {
        {{{"code", "123"}}, "code=123&"},
        {{{"zfb", "a&b=c d 中文"}}, "zfb=a%26b%3Dc%20d%20%E4%B8%AD%E6%96%87&"},
        {{{"na me", "-._~+%"}}, "na%20me=-._~%2B%25&"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        const Outcome outcome = request("wechatlogin", c.params, 7);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.body, "fine");
        // Uses 7 because request() passes 5 by default, so a timeout that was dropped on the way
        // would show here.
        EXPECT_EQ(engine::HttpClient::getInstance()->getTimeoutForConnect(), 7);
    }
    const auto served = server.requests();
    // Fatal on purpose, since the loop below uses the server's index to read cases.
    ASSERT_EQ(served.size(), std::size(cases));
    for (std::size_t i = 0; i < served.size(); ++i) {
        EXPECT_EQ(served[i].method, "POST");
        EXPECT_EQ(served[i].path, "/pebblix/wechatlogin.do");
        EXPECT_EQ(served[i].body, cases[i].body);
    }

    // Two entries: each ends with "&", in whatever order the map gives them.
    request("hbcash", {{"code", "1"}, {"phone", "2"}});
    const std::string two = server.requests().back().body;
    EXPECT_TRUE(two == "code=1&phone=2&" || two == "phone=2&code=1&") << two;
}

TEST_F(Connect, EveryAnswerReachesTheCallbackOnceOnTheMainThread) {
    // The handler reads this by reference, so it is declared before the server and outlives it. It
    // changes only between requests.
    std::string reply;
    TlsTestServer server(certificate("trusted"), key("trusted"),
                         [&reply](const nettest::ServedRequest&) { return reply; });
    ASSERT_TRUE(server.ok());
    AssistantUtils::setServerUrl(server.baseUrl());

    // The body ends at its first zero byte: the five bytes 12\0 34 arrive as "12", and a body that
    // starts with a zero byte counts as empty, which is a failure. The literals are split because
    // "\034" would be read as one octal escape.
    struct Case {
        const char* what;
        std::string reply;
        bool ok;
        std::string body;
    } cases[] = {
        {"a JSON reply", httpReply(R"({"status":"0"})"), true, R"({"status":"0"})"},
        {"text that is not JSON", httpReply("<html>oops"), true, "<html>oops"},
        {"an empty body", httpReply(""), false, ""},
        {"a zero byte inside", httpReply(std::string("12\0" "34", 5)), true, "12"},
        {"a zero byte first", httpReply(std::string("\0" "34", 3)), false, ""},
        {"a server error", httpReply("broken", 500), false, ""},
        {"a connection closed half-way", httpReply("{\"sta", 200, 400), false, ""},
        {"a connection closed before any reply", "", false, ""},
    };
    for (const Case& c : cases) {
        reply = c.reply;
        const Outcome outcome = request("status", {{"version", "1.0"}});
        // request() runs a few more frames after the first callback, so a second call would be
        // counted here.
        EXPECT_EQ(outcome.calls, 1) << c.what;
        EXPECT_TRUE(outcome.onMainThread) << c.what;
        EXPECT_EQ(outcome.ok, c.ok) << c.what;
        EXPECT_EQ(outcome.body, c.body) << c.what;
    }
}

TEST_F(Connect, NoAnswerWithinTheTimeoutIsAFailure) {
    TlsTestServer server(certificate("trusted"), key("trusted"),
                         [](const nettest::ServedRequest&) { return httpReply("late"); });
    ASSERT_TRUE(server.ok());
    server.holdConnections(true);
    AssistantUtils::setServerUrl(server.baseUrl());
    const Outcome outcome = request("status", {{"version", "1.0"}}, 1);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.body, "");
}

// SetUp trusts only "trusted" while this server presents "stranger". The same server is refused
// twice and then accepted once its certificate is added, so nothing but trust decides the result.
TEST_F(Connect, OnlyTrustedCertificatesAreAccepted) {
    TlsTestServer server(certificate("stranger"), key("stranger"),
                         [](const nettest::ServedRequest&) { return httpReply("secret"); });
    ASSERT_TRUE(server.ok());
    AssistantUtils::setServerUrl(server.baseUrl());

    const Outcome untrusted = request("info", {{"code", "1"}});
    EXPECT_EQ(untrusted.calls, 1);
    EXPECT_FALSE(untrusted.ok);
    EXPECT_EQ(untrusted.body, "");
    engine::setExtraTrustedCertificates("");
    EXPECT_FALSE(request("info", {{"code", "1"}}).ok) << "the system's authorities do not know it either";
    // Has to come before the trusted request below, which does reach the server.
    EXPECT_TRUE(server.requests().empty()) << "nothing may be sent to an untrusted server";

    engine::setExtraTrustedCertificates(certificate("stranger"));
    const Outcome trusted = request("info", {{"code", "1"}});
    EXPECT_TRUE(trusted.ok);
    EXPECT_EQ(trusted.body, "secret");
}

}  // namespace
}  // namespace servertest
