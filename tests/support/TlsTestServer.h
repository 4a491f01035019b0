// A small HTTPS server on 127.0.0.1 that answers each request with the bytes a
// test chooses, so that a test can make it misbehave: answer nothing, cut a
// reply short, drip it or stream it without end, present a certificate nobody
// trusts. Each connection is served on a thread of its own, so a slow answer
// holds up no other. Certificates are made with the openssl command.
#pragma once

#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/network/CurlTransfer.h"
#include "engine/network/LoopbackServer.h"
#include "player/AssistantUtils.h"
#include "support/TempDir.h"

namespace servertest {

// A self-signed certificate for 127.0.0.1 with its key, in `dir`; false when
// the openssl command failed.
inline bool makeCertificate(const std::string& dir, const std::string& name) {
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                dir + "/" + name + ".key' -out '" + dir + "/" + name + ".pem' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// An HTTP/1.1 reply with its body and a Content-Length that may claim more
// bytes than are sent.
inline std::string httpReply(const std::string& body, int status = 200, std::size_t claimedLength = 0) {
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Length: " +
           std::to_string(claimedLength ? claimedLength : body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

class TlsTestServer {
public:
    // The whole reply to one request, as raw bytes after the TLS handshake.
    using Handler = std::function<std::string(const nettest::ServedRequest&)>;
    // Sends raw bytes to the client; false once the client has gone or the
    // server is stopping.
    using Writer = std::function<bool(const std::string& bytes)>;
    // Writes the reply to one request piece by piece, as it likes.
    using StreamHandler = std::function<void(const nettest::ServedRequest&, const Writer& write)>;

    TlsTestServer(const std::string& certFile, const std::string& keyFile, Handler handler)
        : TlsTestServer(certFile, keyFile, StreamHandler([handler = std::move(handler)](
                                                             const nettest::ServedRequest& request, const Writer& write) {
              const std::string out = handler(request);
              if (!out.empty()) write(out);
          })) {}

    TlsTestServer(const std::string& certFile, const std::string& keyFile, StreamHandler handler)
        : _handler(std::move(handler)) {
        // Writing to a client that has hung up fails instead of ending the test.
        std::signal(SIGPIPE, SIG_IGN);
        _context = SSL_CTX_new(TLS_server_method());
        if (_context == nullptr || SSL_CTX_use_certificate_chain_file(_context, certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(_context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            return;
        _listenFd = nettest::listenOnLoopback(16, &_port);
        if (_listenFd >= 0) _thread = std::thread([this] { run(); });
    }
    ~TlsTestServer() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
        for (std::thread& connection : _connections) connection.join();
        for (int fd : _heldFds) ::close(fd);
        if (_listenFd >= 0) ::close(_listenFd);
        if (_context != nullptr) SSL_CTX_free(_context);
    }
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    bool ok() const { return _listenFd >= 0; }
    // While set, connections are accepted but TLS never starts (the client
    // waits in its handshake).
    void holdConnections(bool hold) { _hold = hold; }
    // Closes the connections held so far (their clients see the connection fail).
    void dropHeldConnections() {
        std::lock_guard<std::mutex> lock(_mutex);
        for (int fd : _heldFds) ::close(fd);
        _heldFds.clear();
    }
    std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(_port); }
    std::vector<nettest::ServedRequest> requests() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests;
    }

private:
    void run() {
        nettest::acceptUntilStopped(_listenFd, _stop,
                                    [this](int fd) { _connections.emplace_back([this, fd] { serve(fd); }); });
    }

    // Reads until the predicate holds, the peer goes or 5 s pass.
    bool readUntil(SSL* ssl, int fd, std::string& data, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (_stop || std::chrono::steady_clock::now() > deadline) return false;
            if (SSL_pending(ssl) == 0) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
            }
            char buffer[4096];
            int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0) return false;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    void serve(int fd) {
        nettest::ServedRequest request;
        if (_hold) {
            std::lock_guard<std::mutex> lock(_mutex);
            _heldFds.push_back(fd);
            return;
        }
        // A client that stops reading cannot hold a writer for long.
        const timeval sendTimeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
        SSL* ssl = SSL_new(_context);
        SSL_set_fd(ssl, fd);
        std::string data;
        if (SSL_accept(ssl) == 1 &&
            readUntil(ssl, fd, data, [&] { return data.find("\r\n\r\n") != std::string::npos; })) {
            nettest::parseRequestHead(data, request);
            const std::size_t bodyStart = data.find("\r\n\r\n") + 4;
            std::size_t length = 0;
            if (auto it = request.headers.find("content-length"); it != request.headers.end())
                length = std::stoul(it->second);
            readUntil(ssl, fd, data, [&] { return data.size() >= bodyStart + length; });
            request.body = data.substr(bodyStart, length);
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _requests.push_back(request);
            }
            bool open = true;
            _handler(request, [&](const std::string& bytes) {
                open = open && !_stop && SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
                return open;
            });
            if (open) SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(fd);
    }

    StreamHandler _handler;
    SSL_CTX* _context = nullptr;
    int _listenFd = -1;
    int _port = 0;
    std::thread _thread;
    std::vector<std::thread> _connections;  // the accepting thread's alone
    std::atomic<bool> _stop{false};
    std::atomic<bool> _hold{false};
    mutable std::mutex _mutex;
    std::vector<nettest::ServedRequest> _requests;
    std::vector<int> _heldFds;
};

// The game server as the module sees it, for the life of the object: a
// TlsTestServer with a certificate of its own that the module trusts, at the
// module's server URL. The URL and the trusted certificates are put back when
// it goes.
class GameServerStandIn {
public:
    template <typename AnyHandler>
    explicit GameServerStandIn(AnyHandler handler)
        : _made(makeCertificate(_certificates.root(), "server")),
          _server(_certificates.path("server.pem"), _certificates.path("server.key"), std::move(handler)),
          _savedUrl(AssistantUtils::getServerUrl()),
          _savedTrust(engine::getExtraTrustedCertificates()) {
        AssistantUtils::setServerUrl(_server.baseUrl());
        engine::setExtraTrustedCertificates(_certificates.path("server.pem"));
    }
    ~GameServerStandIn() {
        AssistantUtils::setServerUrl(_savedUrl);
        engine::setExtraTrustedCertificates(_savedTrust);
    }
    GameServerStandIn(const GameServerStandIn&) = delete;
    GameServerStandIn& operator=(const GameServerStandIn&) = delete;

    bool ok() const { return _made && _server.ok(); }
    TlsTestServer& server() { return _server; }

private:
    testsupport::TempDir _certificates{"pebblix-certs"};
    bool _made;
    TlsTestServer _server;
    std::string _savedUrl;
    std::string _savedTrust;
};

}  // namespace servertest
