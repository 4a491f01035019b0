// The pebblix-server program: its command line, the operators' commands, its
// own certificate, and several processes sharing one PostgreSQL database.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <sys/socket.h>

#include <set>

#include "RawConnections.h"
#include "ServerTestSupport.h"
#include "app/ReferenceServer.h"

using namespace gameserver;
using servertest::member;
using servertest::Reply;
using servertest::RunResult;
using servertest::ServerProcess;

namespace {

// Runs the built server program as a separate process and judges it by exit status, output and
// what it answers over the network. Short commands run to completion through one helper, while
// long-lived servers are held by process objects that tests talk to over HTTPS or raw TLS. The
// shared-database tests start two such servers on one fresh database and send them interleaved
// requests, so that only the database can keep them consistent. The last tests fork by hand,
// because they need control over the server's standard input or over the life of its parent.
RunResult program(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {PEBBLIX_SERVER_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return servertest::run(argv);
}

}  // namespace

TEST(ProgramTest, BadFlagsAndUnreachableDatabasesExitWithAMessage) {
    testsupport::TempDir dir("pebblix-server-test");
    struct Case {
        std::vector<std::string> args;
        // 2 means that the command line itself is wrong; 1 means that it was understood but the
        // database, certificate or record it names could not be used.
        int status;
        std::string message;
    };
    // Some cases also fix the order of checks. "settle 1 won" runs on a database without
    // withdrawals and still exits with 2, so the state is judged before the record is looked up.
    // Port 70000 is above the highest port, 65535. The PostgreSQL case names a directory without a
    // socket as its host, so it fails without any network.
    const std::vector<Case> cases = {
        {{"--bogus"}, 2, "unknown argument \"--bogus\""},
        {{"--listen"}, 2, "--listen needs a value"},
        {{"--listen", "127.0.0.1"}, 2, "bad --listen"},
        {{"--listen", "127.0.0.1:70000"}, 2, "bad --listen"},
        {{"--switches", "status=0,wat=1"}, 2, "bad switch \"wat=1\""},
        {{"--cert", "x.pem"}, 2, "--cert and --key go together"},
        {{"--db", "mysql://x"}, 1, "unknown kind of database"},
        {{"--db", "postgresql://nobody@/none?host=" + dir.path("no-socket-here")}, 1,
         "cannot reach the PostgreSQL database"},
        {{"--db", "sqlite:" + dir.path("db.sqlite"), "--cert", dir.path("none.pem"), "--key", dir.path("none.key")}, 1,
         "cannot read the certificate"},
        {{"admin", "frobnicate"}, 2, "unknown command \"frobnicate\""},
        {{"admin", "--db", "sqlite:" + dir.path("db.sqlite"), "settle", "1"}, 2, "wrong number of arguments"},
        {{"admin", "--db", "sqlite:" + dir.path("db.sqlite"), "settle", "1", "won"}, 2, "bad state \"won\""},
        {{"admin", "--db", "sqlite:" + dir.path("db.sqlite"), "settle", "7", "paid"}, 1, "no withdrawal 7"},
    };
    for (const Case& c : cases) {
        const RunResult r = program(c.args);
        EXPECT_EQ(r.exitStatus, c.status) << c.args[0] << " " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    const RunResult help = program({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    // Requested help goes to standard output, unlike the error messages above, which are looked
    // for on standard error.
    EXPECT_NE(help.out.find("--switches"), std::string::npos);
    for (const char* command :
         {"accounts", "nickname", "add-friend", "activate", "set-money", "friends", "withdrawals", "settle"}) {
        const RunResult r = program({"admin", command, "--help"});
        EXPECT_EQ(r.exitStatus, 0) << command;
        // Position 0 is required: the usage line must come before anything else.
        EXPECT_EQ(r.out.find(std::string("usage: pebblix-server admin [--db ...] ") + command), 0u) << r.out;
    }
    EXPECT_EQ(program({"admin", "--help"}).exitStatus, 0);
}

TEST(ProgramTest, ServesWithItsOwnCertificateAndOperatorsSettleWithdrawals) {
    testsupport::TempDir dir("pebblix-server-test");
    const std::string db = "sqlite:" + dir.path("data/pebblix.db");
    // Port 0 lets the system pick a free port, so the real address has to be taken from the
    // running process.
    ServerProcess server({"--listen", "127.0.0.1:0", "--db", db, "--switches", "ghbs=0"});
    ASSERT_FALSE(server.url().empty()) << server.err();
    // Without --cert and --key the server makes its own certificate next to the database file and
    // prints the path, which the client then needs in order to trust it.
    const std::string certFile = dir.path("data/cert.pem");
    EXPECT_NE(server.out().find("PEBBLIX_CA_FILE=" + certFile), std::string::npos) << server.out();

    servertest::HttpsClient client(server.url(), certFile);
    EXPECT_EQ(member(client.post("status", "").body, "ghbs"), "0");
    const std::string code = client.post("wechatlogin", "code=desktop-login-code&platform=2&").body;
    ASSERT_TRUE(parseUserCode(code)) << code;

    // Takes the arguments by value because it puts the admin prefix in front of them. Each call is
    // a new process on the database file that the server has open, so the HTTP checks below show
    // that the server picks up changes made outside it.
    auto admin = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"admin", "--db", db});
        return program(args);
    };
    const RunResult added = admin({"add-friend", code, "Bob", "--money", "99.5"});
    ASSERT_EQ(added.exitStatus, 0) << added.err;
    // The first output line is the new friend's id, which the later commands take as their
    // argument.
    const std::string friendId = added.out.substr(0, added.out.find('\n'));
    EXPECT_EQ(admin({"add-friend", "999999", "Nobody"}).exitStatus, 1);
    // Refused at this point: Bob is not active yet and his money is 99.50.
    EXPECT_EQ(member(client.post("hbcash", "code=" + code + "&zfb=secret-acct&name=Secret%20Name&phone=13800000000&").body,
                     "error"),
              "lack");
    ASSERT_EQ(admin({"activate", friendId}).exitStatus, 0);
    // The amount replaces the old one rather than adding to it: 99.50 becomes 100.00, not 199.50,
    // as the info reply confirms.
    ASSERT_EQ(admin({"set-money", friendId, "100"}).exitStatus, 0);
    EXPECT_EQ(member(client.post("info", "code=" + code + "&").body, "hongbao"), "100.00");
    EXPECT_NE(admin({"friends", code}).out.find(friendId + "\tactive\t100.00\tBob"), std::string::npos);
    EXPECT_EQ(member(client.post("hbcash", "code=" + code + "&zfb=secret-acct&name=Secret%20Name&phone=13800000000&").body,
                     "status"),
              "0");

    const RunResult listed = admin({"withdrawals", "--state", "reviewing"});
    EXPECT_NE(listed.out.find("1\t" + code + "\t100.00\t100.00\treviewing\t"), std::string::npos) << listed.out;
    // The plain listing leaves the payee out; it appears only when --payee asks for it.
    EXPECT_EQ(listed.out.find("secret-acct"), std::string::npos);
    EXPECT_NE(admin({"withdrawals", "--payee"}).out.find("secret-acct\tSecret Name\t13800000000"), std::string::npos);
    // Withdrawal 1 is the one just accepted, since the refused attempt recorded none. The state
    // "paying" reaches the client as status 3.
    ASSERT_EQ(admin({"settle", "1", "paying"}).exitStatus, 0);
    EXPECT_EQ(member(client.post("hbcashstatus", "code=" + code + "&").body, "status"), "3");
    ASSERT_EQ(admin({"nickname", code, "Li Lei"}).exitStatus, 0);
    EXPECT_NE(admin({"accounts"}).out.find(code + "\t100.00\tLi Lei"), std::string::npos);

    // Requests the connection refuses before any handler sees them are in the trail too.
    const int port = std::atoi(server.url().substr(server.url().rfind(':') + 1).c_str());
    // The head is grown past 20 KiB to draw a 431. The blank line added below completes it, so its
    // size is the reason for refusal and not a missing end.
    std::string hugeHead = "POST /pebblix/info.do HTTP/1.1\r\n";
    while (hugeHead.size() < 20 * 1024) hugeHead += "X-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    for (const std::string& bytes : {std::string("NOT A REQUEST\r\n\r\n"), hugeHead + "\r\n"}) {
        servertest::RawTls raw(servertest::anyCertificateContext(), port);
        ASSERT_TRUE(raw.ok() && raw.send(bytes));
        // Some bytes must come back: the server answers such a connection rather than dropping it
        // silently.
        EXPECT_FALSE(raw.readUntilClosed(3000).empty());
    }

