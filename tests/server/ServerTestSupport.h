// What the server tests share: an HTTPS client of their own (libcurl), and a
// store with a server on it for each backend.
#pragma once

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Certificate.h"
#include "Form.h"
#include "GameServer.h"
#include "Store.h"
#include "server/ChildProcesses.h"
#include "support/TempDir.h"

namespace servertest {

// Status and error are set apart from each other: a transfer that breaks after the header has come
// in leaves both a status and an error.
struct Reply {
    long status = 0;  // 0: no HTTP answer at all
    std::string body;
    std::string contentType;
    std::string error;  // curl's words when the exchange failed
};

// The write callback libcurl calls for a piece of the body, possibly several times per answer, so
// it appends. Returning another number than size * count would make libcurl abort the transfer
// with a write error.
inline size_t appendTo(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// One keep-alive HTTPS connection to a server that trusts only `caFile`.
class HttpsClient {
public:
    HttpsClient(std::string base, std::string caFile) : _base(std::move(base)), _caFile(std::move(caFile)) {
        _curl = curl_easy_init();
    }
    ~HttpsClient() {
        curl_easy_cleanup(_curl);
    }
    // The client owns its curl handle; a copy would clean up the same handle twice.
    HttpsClient(const HttpsClient&) = delete;
    HttpsClient& operator=(const HttpsClient&) = delete;

    // A form post of `body` to "/pebblix/<endpoint>.do".
    Reply post(const std::string& endpoint, const std::string& body) {
        return request("POST", "/pebblix/" + endpoint + ".do", body, {});
    }
    Reply get(const std::string& path) { return request("GET", path, std::nullopt, {}); }
    // Later requests come from this loopback address (127.0.0.2 ...).
    void from(const std::string& address) { _from = "host!" + address; }

    Reply request(const std::string& method, const std::string& path, const std::optional<std::string>& body,
                  const std::vector<std::string>& headers) {
        Reply reply;
        CURL* c = _curl;
        curl_easy_reset(c);
        setup(c, _base + path, _caFile, reply);
        if (!_from.empty()) curl_easy_setopt(c, CURLOPT_INTERFACE, _from.c_str());
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (body) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        } else if (method == "HEAD") {
            curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        }
        curl_slist* list = nullptr;
        for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
        finish(c, curl_easy_perform(c), reply);
        curl_slist_free_all(list);
        return reply;
    }

    // The options common to single and parallel requests. libcurl copies the two strings but keeps
    // the address of reply.body, so the reply must not move before the transfer ends.
    static void setup(CURL* c, const std::string& url, const std::string& caFile, Reply& reply) {
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
        // Keeps libcurl from using signals for its timeouts, which does not go together with
        // several threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        // Sends "/../" and "/./" in a path as written instead of resolving them first.
        curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendTo);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
    }
    // Has to run before the handle is reset or cleaned up, since the content type points into
    // memory of the handle. Without an answer the code stays 0.
    static void finish(CURL* c, CURLcode rc, Reply& reply) {
        if (rc != CURLE_OK) reply.error = curl_easy_strerror(rc);
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
        char* type = nullptr;
        curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type);
        if (type) reply.contentType = type;
    }

private:
    std::string _base;
    std::string _caFile;
    std::string _from;
    CURL* _curl = nullptr;
};

