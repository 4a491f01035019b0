// The game server under load on loopback. Each client holds one keep-alive
// HTTPS connection and sends "status" or "info" as fast as the answers come,
// for a few seconds per case, with 16 and with 64 clients; then 64 clients log
// in with codes never seen before (a write each). Printed are requests per
// second and the 50th and 99th percentile of the time from sending a request
// to its whole answer, and for SQLite the size of its write-ahead log after the
// logins.
//
// The server runs as its own process on SQLite and on a PostgreSQL cluster of
// the benchmark's own (skipped when PostgreSQL is not installed). With
// --before PROGRAM an earlier build of the server is measured the same way in
// the same run, case by case beside this build, so the two can be compared on
// one machine under one load.
//
// --also PROGRAM measures another build of this version of the server (a
// variant being tried) with the same flags as this one.
//
//   build/bench/bench_server [--seconds S] [--clients 16,64] [--before PROGRAM] [--also PROGRAM]
#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Certificate.h"
#include "server/ChildProcesses.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// curl may deliver one reply in several pieces, so each is appended. Returning anything but the
// full byte count would make curl abort the transfer.
size_t keep(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

struct Result {
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    size_t failures = 0;
};

// `bodyFor(client, n)` is the body of client's n-th request.
template <class Body>
Result load(const std::string& url, Body bodyFor, const std::string& caFile, int clients, double seconds,
            bool (*good)(const std::string&)) {
    std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
    std::atomic<size_t> failures{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    const auto warmUp = std::chrono::milliseconds(300);
    Clock::time_point start, end;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&, t] {
            CURL* c = curl_easy_init();
            std::string reply;
            std::string body;
            curl_easy_setopt(c, CURLOPT_URL, url.c_str());
            curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
            curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, keep);
            curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
            while (!go) std::this_thread::yield();
            std::vector<double>& mine = latencies[static_cast<size_t>(t)];
            for (size_t n = 0;; ++n) {
                const auto sent = Clock::now();
                if (sent >= end) break;
                body = bodyFor(t, n);
                curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
                reply.clear();
                const CURLcode rc = curl_easy_perform(c);
                long status = 0;
                curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
                const auto answered = Clock::now();
                if (rc != CURLE_OK || status != 200 || !good(reply)) ++failures;
                if (sent >= start) mine.push_back(std::chrono::duration<double, std::milli>(answered - sent).count());
            }
            curl_easy_cleanup(c);
        });
    }
    start = Clock::now() + warmUp;  // connections are made and warmed before counting starts
    end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    go = true;
    for (std::thread& t : threads) t.join();

    std::vector<double> all;
    for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    Result r;
    r.failures = failures;
    if (all.empty()) return r;
    r.perSecond = static_cast<double>(all.size()) / seconds;
    r.p50Ms = all[all.size() / 2];
    r.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return r;
}

bool anyReply(const std::string& reply) { return !reply.empty() && reply.find("error") == std::string::npos; }
bool userCode(const std::string& reply) {
    return !reply.empty() && reply[0] != '0' && reply.find_first_not_of("0123456789") == std::string::npos;
}

void print(const char* build, const char* store, const char* what, int clients, const Result& r) {
    std::printf("%-7s %-10s %-12s %3d clients %9.0f req/s   p50 %6.2f ms   p99 %6.2f ms   failures %zu\n", build,
                store, what, clients, r.perSecond, r.p50Ms, r.p99Ms, r.failures);
    std::fflush(stdout);
}

long long fileSize(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

struct Build {
    const char* name;
    std::string program;
    std::vector<std::string> extraArgs;  // what only this build understands
};

// A build's server running on one store, with its benchmark player.
struct Running {
    const Build* build;
    std::string db;
    std::string sqliteFile;
    std::unique_ptr<servertest::ServerProcess> server;
    std::string code;
};

bool startOn(Running& r, const gameserver::CertificateFiles& cert, const char* storeName) {
    std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--db", r.db, "--cert", cert.cert, "--key", cert.key};
    args.insert(args.end(), r.build->extraArgs.begin(), r.build->extraArgs.end());
    r.server = std::make_unique<servertest::ServerProcess>(r.build->program, args);
    if (r.server->url().empty()) {
        std::printf("%-7s %-10s did not start: %s\n", r.build->name, storeName, r.server->err().c_str());
        return false;
    }
    // A player with a few invited friends, as "info" sums their money.
    CURL* c = curl_easy_init();
    const std::string loginUrl = r.server->url() + "/pebblix/wechatlogin.do";
    curl_easy_setopt(c, CURLOPT_URL, loginUrl.c_str());
    curl_easy_setopt(c, CURLOPT_CAINFO, cert.cert.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, "code=bench-player&platform=2&");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.code);
    curl_easy_perform(c);
    curl_easy_cleanup(c);
    for (int i = 0; i < 6; ++i) {
        std::vector<std::string> add = {r.build->program, "admin", "--db", r.db, "add-friend", r.code,
                                        "friend-" + std::to_string(i), "--money", std::to_string(12.5 * i)};
        if (i % 2 == 0) add.push_back("--active");
        servertest::run(add);
    }
    return true;
}

