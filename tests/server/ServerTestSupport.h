// What the server tests share: an HTTPS client of their own (libcurl), child
// processes (the server program, the database tools), and a PostgreSQL
// cluster of the test program's own, started on first use in a temporary
// folder (as the database system user when running as root), reachable only
// through a socket in that folder, and stopped when the program ends.
#pragma once

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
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
#include "support/TempDir.h"

namespace servertest {

struct Reply {
    long status = 0;  // 0: no HTTP answer at all
    std::string body;
    std::string contentType;
    std::string error;  // curl's words when the exchange failed
};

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
    HttpsClient(const HttpsClient&) = delete;
    HttpsClient& operator=(const HttpsClient&) = delete;

    // A form post of `body` to "/pebblix/<endpoint>.do".
    Reply post(const std::string& endpoint, const std::string& body) {
        return request("POST", "/pebblix/" + endpoint + ".do", body, {});
    }
    Reply get(const std::string& path) { return request("GET", path, std::nullopt, {}); }

    Reply request(const std::string& method, const std::string& path, const std::optional<std::string>& body,
                  const std::vector<std::string>& headers) {
        Reply reply;
        CURL* c = _curl;
        curl_easy_reset(c);
        setup(c, _base + path, _caFile, reply);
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

    static void setup(CURL* c, const std::string& url, const std::string& caFile, Reply& reply) {
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendTo);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
    }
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
    std::vector<Reply> replies(posts.size());
    std::vector<CURL*> handles;
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, 0L);
    for (size_t i = 0; i < posts.size(); ++i) {
        CURL* c = curl_easy_init();
        HttpsClient::setup(c, posts[i].base + "/pebblix/" + posts[i].endpoint + ".do", caFile, replies[i]);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, posts[i].body.c_str());
        curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(c, CURLOPT_PRIVATE, reinterpret_cast<char*>(i));
        curl_multi_add_handle(multi, c);
        handles.push_back(c);
    }
    int running = 1;
    while (running > 0) {
        curl_multi_perform(multi, &running);
        if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        char* index = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &index);
        HttpsClient::finish(msg->easy_handle, msg->data.result, replies[reinterpret_cast<size_t>(index)]);
    }
    for (CURL* c : handles) {
        curl_multi_remove_handle(multi, c);
        curl_easy_cleanup(c);
    }
    curl_multi_cleanup(multi);
    return replies;
}

// ---- child processes ----------------------------------------------------------