// Sends all the posts at once, each on a connection of its own; the replies
// in the order of the posts.
struct Post {
    std::string base;
    std::string endpoint;
    std::string body;
};
inline std::vector<Reply> postAtOnce(const std::vector<Post>& posts, const std::string& caFile) {
    // Full size from the start: the handles hold pointers into these elements, and a growing
    // vector would move them.
    std::vector<Reply> replies(posts.size());
    std::vector<CURL*> handles;
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, 0L);
    for (size_t i = 0; i < posts.size(); ++i) {
        CURL* c = curl_easy_init();
        HttpsClient::setup(c, posts[i].base + "/pebblix/" + posts[i].endpoint + ".do", caFile, replies[i]);
        // Not copied either, but `posts` outlives the transfers. No size is given, so the body
        // ends at its first zero byte.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, posts[i].body.c_str());
        curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
        // Transfers finish in any order, so the handle carries its index, stored as a pointer
        // value, to find its reply again.
        curl_easy_setopt(c, CURLOPT_PRIVATE, reinterpret_cast<char*>(i));
        curl_multi_add_handle(multi, c);
        handles.push_back(c);
    }
    // Starts at 1 to enter the loop; the first perform call overwrites it, with 0 if there are no
    // posts.
    int running = 1;
    while (running > 0) {
        curl_multi_perform(multi, &running);
        // Sleeps until a socket is ready or 100 ms have gone by, instead of spinning.
        if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        char* index = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &index);
        HttpsClient::finish(msg->easy_handle, msg->data.result, replies[reinterpret_cast<size_t>(index)]);
    }
    // Handles leave the multi handle before they are cleaned up, and the multi handle goes last.
    for (CURL* c : handles) {
        curl_multi_remove_handle(multi, c);
        curl_easy_cleanup(c);
    }
    curl_multi_cleanup(multi);
    return replies;
}

// The text of a string member of a JSON reply; "<missing>" when there is none.
inline std::string member(const std::string& body, const char* name) {
    rapidjson::Document doc;
    doc.Parse(body.c_str(), body.size());
    if (!doc.IsObject() || !doc.HasMember(name) || !doc[name].IsString()) return "<missing>";
    return doc[name].GetString();
}

// ---- stores and servers of one test ------------------------------------------

enum class Backend { Sqlite, Postgres };

inline std::string backendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// A fresh database of the backend: its URL; skips the test when PostgreSQL
// cannot be run here.
#define SERVERTEST_FRESH_DATABASE(backend, dir, url)                                  \
    do {                                                                              \
        if ((backend) == servertest::Backend::Sqlite) {                               \
            url = "sqlite:" + (dir).path("db/pebblix.db");                           \
        } else {                                                                      \
            std::string why;                                                          \
            servertest::PostgresCluster* cluster = servertest::PostgresCluster::get(why); \
            if (!cluster) GTEST_SKIP() << why;                                        \
            url = cluster->freshDatabase();                                           \
        }                                                                             \
    } while (0)

// A store and a server on it in this process, a client that trusts the
// server's self-signed certificate.
class ServerFixture : public testing::TestWithParam<Backend> {
protected:
    // The skip inside the macro returns from SetUp itself, so without PostgreSQL neither store nor
    // server is made and the test body does not run.
    void SetUp() override {
        SERVERTEST_FRESH_DATABASE(GetParam(), _dir, _url);
        store = gameserver::openStore(_url);
        startServer(gameserver::Switches());
    }

    // Many requests come from this one address at once; the limits and the cap
    // per address have tests of their own.
    gameserver::ServerConfig configFor(const gameserver::Switches& switches) {
        cert = gameserver::ensureSelfSignedCertificate(_dir.path("data"), "127.0.0.1");
        gameserver::ServerConfig config;
        config.certFile = cert.cert;
        config.keyFile = cert.key;
        config.switches = switches;
        config.rateLimits = gameserver::RateLimits::none();
        config.http.maxPerAddress = 1024;
        return config;
    }
    void startServer(const gameserver::Switches& switches) { startServer(configFor(switches)); }
    void startServer(const gameserver::ServerConfig& config) {
        server.reset();
        server = std::make_unique<gameserver::GameServer>(*store, config);
        server->start();
        client = std::make_unique<HttpsClient>(server->baseUrl(), cert.cert);
    }

    // Logs in with a platform code: the user code the server answers.
    std::string login(const std::string& code) {
        // Encoding keeps a "&" or "=" in the code from being read as a form separator.
        return client->post("wechatlogin", "code=" + gameserver::percentEncode(code) + "&platform=2&").body;
    }

    const std::string& databaseUrl() const { return _url; }

    // Members are destroyed from the last to the first: client, server, store and then the
    // directory, so the server goes before the store it refers to.
    testsupport::TempDir _dir{"pebblix-server-test"};
    std::string _url;
    std::unique_ptr<gameserver::Store> store;
    gameserver::CertificateFiles cert;
    std::unique_ptr<gameserver::GameServer> server;
    std::unique_ptr<HttpsClient> client;
};

}  // namespace servertest