    // The server is stopped before its output is read, so that the trail is complete; 0 shows an
    // orderly exit.
    EXPECT_EQ(server.stop(), 0);
    // The audit trail on standard output: a line per request, without the payee or other values.
    const std::string out = server.out();
    // Each line gives address, endpoint, account code and outcome, with "-" where there is nothing
    // to name. Status has no account, and a request refused before its path is known has no
    // endpoint either and shows the HTTP status as its outcome.
    for (const std::string& line : {" 127.0.0.1 wechatlogin " + code + " ok\n", " 127.0.0.1 hbcash " + code + " lack\n",
                                    " 127.0.0.1 hbcash " + code + " ok\n", " 127.0.0.1 hbcashstatus " + code + " ok\n",
                                    std::string(" 127.0.0.1 status - ok\n"), std::string(" 127.0.0.1 - - 400\n"),
                                    std::string(" 127.0.0.1 - - 431\n")}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    }
    EXPECT_NE(out.find("Z 127.0.0.1 info " + code + " ok\n"), std::string::npos);
    for (const std::string& output : {server.out(), server.err()}) {
        // "Secret" alone matches the payee's name both decoded and as sent, "Secret%20Name".
        for (const char* secret : {"secret-acct", "Secret", "13800000000"}) {
            EXPECT_EQ(output.find(secret), std::string::npos) << output;
        }
    }
}

