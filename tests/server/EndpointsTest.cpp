// The six endpoints over HTTPS on loopback, on SQLite and on PostgreSQL: the
// reply fields the game reads, and the decisions behind them.
#include <rapidjson/document.h>

#include "ServerTestSupport.h"

using namespace gameserver;
using servertest::Backend;
using servertest::ServerFixture;

namespace {

// A body that isn't valid JSON leaves the document null instead of throwing, so text() then
// answers "<not an object>" and the comparison fails with a readable value.
rapidjson::Document json(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    return doc;
}

// The text of a string member; "<missing>" when absent or not a string.
std::string text(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return "<not an object>";
    const auto m = object.FindMember(name);
    // Looked up with FindMember because operator[] on an absent member trips an assertion in
    // RapidJSON. The length is passed on below so that a NUL inside the string wouldn't cut it
    // short.
    if (m == object.MemberEnd() || !m->value.IsString()) return "<missing>";
    return std::string(m->value.GetString(), m->value.GetStringLength());
}

// The code goes in without percent-encoding, which is enough for the digits and plain letters used
// here.
std::string codeBody(const std::string& code) { return "code=" + code + "&"; }

}  // namespace

// Each TEST_P below runs once per store named at the end of the file, using the client, server and
// store of the fixture.
class EndpointsTest : public ServerFixture {};

TEST_P(EndpointsTest, StatusAnswersTheSwitchesAsStrings) {
    const servertest::Reply reply = client->post("status", "version=1.0&");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "application/json");
    auto doc = json(reply.body);
    ASSERT_TRUE(doc.IsObject()) << reply.body;
    EXPECT_EQ(text(doc, "status"), "0");
    for (const char* name : {"ghbs", "ihbs", "gss"}) EXPECT_EQ(text(doc, name), "1") << name;

    // The second half starts the server again with changed switches. ghbs is left alone and must
    // keep its default "1", while status and gss follow the new values.
    Switches switches;
    ASSERT_TRUE(server);
    switches.status = "1";
    switches.gss = "0";
    startServer(switches);
    doc = json(client->post("status", "").body);
    EXPECT_EQ(text(doc, "status"), "1");
    EXPECT_EQ(text(doc, "ghbs"), "1");
    EXPECT_EQ(text(doc, "gss"), "0");
}

TEST_P(EndpointsTest, LoginGivesOneCanonicalUserCodePerPlatformCode) {
    const std::string first = login("desktop-login-code");
    const auto number = parseUserCode(first);
    ASSERT_TRUE(number) << first;
    // Going through the number and back must give the same text, so the code has no leading zero,
    // sign or space.
    EXPECT_EQ(std::to_string(*number), first);
    EXPECT_EQ(login("desktop-login-code"), first);
    const std::string other = login("another-code");
    ASSERT_TRUE(parseUserCode(other)) << other;
    EXPECT_NE(other, first);
    // Asked again after another account was made, so the answer can't simply be the latest
    // account.
    EXPECT_EQ(login("desktop-login-code"), first);

    struct Case {
        std::string body;
        std::string word;
    };
    // A missing or empty code, or a platform other than 2, is "illegal". With both present, a code
    // holding a space, 129 characters or non-ASCII bytes gets "code2sessionfail".
    const std::vector<Case> refused = {
        {"platform=2&", "illegal"},
        {"code=&platform=2&", "illegal"},
        {"code=abc&", "illegal"},
        {"code=abc&platform=1&", "illegal"},
        {"code=two%20words&platform=2&", "code2sessionfail"},
        {"code=" + std::string(129, 'x') + "&platform=2&", "code2sessionfail"},
        {"code=%E6%9D%8E&platform=2&", "code2sessionfail"},
    };
    for (const Case& c : refused) {
        const servertest::Reply reply = client->post("wechatlogin", c.body);
        // Refusals still come with status 200; the bare word in the body is what tells them from a
        // user code.
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, c.word) << c.body;
    }
    // Only the two good logins made accounts, so none of the refused bodies left one behind.
    EXPECT_EQ(store->accounts().size(), 2u);
}