// Every case on every build's server in turn, case by case, so that a
// change in the machine's load falls on all builds alike.
void measure(const std::vector<Build>& builds, const char* storeName, const std::vector<std::string>& dbs,
             const std::vector<std::string>& sqliteFiles, const gameserver::CertificateFiles& cert,
             const std::vector<int>& clientCounts, double seconds) {
    std::vector<Running> running(builds.size());
    for (size_t b = 0; b < builds.size(); ++b) {
        running[b] = Running{&builds[b], dbs[b], sqliteFiles[b], nullptr, std::string()};
        if (!startOn(running[b], cert, storeName)) return;
    }
    for (const int clients : clientCounts) {
        for (const std::string endpoint : {"status", "info"}) {
            for (Running& r : running) {
                const std::string body = endpoint == "status" ? "version=1.0&" : "code=" + r.code + "&";
                const Result result = load(
                    r.server->url() + "/pebblix/" + endpoint + ".do", [&](int, size_t) { return body; }, cert.cert,
                    clients, seconds, anyReply);
                print(r.build->name, storeName, endpoint.c_str(), clients, result);
            }
        }
    }
    const std::string run = std::to_string(Clock::now().time_since_epoch().count());
    for (Running& r : running) {
        const Result logins = load(
            r.server->url() + "/pebblix/wechatlogin.do",
            [&](int client, size_t n) {
                return "code=" + std::string(r.build->name) + "-" + run + "-" + std::to_string(client) + "-" +
                       std::to_string(n) + "&platform=2&";
            },
            cert.cert, 64, seconds, userCode);
        print(r.build->name, storeName, "first logins", 64, logins);
        if (!r.sqliteFile.empty()) {
            std::printf("%-7s %-10s write-ahead log after the logins: %.1f MB\n", r.build->name, storeName,
                        static_cast<double>(fileSize(r.sqliteFile + "-wal")) / 1e6);
        }
    }
}

std::vector<int> parseCounts(const char* text) {
    std::vector<int> counts;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        const int n = std::atoi(item.c_str());
        if (n > 0) counts.push_back(n);
    }
    return counts;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    std::vector<int> clientCounts = {16, 64};
    std::vector<Build> builds;
    std::vector<std::string> others;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--also") == 0) others.push_back(argv[i + 1]);
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--clients") == 0) clientCounts = parseCounts(argv[i + 1]);
        if (std::strcmp(argv[i], "--before") == 0) builds.push_back({"before", argv[i + 1], {}});
    }
    if (seconds <= 0 || clientCounts.empty()) {
        std::fprintf(stderr, "usage: bench_server [--seconds S] [--clients 16,64] [--before PROGRAM] [--also PROGRAM]\n");
        return 2;
    }
    // The limits per client address would refuse a load from one address;
    // the audit trail is written as in production.
    testsupport::TempDir dir("pebblix-bench-server");
    const std::vector<std::string> flags = {"--rate-limits", "off", "--audit", dir.path("audit.log")};
    builds.push_back({"after", PEBBLIX_SERVER_PROGRAM, flags});
    for (const std::string& other : others) builds.push_back({"also", other, flags});

    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::printf("keep-alive clients, %.1f s per case\n", seconds);
    const gameserver::CertificateFiles cert = gameserver::ensureSelfSignedCertificate(dir.path("cert"), "127.0.0.1");
    std::string why;
    servertest::PostgresCluster* cluster = servertest::PostgresCluster::get(why);
    std::vector<std::string> sqliteDbs, sqliteFiles, postgresDbs;
    for (const Build& build : builds) {
        sqliteFiles.push_back(dir.path(std::string(build.name) + "/pebblix.db"));
        sqliteDbs.push_back("sqlite:" + sqliteFiles.back());
        if (cluster) postgresDbs.push_back(cluster->freshDatabase());
    }
    measure(builds, "SQLite", sqliteDbs, sqliteFiles, cert, clientCounts, seconds);
    if (cluster) measure(builds, "PostgreSQL", postgresDbs, std::vector<std::string>(builds.size()), cert, clientCounts, seconds);
    if (!cluster) std::printf("PostgreSQL skipped: %s\n", why.c_str());
    return 0;
}