// ---- several servers on one PostgreSQL database ------------------------------

class SharedPostgresTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        servertest::PostgresCluster* cluster = servertest::PostgresCluster::get(why);
        // Skipping here also keeps the test body from running, so the tests may rely on both
        // servers being set.
        if (!cluster) GTEST_SKIP() << why;
        // A new database for each test lets them count rows exactly, such as one account in all.
        db = cluster->freshDatabase();
        // Both servers present the same certificate, so one file lets a client trust either of
        // them.
        cert = ensureSelfSignedCertificate(dir.path("cert"), "127.0.0.1");
        // Every request comes from this one address, many at once.
        const std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--db", db, "--cert", cert.cert,
                                               "--key", cert.key, "--rate-limits", "off"};
        first = std::make_unique<ServerProcess>(args);
        second = std::make_unique<ServerProcess>(args);
        ASSERT_FALSE(first->url().empty()) << first->err();
        ASSERT_FALSE(second->url().empty()) << second->err();
        // Different addresses prove that there really are two listeners to spread requests over.
        ASSERT_NE(first->url(), second->url());
    }

    // Declared first and so destroyed last, after the process objects that use the certificate
    // kept in it.
    testsupport::TempDir dir{"pebblix-server-test"};
    std::string db;
    CertificateFiles cert;
    std::unique_ptr<ServerProcess> first;
    std::unique_ptr<ServerProcess> second;
};