TEST_P(EndpointsTest, InfoAndInviteeListShowTheInvitedFriends) {
    const std::string code = login("player-with-friends");
    const int64_t number = *parseUserCode(code);
    // Money is in cents and the last argument is whether the friend is active. Bob's 6000 is the
    // only active money, hence "60.00" below, without Carol's 2550.
    const int64_t bob = *store->addFriend(number, "Bob", 6000, true);
    store->addFriend(number, "\xE6\x9D\x8E\xE9\x9B\xB7", 0, false);
    const int64_t carol = *store->addFriend(number, "Carol", 2550, false);  // money counts once she is active

    auto info = json(client->post("info", codeBody(code)).body);
    EXPECT_EQ(text(info, "nickname"), "Player " + code);
    EXPECT_EQ(text(info, "hongbao"), "60.00");
    const std::string avatar = text(info, "avatarurl");
    // The picture name is "u" plus the user code for an account, and "f" plus the friend's id for
    // an invited friend.
    EXPECT_EQ(avatar, server->baseUrl() + "/pebblix/avatar/u" + code + ".png");

    auto list = json(client->post("inviteelist", codeBody(code)).body);
    ASSERT_TRUE(list.IsObject());
    // These must be ASSERTs: the indexing further down relies on both members being there as
    // arrays.
    ASSERT_TRUE(list.HasMember("gotlist") && list["gotlist"].IsArray());
    ASSERT_TRUE(list.HasMember("waitlist") && list["waitlist"].IsArray());
    ASSERT_EQ(list["gotlist"].Size(), 1u);
    EXPECT_EQ(text(list["gotlist"][0], "nickname"), "Bob");
    EXPECT_EQ(text(list["gotlist"][0], "hongbao"), "60.00");
    EXPECT_EQ(text(list["gotlist"][0], "avatarurl"), server->baseUrl() + "/pebblix/avatar/f" + std::to_string(bob) + ".png");
    ASSERT_EQ(list["waitlist"].Size(), 2u);
    // Waiting friends are listed in the order they were added, and without a hongbao member.
    EXPECT_EQ(text(list["waitlist"][0], "nickname"), "\xE6\x9D\x8E\xE9\x9B\xB7");
    EXPECT_EQ(text(list["waitlist"][1], "nickname"), "Carol");
    EXPECT_FALSE(list["waitlist"][0].HasMember("hongbao"));

    // Activating Carol moves her from waitlist to gotlist and makes her money count: 7000 + 2550 =
    // 9550 cents, shown as "95.50".
    ASSERT_TRUE(store->setFriendActive(carol, true));
    ASSERT_TRUE(store->setFriendMoney(bob, 7000));
    info = json(client->post("info", codeBody(code)).body);
    EXPECT_EQ(text(info, "hongbao"), "95.50");
    list = json(client->post("inviteelist", codeBody(code)).body);
    EXPECT_EQ(list["gotlist"].Size(), 2u);
    EXPECT_EQ(list["waitlist"].Size(), 1u);

    // The pictures behind the links are served too, the same each time.
    const servertest::Reply picture = client->get(avatar.substr(server->baseUrl().size()));
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/png");
    // The eight bytes every PNG file starts with.
    EXPECT_EQ(picture.body.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // get() takes a path, so the base URL is cut off the front of the link.
    EXPECT_EQ(client->get(avatar.substr(server->baseUrl().size())).body, picture.body);
    EXPECT_NE(client->get("/pebblix/avatar/f" + std::to_string(bob) + ".png").body, picture.body);

    // Without an account the replies lack the members the game needs.
    for (const std::string& body : {codeBody("999999"), codeBody("0123"), codeBody("x"), std::string("")}) {
        // The bodies are an unknown account, a number with a leading zero, a code that isn't a
        // number, and no code at all. They all end in the same answer.
        EXPECT_EQ(text(json(client->post("info", body).body), "error"), "illegal") << body;
        EXPECT_EQ(text(json(client->post("inviteelist", body).body), "error"), "illegal") << body;
    }
}

TEST_P(EndpointsTest, OneWithdrawalPerAccountFromOneHundredOn) {
    const std::string code = login("saver");
    const int64_t number = *parseUserCode(code);
    const std::string payee = "code=" + code + "&zfb=pay%40example.com&name=Li%20Lei&phone=%2B86%20138&";

    EXPECT_EQ(text(json(client->post("hbcashstatus", codeBody(code)).body), "error"), "no");
    const int64_t friendId = *store->addFriend(number, "Bob", 9999, true);
    EXPECT_EQ(text(json(client->post("hbcash", payee).body), "error"), "lack");
    EXPECT_EQ(text(json(client->post("hbcashstatus", codeBody(code)).body), "error"), "no");

    ASSERT_TRUE(store->setFriendMoney(friendId, 10000));
    auto made = json(client->post("hbcash", payee).body);
    EXPECT_FALSE(made.HasMember("error"));
    EXPECT_EQ(text(made, "status"), "0");
    EXPECT_EQ(text(json(client->post("hbcash", payee).body), "error"), "did");
    EXPECT_EQ(text(json(client->post("hbcashstatus", codeBody(code)).body), "status"), "0");

    const auto withdrawal = store->withdrawal(number);
    ASSERT_TRUE(withdrawal);
    EXPECT_EQ(withdrawal->cents, 10000);
    EXPECT_EQ(withdrawal->payee.account, "pay@example.com");
    EXPECT_EQ(withdrawal->payee.name, "Li Lei");
    EXPECT_EQ(withdrawal->payee.phone, "+86 138");

    ASSERT_TRUE(store->settle(withdrawal->id, Paid));
    EXPECT_EQ(text(json(client->post("hbcashstatus", codeBody(code)).body), "status"), "1");
    // Money dropping below the threshold afterwards still answers "did".
    ASSERT_TRUE(store->setFriendMoney(friendId, 0));
    EXPECT_EQ(text(json(client->post("hbcash", payee).body), "error"), "did");

    // Missing payee fields and unknown accounts are neither "did" nor "lack" nor "no".
    const std::string other = login("other-saver");
    for (const std::string& body :
         {"code=" + other + "&zfb=a&name=b&", "code=" + other + "&zfb=&name=b&phone=c&",
          "code=" + other + "&zfb=a%0A&name=b&phone=c&", "code=" + other + "&zfb=a&name=%FF&phone=c&"}) {
        EXPECT_EQ(text(json(client->post("hbcash", body).body), "error"), "param") << body;
    }
    EXPECT_EQ(text(json(client->post("hbcash", "code=999999&zfb=a&name=b&phone=138&").body), "error"), "illegal");
    EXPECT_EQ(text(json(client->post("hbcashstatus", codeBody("999999")).body), "error"), "illegal");
}

TEST_P(EndpointsTest, InvitePageNamesTheInviter) {
    const std::string code = login("inviter");
    // The nickname holds markup and quotes on purpose. The page must show them escaped, while the
    // JSON reply gives back the exact stored text.
    ASSERT_TRUE(store->setNickname(*parseUserCode(code), "Li <b>\"Lei\"</b>"));
    const servertest::Reply page = client->get("/pebblix/invite.do?c=" + code);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("Li &lt;b&gt;&quot;Lei&quot;&lt;/b&gt; invites you"), std::string::npos) << page.body;
    EXPECT_EQ(page.body.find("<b>"), std::string::npos);
    EXPECT_EQ(text(json(client->post("info", codeBody(code)).body), "nickname"), "Li <b>\"Lei\"</b>");

    // The last query puts a zero before a real code: the number would match, but only the
    // canonical spelling finds the inviter.
    for (const std::string& query : {std::string("c=999999"), std::string("c="), std::string(), "c=0" + code}) {
        EXPECT_EQ(client->get("/pebblix/invite.do?" + query).status, 404) << query;
    }
    // A broken escape is a malformed request, so it gets 400 and not the 404 of an unknown
    // inviter.
    EXPECT_EQ(client->get("/pebblix/invite.do?c=%zz").status, 400);
}

INSTANTIATE_TEST_SUITE_P(Stores, EndpointsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         servertest::backendName);
