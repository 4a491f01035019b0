// Small HTTP/1.1 servers on 127.0.0.1 for the network tests, each on its own
// thread and port. They stop when destroyed; every wait inside is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

// What one connection sent. parseRequestHead fills everything but the body, which
// LoopbackServer::serve adds once it knows the length.
struct ServedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

struct Reply {
    int status = 200;
    std::string body;
    // Take the request but never answer (the connection stays open).
    bool silent = false;
};

// Fills in the method, path and headers from the head of a request (the
// bytes up to and including the blank line).
inline void parseRequestHead(const std::string& data, ServedRequest& request) {
    // The caller must already have the blank line in data. Body bytes may follow it; headerEnd
    // keeps them out of the header loop.
    std::size_t headerEnd = data.find("\r\n\r\n");
    std::size_t lineEnd = data.find("\r\n");
    std::string first = data.substr(0, lineEnd);
    // The path lies between the first and the last space: in "GET /a HTTP/1.1" these are at 3 and
    // 6, which gives the two characters from 4, "/a".
    std::size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
    request.method = first.substr(0, sp1);
    request.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
    // With no headers, lineEnd equals headerEnd and the loop never runs. Otherwise the last
    // header's line end is the start of the blank line, so pos passes headerEnd and the loop
    // stops.
    for (std::size_t pos = lineEnd + 2; pos < headerEnd;) {
        std::size_t end = data.find("\r\n", pos);
        std::string line = data.substr(pos, end - pos);
        std::size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        std::size_t valueStart = line.find_first_not_of(' ', colon + 1);
        // A header with nothing but spaces after the colon is stored as an empty string; a
        // repeated name keeps its last value.
        request.headers[name] = valueStart == std::string::npos ? "" : line.substr(valueStart);
        pos = end + 2;
    }
}

// Hands every connection made to the listening socket to `serve`, one after
// another, until `stop` is raised (looked at every 20 ms).
inline void acceptUntilStopped(int listenFd, const std::atomic<bool>& stop, const std::function<void(int)>& serve) {
    while (!stop) {
        pollfd p{listenFd, POLLIN, 0};
        // A timeout or a poll error leads back to the check of stop. Accepting only after poll
        // reports a connection keeps accept from holding up the shutdown.
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd >= 0) serve(fd);
    }
}

// Returns a socket the caller must close, or -1 with *port left as it was.
inline int listenOnLoopback(int backlog, int* port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so several servers can run at once; getsockname
    // then reads back the number chosen.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

// A port on 127.0.0.1 where nothing listens.
inline int closedPort() {
    // Borrows a free port from the system and gives it back at once. The result is 0 if no socket
    // could be opened.
    int port = 0;
    int fd = listenOnLoopback(1, &port);
    if (fd >= 0) ::close(fd);
    return port;
}

// The handler runs on the server's thread, one connection at a time, so whatever it shares with
// the test needs its own synchronisation. Check ok() before using the port or URL.
class LoopbackServer {
public:
    using Handler = std::function<Reply(const ServedRequest&)>;

    explicit LoopbackServer(Handler handler) : _handler(std::move(handler)) {
        // The socket listens before the thread starts, so port() and url() hold as soon as the
        // constructor returns, and early connections wait in the queue.
        _listenFd = listenOnLoopback(16, &_port);
        if (_listenFd >= 0) _thread = std::thread([this] { run(); });
    }
    ~LoopbackServer() {
        // The order matters: raise the flag, wait for the thread, and only then close the
        // descriptors it was using. After the join nothing else touches _silentFds, so it needs no
        // lock.
        _stop = true;
        if (_thread.joinable()) _thread.join();
        for (int fd : _silentFds) ::close(fd);
        if (_listenFd >= 0) ::close(_listenFd);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool ok() const { return _listenFd >= 0; }
    int port() const { return _port; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }
    std::vector<ServedRequest> requests() const {
        // Returns a copy, because the server thread may append to the list while the test reads
        // its result.
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests;
    }

private:
    void run() {
        acceptUntilStopped(_listenFd, _stop, [this](int fd) { serve(fd); });
    }

    // Reads until the predicate holds, the peer closes or 5 s pass.
    bool readUntil(int fd, std::string& data, const std::function<bool()>& done) {
        // The deadline covers the whole wait, not each read. Raising _stop also ends it, within
        // about one 20 ms poll, so a stalled client can't hold up the destructor.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (_stop || std::chrono::steady_clock::now() > deadline) return false;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buffer[4096];
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    // Owns fd from here on: each path either closes it or hands it to _silentFds.
    void serve(int fd) {
        std::string data;
        if (!readUntil(fd, data, [&] { return data.find("\r\n\r\n") != std::string::npos; })) {
            ::close(fd);
            return;
        }
        std::size_t headerEnd = data.find("\r\n\r\n");
        ServedRequest request;
        parseRequestHead(data, request);
        std::size_t length = 0;
        if (auto it = request.headers.find("content-length"); it != request.headers.end())
            length = std::stoul(it->second);
        std::size_t bodyStart = headerEnd + 4;
        // Returns at once if the body came along with the head or no length was given. If the peer
        // stops early, substr hands the handler just the bytes that arrived.
        readUntil(fd, data, [&] { return data.size() >= bodyStart + length; });
        request.body = data.substr(bodyStart, length);

        // Called without the lock, so a handler may itself call requests(); the current request is
        // not in that list yet.
        Reply reply = _handler(request);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // Recorded before the reply goes out, so a client that has its answer will find its
            // request in requests().
            _requests.push_back(request);
        }
        if (reply.silent) {
            // Kept open until the destructor runs, so the client sees neither data nor a close and
            // has to rely on its own timeout.
            _silentFds.push_back(fd);
            return;
        }
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\nContent-Length: " +
                          std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that
        // has gone away into an error return instead of a SIGPIPE that would end the test process.
        for (std::size_t sent = 0; sent < out.size();) {
            ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }

    Handler _handler;
    int _listenFd = -1;
    int _port = 0;
    std::thread _thread;
    std::atomic<bool> _stop{false};
    mutable std::mutex _mutex;
    std::vector<ServedRequest> _requests;
    std::vector<int> _silentFds;
};

// A listening socket that never accepts, with its queue of finished
// connections filled: the next connection attempt gets no answer at all.
class UnacceptingListener {
public:
    // Connects until one attempt stays pending. A backlog of 0 may still let some connections
    // through, so the queue is filled by trial, with 16 attempts at most.
    UnacceptingListener() {
        _listenFd = listenOnLoopback(0, &_port);
        if (_listenFd < 0) return;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(_port));
        for (int i = 0; i < 16 && !_full; ++i) {
            // Non-blocking, so connect returns at once and the poll below can tell a finished
            // attempt from one that is still unanswered after 300 ms.
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            _clients.push_back(fd);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) continue;
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 300) == 0) _full = true;  // this attempt is left unanswered
        }
    }
    ~UnacceptingListener() {
        // The clients stay open until now because they are what keeps the queue full.
        for (int fd : _clients) ::close(fd);
        if (_listenFd >= 0) ::close(_listenFd);
    }
    UnacceptingListener(const UnacceptingListener&) = delete;
    UnacceptingListener& operator=(const UnacceptingListener&) = delete;

    // True only if an attempt really went unanswered; a listening socket alone is not enough.
    bool ok() const { return _full; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

private:
    int _listenFd = -1;
    int _port = 0;
    bool _full = false;
    std::vector<int> _clients;
};

}  // namespace nettest