TEST_F(SharedPostgresTest, AnAccountMadeThroughOneServerIsSeenByTheOther) {
    servertest::HttpsClient a(first->url(), cert.cert);
    servertest::HttpsClient b(second->url(), cert.cert);
    const std::string code = a.post("wechatlogin", "code=shared-player&platform=2&").body;
    ASSERT_TRUE(parseUserCode(code)) << code;
    // The account was made through the other process, so this answer has to come from the database
    // and not from memory.
    EXPECT_EQ(member(b.post("info", "code=" + code + "&").body, "nickname"), "Player " + code);
    EXPECT_EQ(b.post("wechatlogin", "code=shared-player&platform=2&").body, code);
    EXPECT_EQ(member(b.post("hbcashstatus", "code=" + code + "&").body, "error"), "no");
}

TEST_F(SharedPostgresTest, FiftyWithdrawalsAtOnceMakeOne) {
    servertest::HttpsClient a(first->url(), cert.cert);
    const std::string code = a.post("wechatlogin", "code=rich-player&platform=2&").body;
    ASSERT_TRUE(parseUserCode(code)) << code;
    // The test opens the database itself, to seed the friend and later to count rows without going
    // through either server.
    auto store = openStore(db);
    ASSERT_TRUE(store->addFriend(*parseUserCode(code), "Bob", 15000, true));

    std::vector<servertest::Post> posts;
    for (int i = 0; i < 50; ++i) {
        // Requests alternate between the servers, 25 each, so a lock inside one process could not
        // hold them to a single withdrawal. Account and phone differ each time, so the requests
        // are not mere repeats of one another.
        posts.push_back({i % 2 ? second->url() : first->url(), "hbcash",
                         "code=" + code + "&zfb=acct" + std::to_string(i) + "&name=n&phone=1380000" + std::to_string(i) + "&"});
    }
    int made = 0, did = 0;
    for (const Reply& r : servertest::postAtOnce(posts, cert.cert)) {
        if (member(r.body, "status") == "0") ++made;
        if (member(r.body, "error") == "did") ++did;
    }
    EXPECT_EQ(made, 1);
    // 1 and 49 add up to all 50, which leaves no room for a database error or a lost reply.
    EXPECT_EQ(did, 49);
    EXPECT_EQ(store->withdrawals(std::nullopt).size(), 1u);
}

TEST_F(SharedPostgresTest, SixtyFirstLoginsAtOnceMakeOneAccount) {
    std::vector<servertest::Post> posts;
    for (int i = 0; i < 60; ++i) {
        posts.push_back({i % 2 ? second->url() : first->url(), "wechatlogin", "code=brand-new-code&platform=2&"});
    }
    // Equal replies collapse into one entry, so a single entry means that every login got the same
    // answer.
    std::set<std::string> codes;
    for (const Reply& r : servertest::postAtOnce(posts, cert.cert)) {
        EXPECT_EQ(r.status, 200) << r.error;
        codes.insert(r.body);
    }
    ASSERT_EQ(codes.size(), 1u);
    // Sixty identical error texts would also leave one entry; parsing rules that out.
    EXPECT_TRUE(parseUserCode(*codes.begin())) << *codes.begin();
    // Counts the rows as well, since a duplicate account could exist without any reply naming it.
    EXPECT_EQ(openStore(db)->accounts().size(), 1u);
}

TEST_F(SharedPostgresTest, ADatabaseThatGoesAwayGivesDberrorUntilItIsBack) {
    std::string why;
    // Not checked for null, because setup has already skipped the test when there is no cluster.
    servertest::PostgresCluster* cluster = servertest::PostgresCluster::get(why);
    servertest::HttpsClient a(first->url(), cert.cert);
    const std::string code = a.post("wechatlogin", "code=steady&platform=2&").body;
    ASSERT_TRUE(parseUserCode(code)) << code;

    ASSERT_TRUE(cluster->stopServer());
    // The checks made while the database is down do not end the test on failure, so the restart
    // below is still reached.
    EXPECT_EQ(a.post("wechatlogin", "code=steady&platform=2&").body, "dberror");
    EXPECT_EQ(member(a.post("info", "code=" + code + "&").body, "error"), "dberror");
    EXPECT_EQ(member(a.post("status", "").body, "status"), "0");
    ASSERT_TRUE(cluster->startServer());
    // The server process was never restarted, so it must reconnect by itself and find the same
    // account.
    EXPECT_EQ(a.post("wechatlogin", "code=steady&platform=2&").body, code);
}

