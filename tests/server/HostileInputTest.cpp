// Requests meant to hurt: values shaped like SQL and script, bodies too big,
// broken encodings, wrong methods and paths, many requests at once, and a
// database that fails under the server.
#include <rapidjson/document.h>

#include "ServerTestSupport.h"

using namespace gameserver;
using servertest::member;
using servertest::Backend;
using servertest::Reply;
using servertest::ServerFixture;

namespace {

// Drives a running server over HTTPS and checks both its replies and the rows they leave in the
// store. Tests built on the shared fixture run once per database backend, through the
// instantiation further down; they seed and inspect the store directly, so a wrong reply and a
// wrong row can be told apart. Several of them finish a bad request with a plain status call,
// which shows that the server still answers. The last test stands apart from the fixture and runs
// its own server over a store whose lookups throw.
const std::vector<std::string> kHostileValues = {
    "Robert'); DROP TABLE accounts;--",
    "1 OR 1=1; DELETE FROM withdrawals",
    "\" OR \"\"=\"",
    "<script>alert('x')</script>",
    "\\\"}]}{\\u0000 %s %n $1 ?1",
    "\xE6\x9D\x8E\xE9\x9B\xB7 & = + %",
};

}  // namespace

// The empty subclass gives these tests a suite name of their own, so the instantiation below
// applies to them alone.
class HostileInputTest : public ServerFixture {};

TEST_P(HostileInputTest, ShapedValuesAreStoredAndAnsweredVerbatim) {
    const std::string code = login("x'OR'1'='1;--");
    ASSERT_TRUE(parseUserCode(code)) << code;
    EXPECT_EQ(login("x'OR'1'='1;--"), code);
    // One changed character must lead to another account, while the repeated login above must lead
    // back to the first.
    EXPECT_NE(login("x'OR'1'='2;--"), code);
    const int64_t number = *parseUserCode(code);
    // This active friend brings the 10000 that the withdrawal below draws on. The friends added
    // next are inactive, and they alone make up the waitlist.
    store->addFriend(number, "rich", 10000, true);

    for (const std::string& value : kHostileValues) store->addFriend(number, value, 1, false);
    rapidjson::Document list;
    const std::string body = client->post("inviteelist", "code=" + code + "&").body;
    list.Parse(body.c_str());
    // These checks must stop the test, because the indexing below needs an array with exactly as
    // many entries as there are values.
    ASSERT_TRUE(list.IsObject() && list["waitlist"].IsArray()) << body;
    ASSERT_EQ(list["waitlist"].Size(), kHostileValues.size());
    for (size_t i = 0; i < kHostileValues.size(); ++i) {
        EXPECT_EQ(std::string(list["waitlist"][static_cast<rapidjson::SizeType>(i)]["nickname"].GetString()),
                  kHostileValues[i]);
    }

    // Encoding is needed because these values hold form syntax themselves: a bare "+" in the phone
    // would arrive as a space.
    const std::string payee = "code=" + code + "&zfb=" + percentEncode(kHostileValues[0]) +
                              "&name=" + percentEncode(kHostileValues[3]) + "&phone=" + percentEncode("+86 138-0000") + "&";
    EXPECT_EQ(member(client->post("hbcash", payee).body, "status"), "0");
    const auto withdrawal = store->withdrawal(number);
    ASSERT_TRUE(withdrawal);
    EXPECT_EQ(withdrawal->payee.account, kHostileValues[0]);
    EXPECT_EQ(withdrawal->payee.name, kHostileValues[3]);
    EXPECT_EQ(withdrawal->payee.phone, "+86 138-0000");
    // Two accounts, one for each distinct login text: the repeated login added none, and no value
    // removed any.
    EXPECT_EQ(store->accounts().size(), 2u);
}

TEST_P(HostileInputTest, BadRequestsAreRefusedAndTheServerGoesOn) {
    struct Case {
        const char* method;
        std::string path;
        // Empty means that no body is given at all, as for GET and DELETE, which differs from the
        // empty string posted to "/".
        std::optional<std::string> body;
        std::vector<std::string> headers;
        long status;
    };
    // The expected status tells which check refuses: 400 for a form that does not decode or that
    // repeats a field, 404 for a path that is not matched exactly (a trailing slash or dot
    // segments are enough), 405 for a known path with the wrong method, and 411 for a body without
    // a stated length.
    const std::vector<Case> cases = {
        {"POST", "/pebblix/info.do", std::string("code=%zz&"), {}, 400},
        {"POST", "/pebblix/info.do", std::string("code=1%"), {}, 400},
        {"POST", "/pebblix/info.do", std::string("code=%E6%9D"), {}, 200},  // decodes; just no such account
        {"POST", "/pebblix/hbcash.do", std::string("code=1&code=2&"), {}, 400},
        {"POST", "/pebblix/unknown.do", std::string("code=1&"), {}, 404},
        {"POST", "/pebblix/../pebblix/info.do", std::string("code=1&"), {}, 404},
        {"POST", "/pebblix/info.do/", std::string("code=1&"), {}, 404},
        {"POST", "/", std::string(""), {}, 404},
        {"GET", "/pebblix/status.do", std::nullopt, {}, 405},
        {"DELETE", "/pebblix/hbcash.do", std::nullopt, {}, 405},
        {"POST", "/pebblix/invite.do?c=1", std::string("c=1"), {}, 405},
        {"GET", "/pebblix/avatar/x1.png", std::nullopt, {}, 404},
        {"GET", "/pebblix/avatar/u01.png", std::nullopt, {}, 404},
        {"GET", "/pebblix/avatar/u1.png/../../etc/passwd", std::nullopt, {}, 404},
        {"GET", "/etc/passwd", std::nullopt, {}, 404},
        {"POST", "/pebblix/status.do", std::string("version=1"), {"Transfer-Encoding: chunked"}, 411},
        {"POST", "/pebblix/status.do", std::string("x"), {"Content-Length: 1", "Content-Length: 2"}, 400},
    };
    for (const Case& c : cases) {
        const Reply reply = client->request(c.method, c.path, c.body, c.headers);
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path << " " << reply.error;
        // Probing after each case ties a broken server to the request that broke it.
        EXPECT_EQ(member(client->post("status", "").body, "status"), "0") << "after " << c.path;
    }
}

