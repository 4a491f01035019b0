// HTTPS on top of the HTTP library's request handling, with the connection
// handling in our own hands: every request may read at most a fixed number of
// bytes (headers and body together), and a request refused before its body was
// read ends its connection, so an oversized body is never read whole.
#pragma once

#include <httplib.h>
#include <openssl/ssl.h>

#include <string>

namespace gameserver {

class TlsServer : public httplib::Server {
public:
    // Loads the certificate chain and key (PEM); throws std::runtime_error
    // when they cannot be used. `requestBudget` is the most a request may
    // send, headers and body together.
    TlsServer(const std::string& certFile, const std::string& keyFile, size_t requestBudget, size_t threads);
    ~TlsServer() override;

    // Binds HOST:PORT (PORT 0 takes a free one) with a long accept queue;
    // returns the port, or -1.
    int bindTo(const std::string& host, int port);

    // Called from a handler: the connection of the request being handled
    // closes once its answer is written.
    static void closeAfterAnswer();

private:
    // False once stop() has closed the listening socket.
    bool accepting() const { return svr_sock_ != INVALID_SOCKET; }
    bool process_and_close_socket(socket_t sock) override;

    SSL_CTX* _ctx = nullptr;
    size_t _requestBudget;
};

}  // namespace gameserver
