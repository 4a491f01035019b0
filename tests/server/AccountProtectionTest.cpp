// What stands between an account and someone who knows or guesses its code:
// random codes, limits on requests per client address, withdrawals that wait
// for review with the address they came from, checked payee fields; and the
// database kept private.
#include <sys/stat.h>

#include <rapidjson/document.h>

#include <set>

#include "ServerTestSupport.h"

using namespace gameserver;
using servertest::member;
using servertest::Backend;
using servertest::Reply;
using servertest::ServerFixture;

class AccountProtectionTest : public ServerFixture {};

TEST_P(AccountProtectionTest, AccountCodesAreRandomCanonicalAndNeverAdjacent) {
    std::vector<servertest::Post> posts;
    std::vector<int64_t> codes;
    for (int batch = 0; batch < 10; ++batch) {
        posts.clear();
        for (int i = 0; i < 100; ++i) {
            // Ten batches of a hundred give a thousand different players: batch 3 with i = 7 logs
            // in as player-307.
            posts.push_back({server->baseUrl(), "wechatlogin",
                             "code=player-" + std::to_string(batch * 100 + i) + "&platform=2&"});
        }
        for (const Reply& r : servertest::postAtOnce(posts, cert.cert)) {
            const auto code = parseUserCode(r.body);
            ASSERT_TRUE(code) << r.body << " " << r.error;
            // Printing the parsed number must give the body back exactly, so a leading zero or
            // trailing text would fail.
            EXPECT_EQ(std::to_string(*code), r.body);
            EXPECT_GE(r.body.size(), 10u) << r.body;
            codes.push_back(*code);
        }
    }
    // Sorting puts the closest codes side by side, so the loop has to compare neighbours only. A
    // gap of 1 would mean that a player could reach another account by counting up from their own.
    std::sort(codes.begin(), codes.end());
    ASSERT_EQ(std::set<int64_t>(codes.begin(), codes.end()).size(), 1000u);
    for (size_t i = 1; i < codes.size(); ++i) EXPECT_GT(codes[i] - codes[i - 1], 1) << codes[i];
    // Spread over the whole 63 bits, not counted up from somewhere.
    EXPECT_GT(codes.back() - codes.front(), INT64_MAX / 2);

    // One new player logging in fifty times at once still gets one account.
    posts.assign(50, {server->baseUrl(), "wechatlogin", "code=brand-new&platform=2&"});
    std::set<std::string> same;
    for (const Reply& r : servertest::postAtOnce(posts, cert.cert)) same.insert(r.body);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_TRUE(parseUserCode(*same.begin())) << *same.begin();
    // The thousand players from above and the one new player; a second account made by the
    // simultaneous logins would show up here as 1002.
    EXPECT_EQ(store->accounts().size(), 1001u);
}