TEST_P(HostileInputTest, OversizedBodiesAreRefusedUnread) {
    const std::string big(8 * 1024 * 1024, 'a');
    // Announced with "Expect: 100-continue": refused before any of it is sent.
    Reply reply = client->request("POST", "/pebblix/info.do", big, {"Expect: 100-continue"});
    EXPECT_EQ(reply.status, 413) << reply.error;
    // Sent straight away: refused and the connection ended, so the rest is never read.
    reply = client->request("POST", "/pebblix/info.do", "code=" + big, {"Expect:"});
    // Both outcomes count, since the server may close while the client is still writing, and the
    // client then sees a failed transfer instead of the 413.
    EXPECT_TRUE(reply.status == 413 || !reply.error.empty()) << reply.status;
    // Just below the limit is read and answered.
    reply = client->post("info", "code=1&pad=" + std::string(kMaxBodyBytes - 20, 'b'));
    // The prefix "code=1&pad=" has 11 characters, so the body is 11 + (limit - 20), which is 9
    // bytes under the limit.
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(member(client->post("status", "").body, "status"), "0");
}

TEST_P(HostileInputTest, FourHundredRequestsAtOnceAreAllAnswered) {
    const std::string code = login("crowd");
    std::vector<servertest::Post> posts;
    // Even positions ask for status and odd ones for info, 200 of each. The check below uses the
    // same parity to choose the expected member, so replies must come back in the order of the
    // posts.
    for (int i = 0; i < 400; ++i) {
        if (i % 2 == 0) {
            posts.push_back({server->baseUrl(), "status", "version=1.0&"});
        } else {
            posts.push_back({server->baseUrl(), "info", "code=" + code + "&"});
        }
    }
    const std::vector<Reply> replies = servertest::postAtOnce(posts, cert.cert);
    int answered = 0;
    for (size_t i = 0; i < replies.size(); ++i) {
        const bool ok = replies[i].status == 200 &&
                        member(replies[i].body, i % 2 == 0 ? "status" : "nickname") ==
                            (i % 2 == 0 ? std::string("0") : "Player " + code);
        answered += ok ? 1 : 0;
        if (!ok) ADD_FAILURE() << i << ": " << replies[i].status << " " << replies[i].error;
        // Stopping at the first bad reply keeps one breakdown from printing hundreds of failures;
        // the count below then falls short.
        if (!ok) break;
    }
    EXPECT_EQ(answered, 400);
}

INSTANTIATE_TEST_SUITE_P(Stores, HostileInputTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         servertest::backendName);

// A database that fails under every call.
class FailingStore : public Store {
public:
    // These five throw, each with its own text, yet clients must see only the fixed word
    // "dberror".
    int64_t accountFor(const std::string&, const std::string&, int64_t) override { throw StoreError("login: down"); }
    std::optional<AccountInfo> account(int64_t) override { throw StoreError("account: down"); }
    std::optional<std::vector<InvitedFriend>> friends(int64_t) override { throw StoreError("friends: down"); }
    std::optional<Withdrawal> withdrawal(int64_t) override { throw StoreError("withdrawal: down"); }
    WithdrawOutcome withdraw(int64_t, const Payee&, const std::string&, int64_t) override {
        throw StoreError("withdraw: down");
    }
    // From here on the overrides return empty results instead of throwing.
    std::optional<int64_t> addFriend(int64_t, const std::string&, int64_t, bool) override { return std::nullopt; }
    bool setFriendActive(int64_t, bool) override { return false; }
    bool setFriendMoney(int64_t, int64_t) override { return false; }
    bool setNickname(int64_t, const std::string&) override { return false; }
    std::vector<AccountInfo> accounts() override { return {}; }
    std::vector<Withdrawal> withdrawals(std::optional<int>) override { return {}; }
    std::vector<std::string> loginAddresses(int64_t) override { return {}; }
    bool settle(int64_t, int) override { return false; }
};

TEST(DatabaseFailureTest, EveryEndpointAnswersDberror) {
    testsupport::TempDir dir("pebblix-server-test");
    FailingStore store;
    const CertificateFiles cert = ensureSelfSignedCertificate(dir.root(), "127.0.0.1");
    ServerConfig config;
    config.certFile = cert.cert;
    config.keyFile = cert.key;
    // Declared after the store it is given, so it is destroyed first.
    GameServer server(store, config);
    server.start();
    servertest::HttpsClient client(server.baseUrl(), cert.cert);

    // Login answers in bare text, so the whole body is the error; the JSON endpoints below carry
    // it in a member.
    EXPECT_EQ(client.post("wechatlogin", "code=abc&platform=2&").body, "dberror");
    for (const char* endpoint : {"info", "inviteelist", "hbcashstatus"}) {
        EXPECT_EQ(member(client.post(endpoint, "code=100001&").body, "error"), "dberror") << endpoint;
    }
    EXPECT_EQ(member(client.post("hbcash", "code=100001&zfb=a&name=b&phone=138&").body, "error"), "dberror");
    EXPECT_EQ(client.get("/pebblix/invite.do?c=100001").status, 503);
    // Status still succeeds although the account lookups throw.
    EXPECT_EQ(member(client.post("status", "").body, "status"), "0");
}
