// The game server under load on loopback: 16 clients, each on one keep-alive
// HTTPS connection, send "status" or "info" as fast as the answers come, for a
// few seconds per case; printed are requests per second and the 50th and 99th
// percentile of the time from sending a request to its whole answer. The
// server runs in this process on SQLite and on a PostgreSQL cluster of the
// benchmark's own (skipped when PostgreSQL is not installed).
//
//   build/bench/bench_server [--seconds S] [--clients N]
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Certificate.h"
#include "Form.h"
#include "GameServer.h"
#include "Store.h"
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

// Each client is a closed loop on its own thread: it sends the next request only after the last
// answer is complete, so the number of requests in flight never exceeds the number of clients.
Result load(const std::string& url, const std::string& body, const std::string& caFile, int clients, double seconds) {
    // One vector per thread needs no lock. The outer vector keeps its size while the threads run,
    // so their references stay valid.
    std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
    std::atomic<size_t> failures{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    const auto warmUp = std::chrono::milliseconds(300);
    Clock::time_point start, end;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&, t] {
            // A curl handle must not be used by two threads at once. Reusing this one for all of
            // the thread's requests lets curl keep its connection open.
            CURL* c = curl_easy_init();
            std::string reply;
            curl_easy_setopt(c, CURLOPT_URL, url.c_str());
            curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
            // Keeps libcurl from using signals for timeouts, which is unsafe with several threads.
            curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
            // Setting the fields turns the request into a POST. curl keeps only the pointer, so
            // body must outlive the transfers; it does, since load joins the threads before it
            // returns.
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, keep);
            curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
            while (!go) std::this_thread::yield();
            std::vector<double>& mine = latencies[static_cast<size_t>(t)];
            for (;;) {
                const auto sent = Clock::now();
                // The deadline is checked before sending, so a request begun just before end still
                // runs to completion and is counted.
                if (sent >= end) break;
                // Emptied for each request, otherwise an earlier answer would hide an empty one in
                // the check below.
                reply.clear();
                const CURLcode rc = curl_easy_perform(c);
                long status = 0;
                curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
                const auto answered = Clock::now();
                if (rc != CURLE_OK || status != 200 || reply.empty()) ++failures;
                // The time of sending decides what counts: warm-up requests are left out of the
                // latencies, though their failures are still added up.
                if (sent >= start) mine.push_back(std::chrono::duration<double, std::milli>(answered - sent).count());
            }
            curl_easy_cleanup(c);
        });
    }
    start = Clock::now() + warmUp;  // connections are made and warmed before counting starts
    end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // Set last: start and end are plain variables, and the threads read them only after seeing
    // this atomic flag, which makes both writes visible to them.
    go = true;
    for (std::thread& t : threads) t.join();

    std::vector<double> all;
    for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    Result r;
    r.failures = failures;
    // Without samples the rate and percentiles stay 0, and the indexing below is never reached.
    if (all.empty()) return r;
    r.perSecond = static_cast<double>(all.size()) / seconds;
    // Positions in the sorted list: with 1,000 samples, p50 is element 500 and p99 is element 990.
    r.p50Ms = all[all.size() / 2];
    r.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return r;
}

// The store is declared before the server and so is destroyed after it. The certificate is
// self-signed, so load hands the same file to curl as the authority to verify against.
void measure(const char* storeName, const std::string& dbUrl, const std::string& folder, int clients, double seconds) {
    std::unique_ptr<gameserver::Store> store = gameserver::openStore(dbUrl);
    const gameserver::CertificateFiles cert = gameserver::ensureSelfSignedCertificate(folder, "127.0.0.1");
    gameserver::ServerConfig config;
    config.certFile = cert.cert;
    config.keyFile = cert.key;
    gameserver::GameServer server(*store, config);
    server.start();

    // A player with a few invited friends, as "info" sums their money.
    const int64_t code = store->accountFor("desktop:bench-player");
    // Amounts run from 0 to 6,250 in steps of 1,250, with the flag true for every second friend.
    for (int i = 0; i < 6; ++i) store->addFriend(code, "friend " + std::to_string(i), 1250 * i, i % 2 == 0);

    for (const auto& [endpoint, body] : std::vector<std::pair<std::string, std::string>>{
             {"status", "version=1.0&"}, {"info", "code=" + std::to_string(code) + "&"}}) {
        const Result r = load(server.baseUrl() + "/pebblix/" + endpoint + ".do", body, cert.cert, clients, seconds);
        std::printf("%-10s %-8s %9.0f req/s   p50 %6.2f ms   p99 %6.2f ms   failures %zu\n", storeName,
                    endpoint.c_str(), r.perSecond, r.p50Ms, r.p99Ms, r.failures);
        // Shows each case as soon as it is done, even when the output goes to a pipe or a file.
        std::fflush(stdout);
    }
    server.stop();
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 5;
    int clients = 16;
    // Arguments are read in pairs, so a last flag without a value is ignored. A value that is not
    // a number becomes 0 and ends in the usage message.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--clients") == 0) clients = std::atoi(argv[i + 1]);
    }
    if (seconds <= 0 || clients <= 0) {
        std::fprintf(stderr, "usage: bench_server [--seconds S] [--clients N]\n");
        return 2;
    }
    // Done while there is still one thread, before the clients create their handles.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::printf("%d keep-alive clients, %.1f s per case\n", clients, seconds);
    testsupport::TempDir dir("pebblix-bench-server");
    measure("SQLite", "sqlite:" + dir.path("pebblix.db"), dir.path("cert"), clients, seconds);

    std::string why;
    // A null cluster means that PostgreSQL cannot be used here; the reason is then printed from
    // why, and the run still ends with 0.
    servertest::PostgresCluster* cluster = servertest::PostgresCluster::get(why);
    if (cluster) {
        measure("PostgreSQL", cluster->freshDatabase(), dir.path("cert"), clients, seconds);
    } else {
        std::printf("PostgreSQL skipped: %s\n", why.c_str());
    }
    return 0;
}
