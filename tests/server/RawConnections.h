// Connections to the server below HTTP, for the tests of what clients that
// misbehave can do: plain TCP from a chosen loopback address, and TLS on it
// with the bytes written and read as they are.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace servertest {

// Lets this process open as many sockets as its hard limit allows.
inline void raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// A TCP connection to 127.0.0.1:port from `from` (any 127.x.y.z); -1 when it fails.
inline int connectFrom(int port, const std::string& from = "127.0.0.1") {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return fd;
}

// True when the peer has closed `fd` (or reset it) within `ms`.
inline bool closedByPeer(int fd, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char sink[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
        if (n <= 0) return true;
    }
}

// One TLS connection (the server's certificate is not checked: these tests
// are about the connection, not about trust).
class RawTls {
public:
    RawTls(SSL_CTX* ctx, int port, const std::string& from = "127.0.0.1") {
        _fd = connectFrom(port, from);
        if (_fd < 0) return;
        _ssl = SSL_new(ctx);
        SSL_set_fd(_ssl, _fd);
        // A server that never finishes the handshake fails the connection instead of stopping the test.
        const timeval limit{10, 0};
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        const bool connected = SSL_connect(_ssl) == 1;
        const timeval none{0, 0};
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
        if (!connected) close();
    }
    ~RawTls() { close(); }
    RawTls(const RawTls&) = delete;
    RawTls& operator=(const RawTls&) = delete;

    bool ok() const { return _ssl != nullptr; }
    int fd() const { return _fd; }
    bool send(const std::string& bytes) {
        return ok() && SSL_write(_ssl, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
    }
    // Everything the server sends until it closes the connection or `ms` pass.
    std::string readUntilClosed(int ms, bool* closed = nullptr) {
        std::string got;
        if (closed) *closed = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        char buffer[16384];
        while (ok()) {
            if (SSL_pending(_ssl) == 0) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
                if (left.count() <= 0) break;
                pollfd p{_fd, POLLIN, 0};
                if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            }
            const int n = SSL_read(_ssl, buffer, sizeof buffer);
            if (n <= 0) {
                if (closed) *closed = true;
                break;
            }
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }
    void close() {
        if (_ssl) SSL_free(_ssl);
        _ssl = nullptr;
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
    }

private:
    int _fd = -1;
    SSL* _ssl = nullptr;
};

// A client context that takes any certificate.
inline SSL_CTX* anyCertificateContext() {
    static SSL_CTX* ctx = [] {
        SSL_CTX* c = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(c, SSL_VERIFY_NONE, nullptr);
        return c;
    }();
    return ctx;
}

// Occurrences of `needle` in `text`.
inline size_t countOf(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

}  // namespace servertest
