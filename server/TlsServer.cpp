/*
 * Serves each connection over TLS and feeds the decrypted bytes to the HTTP library through
 * TlsStream. The loop in process_and_close_socket waits for input, gives the stream a fresh byte
 * budget, lets process_request parse and answer, and then decides whether to go round again. A
 * handler ends its connection through closeAfterAnswer, which sets a thread-local flag that the
 * loop clears before a request and reads after it. A connection ended that way is drained for a
 * moment before its socket is closed.
 */
#include "TlsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace gameserver {

namespace {

// Thread-local, so connections served at the same time on other threads are not affected. This
// works because the handler runs inside process_request, on the same thread that reads the flag
// afterwards.
thread_local bool t_closeAfterAnswer = false;

// True once poll reports anything, a hang-up or error included, so the read or write that follows
// must still check its own result. A timeout and a failed poll both give false.
bool waitFor(int sock, short events, int milliseconds) {
    pollfd p{sock, events, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, milliseconds);
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
}

void addressOf(int sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int rc = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                        : ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    // Here ip and port keep the caller's values; an address that is neither IPv4 nor IPv6 leaves
    // the port alone but empties ip.
    if (rc != 0) return;
    char text[INET6_ADDRSTRLEN] = {0};
    if (address.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        port = ntohs(a->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        port = ntohs(a->sin6_port);
    }
    ip = text;
}

// One TLS connection, read through a buffer, with a budget of bytes that the
// current request may still read.
class TlsStream : public httplib::Stream {
public:
    TlsStream(SSL* ssl, int sock, int readTimeoutMs, int writeTimeoutMs)
        : _ssl(ssl), _sock(sock), _readTimeoutMs(readTimeoutMs), _writeTimeoutMs(writeTimeoutMs) {}

    void setBudget(size_t bytes) { _budget = bytes; }
    // Decrypted bytes can wait in _buffer or inside OpenSSL while the socket itself is quiet, so
    // poll alone would miss a request that has already arrived.
    bool hasInput() const { return _pos < _len || SSL_pending(_ssl) > 0; }

    bool is_readable() const override { return hasInput() || waitFor(_sock, POLLIN, _readTimeoutMs); }
    bool is_writable() const override { return waitFor(_sock, POLLOUT, _writeTimeoutMs); }

    ssize_t read(char* ptr, size_t size) override {
        // A spent budget is a failed read (-1), not a regular end of input (0).
        if (_budget == 0) return -1;
        if (_pos == _len) {
            if (SSL_pending(_ssl) == 0 && !waitFor(_sock, POLLIN, _readTimeoutMs)) return -1;
            const int n = SSL_read(_ssl, _buffer, sizeof _buffer);
            // The peer's TLS close notice is the end of the stream and gives 0; a bare disconnect,
            // a timeout or a protocol error gives -1.
            if (n <= 0) return SSL_get_error(_ssl, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
            _pos = 0;
            _len = static_cast<size_t>(n);
        }
        // The budget is charged when bytes are copied out, not when they are decrypted, so the
        // start of a following request left in _buffer counts against that request's budget. With
        // 100 bytes buffered, a budget of 30 and a size of 64, this call returns 30 and the next
        // returns -1.
        const size_t n = std::min({size, _len - _pos, _budget});
        std::memcpy(ptr, _buffer + _pos, n);
        _pos += n;
        _budget -= n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        // SSL_write has no defined result for zero bytes and takes an int length, hence this early
        // return and the cap below.
        if (size == 0) return 0;
        if (!is_writable()) return -1;
        const int n = SSL_write(_ssl, ptr, static_cast<int>(std::min<size_t>(size, 1 << 30)));
        return n > 0 ? n : -1;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(_sock, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(_sock, false, ip, port); }
    socket_t socket() const override { return _sock; }

private:
    SSL* _ssl;
    int _sock;
    int _readTimeoutMs;
    int _writeTimeoutMs;
    // Zero until setBudget is called, so a new stream refuses to read before then.
    size_t _budget = 0;
    char _buffer[16384];
    size_t _pos = 0;
    size_t _len = 0;
};

// After a refusal the client may still be sending; reading (and dropping) a
// little of it before closing lets the refusal arrive instead of a reset.
void lingerAndDrop(int sock) {
    char sink[16384];
    size_t dropped = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    // Both limits matter: 1 MiB stops a fast sender and 500 ms a slow one from holding the thread.
    // The bytes come off the raw socket still encrypted, so the TLS session cannot be read any
    // more after this.
    while (dropped < (1u << 20) && std::chrono::steady_clock::now() < until) {
        if (!waitFor(sock, POLLIN, 100)) continue;
        const ssize_t n = ::recv(sock, sink, sizeof sink, 0);
        if (n <= 0) break;
        dropped += static_cast<size_t>(n);
    }
}

}  // namespace

TlsServer::TlsServer(const std::string& certFile, const std::string& keyFile, size_t requestBudget, size_t threads)
    : _requestBudget(requestBudget) {
    // A peer that goes away while we write must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    _ctx = SSL_CTX_new(TLS_server_method());
    if (!_ctx) throw std::runtime_error("cannot set up TLS");
    SSL_CTX_set_min_proto_version(_ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(_ctx, SSL_OP_NO_RENEGOTIATION);
    // The destructor does not run when a constructor throws, so each failure from here on has to
    // free _ctx itself.
    if (SSL_CTX_use_certificate_chain_file(_ctx, certFile.c_str()) != 1) {
        SSL_CTX_free(_ctx);
        throw std::runtime_error("cannot read the certificate " + certFile);
    }
    if (SSL_CTX_use_PrivateKey_file(_ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(_ctx) != 1) {
        SSL_CTX_free(_ctx);
        throw std::runtime_error("cannot use the key " + keyFile + " with the certificate " + certFile);
    }
    // The thread count is captured by value because the library calls this after the constructor
    // has returned.
    new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
}

TlsServer::~TlsServer() { SSL_CTX_free(_ctx); }

int TlsServer::bindTo(const std::string& host, int port) {
    int bound = port;
    if (port == 0) {
        bound = bind_to_any_port(host);
    } else if (!bind_to_port(host, port)) {
        bound = -1;
    }
    // Calling listen on a socket that already listens just sets the new queue length.
    if (bound > 0) ::listen(svr_sock_, 1024);
    return bound;
}

void TlsServer::closeAfterAnswer() { t_closeAfterAnswer = true; }

bool TlsServer::process_and_close_socket(socket_t sock) {
    // The socket timeouts also bound SSL_accept, which runs before there is a TlsStream with its
    // own poll timeouts.
    const timeval readTimeout{static_cast<time_t>(read_timeout_sec_), static_cast<suseconds_t>(read_timeout_usec_)};
    const timeval writeTimeout{static_cast<time_t>(write_timeout_sec_), static_cast<suseconds_t>(write_timeout_usec_)};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &readTimeout, sizeof readTimeout);
    ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &writeTimeout, sizeof writeTimeout);
    const int yes = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);

    bool linger = false;
    SSL* ssl = SSL_new(_ctx);
    if (ssl && SSL_set_fd(ssl, sock) == 1 && SSL_accept(ssl) == 1) {
        // The stream takes milliseconds: 5 s and 500000 µs become 5500.
        TlsStream stream(ssl, sock, static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
                         static_cast<int>(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
        const auto idleLimit = std::chrono::seconds(keep_alive_timeout_sec_);
        for (size_t left = keep_alive_max_count_; left > 0 && accepting(); --left) {
            // Wait for the next request in short steps, so that stopping is quick.
            const auto idleUntil = std::chrono::steady_clock::now() + idleLimit;
            bool ready = stream.hasInput();
            while (!ready && accepting() && std::chrono::steady_clock::now() < idleUntil) {
                ready = waitFor(sock, POLLIN, 100);
            }
            if (!ready) break;
            stream.setBudget(_requestBudget);
            t_closeAfterAnswer = false;
            bool closed = false;
            // With left at 1 the library is told that this is the last request of the connection,
            // so the answer can announce the close.
            const bool ok = process_request(stream, left == 1, closed, [](httplib::Request&) {});
            if (t_closeAfterAnswer) linger = true;
            if (!ok || closed || t_closeAfterAnswer) break;
        }
        SSL_shutdown(ssl);
    }
    // Only the sending side is shut first, so the client sees the end of the answer while the rest
    // of its upload is still taken in and dropped.
    if (linger) {
        ::shutdown(sock, SHUT_WR);
        lingerAndDrop(sock);
    }
    // SSL_free accepts null and leaves a descriptor given by SSL_set_fd open, so the close below
    // is still needed.
    SSL_free(ssl);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    t_closeAfterAnswer = false;
    return true;
}

}  // namespace gameserver
