// The game server: the six endpoints "/pebblix/<endpoint>.do" (form posts),
// the invite page "/pebblix/invite.do?c=CODE" and the avatar pictures
// "/pebblix/avatar/u<code>.png" and "/pebblix/avatar/f<friend>.png", over
// HTTPS, on a store.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "LoginVerifier.h"
#include "Store.h"

namespace gameserver {

class TlsServer;

// The feature switches the "status" endpoint answers; "0" switches full
// function on for "status" and a feature off for the others.
struct Switches {
    std::string status = "0";
    std::string ghbs = "1";
    std::string ihbs = "1";
    std::string gss = "1";
};

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: a free port
    std::string certFile;
    std::string keyFile;
    Switches switches;
};

// The largest request body taken; larger ones are refused unread.
constexpr size_t kMaxBodyBytes = 8 * 1024;

class GameServer {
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

    // Answers requests until stop(); run() blocks, start() answers on a thread of its own.
    void run();
    void start();
    void stop();

private:
    struct Routes;

    Store& _store;
    ServerConfig _config;
    std::unique_ptr<LoginVerifier> _verifier;
    std::unique_ptr<TlsServer> _http;
    std::unique_ptr<Routes> _routes;
    int _port = 0;
    std::thread _thread;
};

}  // namespace gameserver
