// The game server: the six endpoints "/pebblix/<endpoint>.do" (form posts),
// the invite page "/pebblix/invite.do?c=CODE" and the avatar pictures
// "/pebblix/avatar/u<code>.png" and "/pebblix/avatar/f<friend>.png", over
// HTTPS, on a store.
#pragma once

#include <memory>
#include <string>

#include "HttpServer.h"
#include "LoginVerifier.h"
#include "RateLimiter.h"
#include "Store.h"

namespace gameserver {

class AuditLog;
class WebFiles;

// The feature switches the "status" endpoint answers; "0" switches full
// function on for "status" and a feature off for the others.
struct Switches {
    std::string status = "0";
    std::string ghbs = "1";
    std::string ihbs = "1";
    std::string gss = "1";
};

// Requests per client address: every request counts against `general`,
// logins and withdrawals also against `strict`.
struct RateLimits {
    RateLimit general{120, 20};
    RateLimit strict{10, 1.0 / 6};  // ten at once, then one every six seconds
    static RateLimits none() { return {{0, 0}, {0, 0}}; }
};

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: a free port
    std::string certFile;
    std::string keyFile;
    Switches switches;
    HttpLimits http;
    RateLimits rateLimits;
    std::string audit;   // "-": standard output, else a file; empty: none
    std::string webDir;  // served at "/" and below when not empty
};

// The largest request body taken; larger ones are refused unread.
constexpr size_t kMaxBodyBytes = 8 * 1024;

class GameServer : public RequestHandler {
public:
    // Binds the address; throws std::runtime_error when it cannot. The store
    // must outlive the server.
    GameServer(Store& store, const ServerConfig& config, std::unique_ptr<LoginVerifier> verifier = nullptr);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    int port() const { return _port; }
    // "https://HOST:PORT" as clients reach it.
    std::string baseUrl() const;

    // Answers requests on threads of its own from start() until stop().
    void start();
    void stop();
    size_t connections() const;

private:
    struct Routes;

    std::optional<Response> gate(const RequestHead& head) override;
    bool quick(const RequestHead& head) override;
    Response handle(const RequestHead& head, const std::string& body) override;
    void refused(const RequestHead& head, int status) override;

    Store& _store;
    ServerConfig _config;
    std::unique_ptr<LoginVerifier> _verifier;
    std::unique_ptr<AuditLog> _audit;
    std::unique_ptr<WebFiles> _web;
    RateLimiter _general;
    RateLimiter _strict;
    std::unique_ptr<Routes> _routes;
    std::unique_ptr<HttpServer> _http;
    int _port = 0;
};

}  // namespace gameserver
