// HTTPS connections on an event loop (Boost.Beast over Boost.Asio and OpenSSL).
//
// Every connection has a deadline for its TLS handshake, for each request
// (head and body, counted from the request's first byte) and for writing the
// answer; a keep-alive connection may wait for its next request only so long.
// Connections are capped in total and per client address; when they run
// short, the connection that has waited longest for its next request is closed
// first, then the oldest one still in its handshake. The request handler
// decides from the head alone whether a body is read at all, so an oversized
// or unwanted body is refused before it is read. Handlers that touch the
// database run on a bounded pool of threads of their own, so a slow query
// holds up no one else; only a connection alone on its loop (a loop that takes
// no new connection meanwhile, and not the one that accepts them) is answered
// on the loop's own thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gameserver {

struct HttpLimits {
    std::chrono::milliseconds handshake{10000};
    std::chrono::milliseconds request{10000};  // head and body, from the request's first byte
    std::chrono::milliseconds idle{5000};      // a keep-alive connection waiting for its next request
    std::chrono::milliseconds write{10000};
    size_t maxConnections = 10000;             // lowered to what the process may open
    size_t maxPerAddress = 256;
    size_t headerBytes = 16 * 1024;
    size_t bodyBytes = 8 * 1024;
    size_t loopThreads = 0;    // 0: eight a processor, 16 to 64
    size_t workerThreads = 32;
};

struct RequestHead {
    std::string method;
    std::string target;
    std::string host;           // empty when absent or repeated
    std::string address;        // the client's address
    bool hasBody = false;       // Content-Length or Transfer-Encoding was sent
    bool chunked = false;       // Transfer-Encoding was sent
    std::optional<long long> contentLength;  // -1 when malformed or repeated
};

struct Response {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    int fileFd = -1;          // when set, the body is this open file (the server closes it)
    bool headOnly = false;    // an answer to HEAD: the headers of the body, without it
    bool close = false;       // end the connection once this is written
};

class RequestHandler {
public:
    virtual ~RequestHandler() = default;
    // Called with the head: an answer now (the body, if any, is never read),
    // or nothing to read the body and call handle().
    virtual std::optional<Response> gate(const RequestHead& head) = 0;
    // True when handle() for this request is quick and never waits (it then
    // runs on the loop instead of the worker pool).
    virtual bool quick(const RequestHead& head) = 0;
    virtual Response handle(const RequestHead& head, const std::string& body) = 0;
    // Told of a request that the connection refused itself (a malformed or
    // oversized head or body: 400, 413, 431); `head` holds what could be read,
    // at least the client's address.
    virtual void refused(const RequestHead& head, int status) = 0;
};

class HttpServer {
public:
    // Loads the certificate chain and key (PEM) and binds HOST:PORT (PORT 0
    // takes a free one); throws std::runtime_error when either fails.
    HttpServer(const std::string& certFile, const std::string& keyFile, const std::string& host, int port,
               const HttpLimits& limits, RequestHandler& handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const;
    // Starts the loop and worker threads and returns.
    void start();
    // Closes every connection and joins the threads.
    void stop();

    // Connections open now (for tests and the operator).
    size_t connections() const;

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace gameserver