struct RunResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Starts `argv` with stdout and stderr into files; as `user` when given and
// running as root. Returns the process id.
inline pid_t spawn(const std::vector<std::string>& argv, const std::string& outFile, const std::string& errFile,
                   const char* user = nullptr, const std::vector<std::string>& env = {}) {
    uid_t uid = 0;
    gid_t gid = 0;
    if (user && ::geteuid() == 0) {
        const passwd* pw = ::getpwnam(user);
        if (pw) {
            uid = pw->pw_uid;
            gid = pw->pw_gid;
        }
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::setpgid(0, 0);
        if (uid != 0) {
            if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(126);
        }
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

inline int waitExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline RunResult run(const std::vector<std::string>& argv, const char* user = nullptr,
                     const std::vector<std::string>& env = {}) {
    testsupport::TempDir logs("pebblix-run");
    if (user && ::geteuid() == 0) {
        if (const passwd* pw = ::getpwnam(user)) (void)::chown(logs.root().c_str(), pw->pw_uid, pw->pw_gid);
    }
    RunResult result;
    result.exitStatus = waitExit(spawn(argv, logs.path("out"), logs.path("err"), user, env));
    result.out = logs.read("out");
    result.err = logs.read("err");
    return result;
}

// The server program, started with `args`, until the object goes (SIGTERM).
class ServerProcess {
public:
    ServerProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
        : _logs("pebblix-server-run") {
        std::vector<std::string> argv = {PEBBLIX_SERVER_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        _pid = spawn(argv, _logs.path("out"), _logs.path("err"), nullptr, env);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            const std::string out = _logs.read("out");
            const size_t at = out.find("listening on ");
            const size_t end = at == std::string::npos ? at : out.find('\n', at);
            if (end != std::string::npos) {
                _url = out.substr(at + 13, end - at - 13);
                return;
            }
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~ServerProcess() { stop(); }

    // "https://127.0.0.1:PORT", empty when it did not start.
    const std::string& url() const { return _url; }
    std::string out() const { return _logs.read("out"); }
    std::string err() const { return _logs.read("err"); }
    int stop() {
        if (_pid <= 0) return -1;
        ::kill(_pid, SIGTERM);
        const int status = waitExit(_pid);
        _pid = -1;
        return status;
    }

private:
    testsupport::TempDir _logs;
    pid_t _pid = -1;
    std::string _url;
};

// ---- PostgreSQL -------------------------------------------------------------

inline std::string postgresTool(const std::string& name) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored)) {
        const std::filesystem::path tool = entry.path() / "bin" / name;
        if (std::filesystem::exists(tool)) return tool.string();
    }
    return std::string();
}

class PostgresCluster {
public:
    // The cluster of this test program, started on first use; nothing when
    // PostgreSQL is not installed or does not start (the reason in `why`).
    static PostgresCluster* get(std::string& why) {
        static std::once_flag once;
        static std::unique_ptr<PostgresCluster> cluster;
        static std::string failure;
        std::call_once(once, [] {
            auto c = std::unique_ptr<PostgresCluster>(new PostgresCluster());
            if (c->start(failure)) {
                cluster = std::move(c);
                std::atexit([] { cluster.reset(); });
            }
        });
        why = failure;
        return cluster.get();
    }

    ~PostgresCluster() {
        run({_pgCtl, "-D", _dir + "/data", "-m", "immediate", "-w", "stop"}, "postgres");
        std::error_code ignored;
        std::filesystem::remove_all(_dir, ignored);
    }

    // A fresh, empty database: its URL.
    std::string freshDatabase() {
        const std::string name = "pebblix_" + std::to_string(++_databases);
        const RunResult made = run({_createdb, "-h", _dir, "-p", "5432", "-U", "postgres", name}, "postgres");
        if (made.exitStatus != 0) throw std::runtime_error("createdb failed: " + made.err);
        return url(name);
    }
    std::string url(const std::string& database) const {
        return "postgresql://postgres@/" + database + "?host=" + _dir + "&port=5432";
    }
    // Stops and starts the server again (the databases stay).
    bool stopServer() { return run({_pgCtl, "-D", _dir + "/data", "-m", "fast", "-w", "stop"}, "postgres").exitStatus == 0; }
    bool startServer() { return run(startCommand(), "postgres").exitStatus == 0; }

private:
    PostgresCluster() = default;

    std::vector<std::string> startCommand() const {
        return {_pgCtl, "-D", _dir + "/data", "-l", _dir + "/log", "-w", "-t", "60", "-o",
                "-c listen_addresses='' -k " + _dir + " -p 5432 -c max_connections=200 -c fsync=off", "start"};
    }

    bool start(std::string& why) {
        const std::string initdb = postgresTool("initdb");
        _pgCtl = postgresTool("pg_ctl");
        _createdb = postgresTool("createdb");
        if (initdb.empty() || _pgCtl.empty() || _createdb.empty()) {
            why = "PostgreSQL's server programs are not installed (scripts/setup.sh installs them)";
            return false;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "pebblix-pg-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            why = "cannot make a folder for the cluster";
            return false;
        }
        _dir = pattern;
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwnam("postgres");
            if (!pw) {
                why = "running as root but there is no postgres user to run the cluster as";
                return false;
            }
            (void)::chown(_dir.c_str(), pw->pw_uid, pw->pw_gid);
        }
        const RunResult made =
            run({initdb, "-D", _dir + "/data", "-U", "postgres", "-A", "trust", "-E", "UTF8", "--no-locale", "--no-sync"}, "postgres");
        if (made.exitStatus != 0) {
            why = "initdb failed: " + made.err;
            return false;
        }
        const RunResult started = run(startCommand(), "postgres");
        if (started.exitStatus != 0) {
            why = "the cluster did not start: " + started.err + testsupport::readFile(_dir + "/log");
            return false;
        }
        return true;
    }

    std::string _dir;
    std::string _pgCtl;
    std::string _createdb;
    std::atomic<int> _databases{0};
};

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
    void SetUp() override {
        SERVERTEST_FRESH_DATABASE(GetParam(), _dir, _url);
        store = gameserver::openStore(_url);
        startServer(gameserver::Switches());
    }

    void startServer(const gameserver::Switches& switches) {
        server.reset();
        cert = gameserver::ensureSelfSignedCertificate(_dir.path("data"), "127.0.0.1");
        gameserver::ServerConfig config;
        config.certFile = cert.cert;
        config.keyFile = cert.key;
        config.switches = switches;
        server = std::make_unique<gameserver::GameServer>(*store, config);
        server->start();
        client = std::make_unique<HttpsClient>(server->baseUrl(), cert.cert);
    }

    // Logs in with a platform code: the user code the server answers.
    std::string login(const std::string& code) {
        return client->post("wechatlogin", "code=" + gameserver::percentEncode(code) + "&platform=2&").body;
    }

    const std::string& databaseUrl() const { return _url; }

    testsupport::TempDir _dir{"pebblix-server-test"};
    std::string _url;
    std::unique_ptr<gameserver::Store> store;
    gameserver::CertificateFiles cert;
    std::unique_ptr<gameserver::GameServer> server;
    std::unique_ptr<HttpsClient> client;
};

}  // namespace servertest