// ---- a server started by another program ends with it -------------------------

namespace {

// Tries a bare TCP connection to loopback, without TLS, on the port after the last colon of the
// URL. Success means only that something is listening there.
bool acceptsConnections(const std::string& url) {
    const int port = std::atoi(url.substr(url.rfind(':') + 1).c_str());
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Polls about every 50 ms and returns at the first failed connection, so the limit is spent in
// full only when the server stays up.
bool stopsAcceptingWithin(const std::string& url, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (!acceptsConnections(url)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

TEST(ProgramTest, EndsWhenItsStandardInputCloses) {
    testsupport::TempDir dir("pebblix-server-test");
    int lifeline[2];
    // Close-on-exec matters here: the child's copy of the write end must vanish when the program
    // starts, or the server would hold its own input open and never see it end. The duplicate made
    // on descriptor 0 does not inherit the flag and survives.
    ASSERT_EQ(::pipe2(lifeline, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(lifeline[0], 0);
        const int out = ::open(dir.path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::execl(PEBBLIX_SERVER_PROGRAM, PEBBLIX_SERVER_PROGRAM, "--listen", "127.0.0.1:0", "--db",
                ("sqlite:" + dir.path("db/pebblix.db")).c_str(), "--until-stdin-closes", nullptr);
        ::_exit(127);
    }
    ::close(lifeline[0]);
    std::string out;
    // Waits up to 300 x 20 ms, about 6 seconds, for the server to announce itself in the file that
    // receives its output.
    for (int i = 0; i < 300 && out.find("listening on") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        out = dir.read("out");
    }
    ASSERT_NE(out.find("listening on"), std::string::npos) << out;
    ::close(lifeline[1]);
    // The test has just closed the last write end, so the server now reads end of file. While it
    // runs, the polling wait leaves this -1 untouched, and -1 does not count as a normal exit, so
    // after about 5 seconds the branch below is taken.
    int status = -1;
    for (int i = 0; i < 250 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!WIFEXITED(status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the server went on after its standard input closed";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ProgramTest, TheServerARunnerStartsEndsWhenTheRunnerIsKilled) {
    testsupport::TempDir dir("pebblix-server-test");
    int report[2];
    // Close-on-exec keeps the write end out of the server that the runner launches. An inherited
    // copy would stay open as long as that server runs, and the read loop below would never reach
    // its end.
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    // The runner: starts its server, says where it is, and waits to be killed.
    const pid_t runner = ::fork();
    if (runner == 0) {
        ::close(report[0]);
        ReferenceServer server;
        std::string error;
        // Success and failure travel through the same pipe; the address check in the parent tells
        // them apart and prints the error text.
        const std::string url = server.start(ReferenceServer::defaultProgram(), dir.path("server"), &error)
                                    ? server.url()
                                    : "error " + error;
        (void)::write(report[1], url.data(), url.size());
        ::close(report[1]);
        // Keeps the server object alive and stops the forked child from running on into the
        // parent's part of the test. The kill ends it here, so no destructor can stop the server.
        for (;;) ::pause();
    }
    ::close(report[1]);
    std::string url;
    char buffer[512];
    // Reads until the write end is closed, as the address may arrive in pieces.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) url.append(buffer, static_cast<size_t>(n));
    ::close(report[0]);
    ASSERT_EQ(url.rfind("https://127.0.0.1:", 0), 0u) << url;
    // Shows that the server was listening before the kill, without which the final check would
    // prove nothing.
    EXPECT_TRUE(acceptsConnections(url));

    ::kill(runner, SIGKILL);
    ::waitpid(runner, nullptr, 0);
    // The server is the runner's child and not this test's, so it cannot be waited for; its end is
    // seen by connections failing.
    EXPECT_TRUE(stopsAcceptingWithin(url, std::chrono::seconds(10)));
}