TEST_P(AccountProtectionTest, AWithdrawalTakesOneHundredAndRecordsWhereItCameFrom) {
    const std::string code = login("rich-player");
    const int64_t number = *parseUserCode(code);
    ASSERT_TRUE(store->addFriend(number, "Bob", 15000, true));
    // The fields are percent-encoded for the form body. The plus of the phone number has to be
    // %2B, since a bare plus stands for a space there.
    const std::string payee = "&zfb=pay%40example.com&name=Li%20Lei&phone=%2B86%20138%200000&";
    EXPECT_EQ(member(client->post("hbcash", "code=" + code + payee).body, "status"), "0");

    // The code leaked: someone who never logged in to the account asks from elsewhere.
    const std::string victim = login("victim");
    ASSERT_TRUE(store->addFriend(*parseUserCode(victim), "Carol", 10000, true));
    servertest::HttpsClient thief(server->baseUrl(), cert.cert);
    // The second client sends from another loopback address, so the server sees it as a different
    // machine from the one that logged in.
    thief.from("127.0.0.9");
    // The request is accepted all the same. What sets it apart is the address recorded with it,
    // not the answer.
    EXPECT_EQ(member(thief.post("hbcash", "code=" + victim + payee).body, "status"), "0");

    const auto own = store->withdrawal(number);
    ASSERT_TRUE(own);
    // The amounts are in cents: of the 15000 held, a withdrawal takes 10000, and both numbers are
    // recorded.
    EXPECT_EQ(own->cents, 10000);
    EXPECT_EQ(own->heldCents, 15000);
    EXPECT_EQ(own->state, Reviewing);
    EXPECT_EQ(own->address, "127.0.0.1");
    // True because the login at the start of the test came from the same address as the request.
    EXPECT_TRUE(own->addressLoggedIn);
    const auto stolen = store->withdrawal(*parseUserCode(victim));
    ASSERT_TRUE(stolen);
    EXPECT_EQ(stolen->address, "127.0.0.9");
    EXPECT_FALSE(stolen->addressLoggedIn);
    // The withdrawal itself must not add its address to the logins. If it did, the next request
    // from there would look familiar.
    EXPECT_EQ(store->loginAddresses(*parseUserCode(victim)), std::vector<std::string>{"127.0.0.1"});
    // The game keeps showing what it had.
    EXPECT_EQ(member(client->post("info", "code=" + code + "&").body, "hongbao"), "150.00");

    // The operator sees the flag beside the address and the account's logins.
    const servertest::RunResult listed =
        servertest::run({PEBBLIX_SERVER_PROGRAM, "admin", "--db", databaseUrl(), "withdrawals"});
    // The searched text includes the tabs on both sides, so the columns must stand next to each
    // other in this order: code, amount, held, state.
    EXPECT_NE(listed.out.find("\t" + code + "\t100.00\t150.00\treviewing\t"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\t127.0.0.1\t127.0.0.1\t-\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\t" + victim + "\t100.00\t100.00\treviewing\t"), std::string::npos) << listed.out;
    // The last columns are the address of the request, the addresses of the logins, and the flag,
    // which is a dash when the address is known.
    EXPECT_NE(listed.out.find("\t127.0.0.9\t127.0.0.1\tNEW-ADDRESS\n"), std::string::npos) << listed.out;
    // The payee's name does not appear in the listing.
    EXPECT_EQ(listed.out.find("Li Lei"), std::string::npos);
}

TEST_P(AccountProtectionTest, PayeeFieldsWithHiddenCharactersOrBadPhonesAreRefused) {
    const std::string code = login("payee-checks");
    ASSERT_TRUE(store->addFriend(*parseUserCode(code), "Bob", 10000, true));
    struct Case {
        std::string zfb, name, phone;
    };
    const std::string rlo = "\xE2\x80\xAE";   // right-to-left override
    const std::string zwsp = "\xE2\x80\x8B";  // zero-width space
    // Each case has one bad field and two good ones, so a refusal can be traced to that field:
    // hidden characters in each of the three, a letter in a phone number, a blank name, an account
    // of 65 characters and a phone number of 40 digits.
    const std::vector<Case> refused = {
        {"acct", "Li" + rlo + "ieL", "13800000000"},
        {"acct" + zwsp, "Li Lei", "13800000000"},
        {"acct", "Li Lei", zwsp},
        {"acct", "Li Lei", "138 0000 x000"},
        {"acct", "   ", "13800000000"},
        {std::string(65, 'a'), "Li Lei", "13800000000"},
        {"acct", "Li Lei", std::string(40, '1')},
    };
    for (const Case& c : refused) {
        // Encoding keeps the bytes of the hidden characters intact on the way, so it is the
        // server's check that meets them.
        const std::string body = "code=" + code + "&zfb=" + percentEncode(c.zfb) + "&name=" + percentEncode(c.name) +
                                 "&phone=" + percentEncode(c.phone) + "&";
        EXPECT_EQ(member(client->post("hbcash", body).body, "error"), "param") << c.zfb << " / " << c.name << " / " << c.phone;
    }
    // None of the refused requests may leave a withdrawal behind.
    EXPECT_FALSE(store->withdrawal(*parseUserCode(code)));
    const std::string good = "code=" + code + "&zfb=" + percentEncode("\xE6\x9D\x8E@example.com") +
                             "&name=" + percentEncode("\xE6\x9D\x8E\xE9\x9B\xB7") + "&phone=" + percentEncode("+86 138-0000-0000") + "&";
    // The same account goes through with good fields. Letters outside ASCII are allowed in account
    // and name, and a phone number may have a plus, spaces and hyphens.
    EXPECT_EQ(member(client->post("hbcash", good).body, "status"), "0");
}

TEST_P(AccountProtectionTest, RequestsPerAddressAreLimitedAndTheLimitRecovers) {
    ServerConfig config = configFor(Switches());
    // The first number is the burst allowed at once, the second how many requests come back each
    // second. Logins fall under the strict limit, the others under the general one.
    config.rateLimits.general = {20, 2};
    config.rateLimits.strict = {3, 1};
    startServer(config);
    const std::string code = login("limited");
    ASSERT_TRUE(parseUserCode(code)) << code;

    // Logins: three at once (one used above), then one a second.
    EXPECT_EQ(login("limited"), code);
    EXPECT_EQ(login("limited"), code);
    const Reply refused = client->post("wechatlogin", "code=limited&platform=2&");
    EXPECT_EQ(refused.status, 429);
    // The refusal must not read as a code, or a client could take it for an account.
    EXPECT_FALSE(parseUserCode(refused.body));
    // Another address is not held back by this one.
    servertest::HttpsClient other(server->baseUrl(), cert.cert);
    other.from("127.0.0.3");
    EXPECT_EQ(other.post("wechatlogin", "code=limited&platform=2&").body, code);
    // At one login a second, 1100 ms brings back one request, with a little to spare.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(login("limited"), code);

    // Every request counts: a burst of twenty, then two a second.
    servertest::HttpsClient burst(server->baseUrl(), cert.cert);
    burst.from("127.0.0.4");
    int answered = 0, limited = 0;
    for (int i = 0; i < 30; ++i) {
        const Reply r = burst.post("info", "code=" + code + "&");
        // A status of 200 alone is not enough: the body must really contain the player's data.
        if (r.status == 200 && member(r.body, "nickname") != "<missing>") ++answered;
        if (r.status == 429) ++limited;
    }
    EXPECT_GE(answered, 20);
    // One more than the burst is tolerated, because at two a second a request comes back every 500
    // ms while the loop runs. The loop has to finish within a second for this bound to hold.
    EXPECT_LE(answered, 21);
    // Nothing else may come back: each of the thirty is either answered or refused with 429.
    EXPECT_EQ(answered + limited, 30);
    // A file fetched with GET draws on the same allowance as the posts.
    EXPECT_EQ(burst.get("/pebblix/avatar/u1.png").status, 429);
    // 600 ms is just over the 500 ms that one request needs to come back.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(burst.post("info", "code=" + code + "&").status, 200);
}

// The tests of this suite run once on each of the two backends, so what they expect must hold for
// both.
INSTANTIATE_TEST_SUITE_P(Stores, AccountProtectionTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         servertest::backendName);

TEST(PrivateDatabaseTest, TheDatabaseAndItsFolderAreForTheServersUserAlone) {
    testsupport::TempDir dir("pebblix-server-test");
    // Neither of the two folders exists yet; opening the store has to create them.
    const std::string path = dir.path("made/deeper/pebblix.db");
    auto store = openStore("sqlite:" + path);
    // A write, so that SQLite has a write-ahead log to look at. The store stays open during the
    // checks, because closing the last connection normally removes that file.
    store->accountFor("someone", "127.0.0.1", 1);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask cuts off the file type, which stat reports in the same field as the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.path("made/deeper").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((path + "-wal").c_str(), &info), 0);
    // Looks at the bits for group and others only; the owner's are left open.
    EXPECT_EQ(info.st_mode & 0077, 0u);

    // An existing folder of ours that others could read is closed too.
    std::filesystem::create_directories(dir.path("open"));
    ::chmod(dir.path("open").c_str(), 0755);
    // The returned store is not kept and closes at once. The tightened mode of the folder has to
    // last beyond it.
    openStore("sqlite:" + dir.path("open/pebblix.db"));
    ASSERT_EQ(::stat(dir.path("open").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(PostgresRestartTest, ARequestAfterTheDatabaseRestartedIsTriedOnAFreshConnection) {
    std::string why;
    servertest::PostgresCluster* cluster = servertest::PostgresCluster::get(why);
    // Without a usable cluster the test is skipped with the reason, not failed.
    if (!cluster) GTEST_SKIP() << why;
    testsupport::TempDir dir("pebblix-server-test");
    auto store = openStore(cluster->freshDatabase());
    const CertificateFiles cert = ensureSelfSignedCertificate(dir.root(), "127.0.0.1");
    ServerConfig config;
    config.certFile = cert.cert;
    config.keyFile = cert.key;
    // The server works on the store by reference. The store is declared first, so it is destroyed
    // after the server.
    GameServer server(*store, config);
    server.start();
    servertest::HttpsClient client(server.baseUrl(), cert.cert);
    const std::string code = client.post("wechatlogin", "code=restarted&platform=2&").body;
    ASSERT_TRUE(parseUserCode(code)) << code;
    EXPECT_EQ(member(client.post("info", "code=" + code + "&").body, "nickname"), "Player " + code);

    // Every connection the store holds is from before the restart.
    ASSERT_TRUE(cluster->stopServer());
    ASSERT_TRUE(cluster->startServer());
    // The client sends once and must get a normal answer: the dead connection may not show up as
    // an error.
    EXPECT_EQ(member(client.post("info", "code=" + code + "&").body, "nickname"), "Player " + code);
    // The same code as before the restart, so the account was found again and no second one was
    // made.
    EXPECT_EQ(client.post("wechatlogin", "code=restarted&platform=2&").body, code);
    // A second restart, so that this time the login is the first request to meet the old
    // connections. After the first one, the info request had already gone ahead of it.
    ASSERT_TRUE(cluster->stopServer());
    ASSERT_TRUE(cluster->startServer());
    EXPECT_EQ(client.post("wechatlogin", "code=restarted&platform=2&").body, code);
    // No withdrawal was ever asked for, so "no" is the regular answer and shows that the store can
    // be read again.
    EXPECT_EQ(member(client.post("hbcashstatus", "code=" + code + "&").body, "error"), "no");
}
