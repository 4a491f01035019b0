#include "HttpServer.h"

#include "WorkerPool.h"

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <algorithm>
#include <csignal>
#include <limits>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace gameserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

enum class Phase { Handshake, Idle, Busy };

// Loops cost a sleeping thread each; with as many as there are busy clients,
// most connections have a loop to themselves and their requests are answered
// on one thread from the first byte to the last. Eight a processor, 16 to 64.
size_t defaultLoops() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const size_t processors = ::sched_getaffinity(0, sizeof set, &set) == 0 ? size_t(CPU_COUNT(&set)) : 1;
    return std::clamp<size_t>(processors * 8, 16, 64);
}

// The most file descriptors the process may open, raised to the hard limit.
size_t openFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? 1u << 20 : static_cast<size_t>(limit.rlim_cur);
}

std::string addressText(const tcp::endpoint& endpoint) {
    asio::ip::address a = endpoint.address();
    if (a.is_v6() && a.to_v6().is_v4_mapped()) a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
    return a.to_string();
}

}  // namespace

class Session;

// Members in this order: the connections still pending in the loop and the
// worker pool are destroyed with them, and leave the registry above them.
struct HttpServer::Impl {
    Impl(const HttpLimits& l, RequestHandler& h)
        : limits(l),
          handler(h),
          ssl(asio::ssl::context::tls_server),
          loops(makeLoops(l.loopThreads)),
          acceptor(loops[0]->io),
          workers(l.workerThreads) {}

    // One loop per thread: a connection lives on one loop, so its handlers
    // never run at once and the loops share nothing.
    struct Loop {
        asio::io_context io{1};
        // The connections living here, twice over, plus one while the only
        // one of them waits for the database on the loop's own thread (no
        // connection joins the loop then).
        std::atomic<size_t> state{0};
    };
    static std::vector<std::unique_ptr<Loop>> makeLoops(size_t count) {
        std::vector<std::unique_ptr<Loop>> made;
        for (size_t i = 0; i < std::max<size_t>(1, count); ++i) made.push_back(std::make_unique<Loop>());
        return made;
    }
    // The loop with the fewest connections that is not waiting for the
    // database, counting the new connection in.
    Loop& loopForNewConnection();

    HttpLimits limits;
    RequestHandler& handler;
    // Every open connection, with the counts per client address.
    mutable std::mutex mutex;
    std::list<std::weak_ptr<Session>> sessions;
    std::unordered_map<std::string, size_t> perAddress;
    size_t peak = 0;  // the most connections since memory was last given back

    asio::ssl::context ssl;
    std::vector<std::unique_ptr<Loop>> loops;
    size_t nextLoop = 0;
    tcp::acceptor acceptor;
    WorkerPool workers;
    std::vector<std::thread> threads;
    std::atomic<bool> stopped{false};

    void accept();
    // Makes room for one more connection from `address`: false when it must be refused.
    bool admit(const std::string& address);
    std::list<std::weak_ptr<Session>>::iterator enrol(const std::shared_ptr<Session>& session,
                                                      const std::string& address);
    void leave(std::list<std::weak_ptr<Session>>::iterator at, const std::string& address);
};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(HttpServer::Impl* server, HttpServer::Impl::Loop& loop, tcp::socket socket, std::string address)
        : _server(server), _loop(loop), _stream(std::move(socket), _server->ssl), _address(std::move(address)) {}

    ~Session() {
        _loop.state.fetch_sub(2);
        if (_enrolled) _server->leave(_at, _address);
    }

    void start(std::list<std::weak_ptr<Session>>::iterator at) {
        _at = at;
        _enrolled = true;
        beast::get_lowest_layer(_stream).socket().set_option(tcp::no_delay(true));
        setPhase(Phase::Handshake);
        beast::get_lowest_layer(_stream).expires_after(_server->limits.handshake);
        _stream.async_handshake(asio::ssl::stream_base::server,
                                [self = shared_from_this()](beast::error_code ec) { self->onHandshake(ec); });
    }

    Phase phase() const { return _phase.load(); }
    Clock::time_point since() const { return Clock::time_point(Clock::duration(_since.load())); }

    // Closes the connection from another thread (the server is short of connections or stops).
    void evict() {
        asio::dispatch(_stream.get_executor(), [self = shared_from_this()] { self->closeNow(); });
    }

private:
    void setPhase(Phase p) {
        _phase = p;
        _since = Clock::now().time_since_epoch().count();
    }

    void onHandshake(beast::error_code ec) {
        if (ec) return closeNow();
        waitForRequest();
    }

    // Waits (no longer than the idle limit) for the first byte of the next request.
    void waitForRequest() {
        if (_buffer.size() > 0) return readHead();
        setPhase(Phase::Idle);
        beast::get_lowest_layer(_stream).expires_after(_server->limits.idle);
        _stream.async_read_some(_buffer.prepare(4096), [self = shared_from_this()](beast::error_code ec, size_t n) {
            if (ec) return self->closeNow();
            self->_buffer.commit(n);
            self->readHead();
        });
    }

    void readHead() {
        setPhase(Phase::Busy);
        beast::get_lowest_layer(_stream).expires_after(_server->limits.request);
        _head.emplace();
        _head->header_limit(static_cast<uint32_t>(_server->limits.headerBytes));
        // The handler decides on the body's size from the head.
        _head->body_limit(std::numeric_limits<std::uint64_t>::max());
        http::async_read_header(_stream, _buffer, *_head,
                                [self = shared_from_this()](beast::error_code ec, size_t) { self->onHead(ec); });
    }

    void onHead(beast::error_code ec) {
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
            ec == asio::ssl::error::stream_truncated || ec == asio::error::eof || ec == asio::error::connection_reset) {
            return closeNow();
        }
        if (ec) {
            _request = RequestHead{};
            _request.address = _address;
            if (ec == http::error::header_limit) return refuse(431, "request header fields too large\n");
            return refuse(400, "malformed request\n");
        }

        const auto& message = _head->get();
        _request = RequestHead{};
        _request.method = std::string(message.method_string());
        _request.target = std::string(message.target());
        _request.address = _address;
        size_t hosts = 0;
        size_t lengths = 0;
        for (const auto& field : message) {
            if (field.name() == http::field::host) {
                ++hosts;
                _request.host = std::string(field.value());
            } else if (field.name() == http::field::content_length) {
                ++lengths;
            } else if (field.name() == http::field::transfer_encoding) {
                _request.chunked = true;
            }
        }
        if (hosts != 1) _request.host.clear();
        _request.hasBody = lengths > 0 || _request.chunked;
        if (lengths > 1) {
            _request.contentLength = -1;
        } else if (const auto length = _head->content_length()) {
            _request.contentLength = static_cast<long long>(*length);
        }
        _keepAlive = message.keep_alive();

        if (std::optional<Response> answer = _server->handler.gate(_request)) {
            if (_request.hasBody) answer->close = true;
            return write(std::move(*answer), _request.hasBody);
        }
        if (!_request.contentLength || *_request.contentLength == 0) {
            _body.clear();
            return dispatch();
        }
        if (beast::iequals(message[http::field::expect], "100-continue")) {
            auto go = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
            beast::get_lowest_layer(_stream).expires_after(_server->limits.write);
            return http::async_write(_stream, *go, [self = shared_from_this(), go](beast::error_code e, size_t) {
                if (e) return self->closeNow();
                beast::get_lowest_layer(self->_stream).expires_after(self->_server->limits.request);
                self->readBody();
            });
        }
        readBody();
    }

    void readBody() {
        _bodyParser.emplace(std::move(*_head));
        _bodyParser->body_limit(_server->limits.bodyBytes);
        http::async_read(_stream, _buffer, *_bodyParser, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec == http::error::body_limit) return self->refuse(413, "request body too large\n");
            if (ec == beast::error::timeout || ec == http::error::partial_message || ec == asio::error::eof ||
                ec == asio::ssl::error::stream_truncated || ec == asio::error::connection_reset) {
                return self->closeNow();
            }
            if (ec) return self->refuse(400, "malformed request\n");
            self->_body = std::move(self->_bodyParser->get().body());
            self->_bodyParser.reset();
            self->dispatch();
        });
    }

    // A request that may wait for the database goes to the worker pool, unless
    // its connection is alone on its loop (and the loop does not accept new
    // connections): then the loop's own thread answers it at once, as no one
    // else can be kept waiting.
    void dispatch() {
        auto self = shared_from_this();
        if (_server->handler.quick(_request)) return write(_server->handler.handle(_request, _body), false);
        size_t alone = 2;
        if (&_loop != _server->loops[0].get() && _loop.state.compare_exchange_strong(alone, alone + 1)) {
            Response answer = _server->handler.handle(_request, _body);
            _loop.state.fetch_sub(1);
            return write(std::move(answer), false);
        }
        _server->workers.post([self] {
            Response answer = self->_server->handler.handle(self->_request, self->_body);
            asio::post(self->_stream.get_executor(),
                       [self, answer = std::move(answer)]() mutable { self->write(std::move(answer), false); });
        });
    }

    void refuse(int status, const char* text) {
        _server->handler.refused(_request, status);
        Response r;
        r.status = status;
        r.contentType = "text/plain; charset=utf-8";
        r.body = text;
        r.close = true;
        write(std::move(r), true);
    }

    // Writes an answer; `unread` says that the client may still be sending a
    // body we will not read.
    void write(Response answer, bool unread) {
        if (answer.status == 400) answer.close = true;
        const bool close = answer.close || !_keepAlive;
        beast::get_lowest_layer(_stream).expires_after(_server->limits.write);
        auto done = [self = shared_from_this(), close, unread](beast::error_code ec, size_t) {
            if (ec || close) return unread && !ec ? self->lingerAndClose() : self->closeNow();
            self->waitForRequest();
        };
        const auto status = static_cast<http::status>(answer.status);
        if (answer.fileFd >= 0) {
            auto res = std::make_shared<http::response<http::file_body>>(status, 11);
            beast::error_code ec;
            beast::file_posix file;
            file.native_handle(answer.fileFd);
            res->body().reset(std::move(file), ec);
            if (ec) return closeNow();
            fill(*res, answer, close);
            res->prepare_payload();
            if (answer.headOnly) {
                auto head = std::make_shared<http::response<http::empty_body>>(status, 11);
                for (const auto& f : *res) head->set(f.name_string(), f.value());
                head->content_length(res->body().size());
                return writeHead(head, std::move(done));
            }
            return http::async_write(_stream, *res, [res, done](beast::error_code e, size_t n) { done(e, n); });
        }
        auto res = std::make_shared<http::response<http::string_body>>(status, 11);
        fill(*res, answer, close);
        const size_t length = answer.body.size();
        if (!answer.headOnly) res->body() = std::move(answer.body);
        res->content_length(length);
        if (answer.headOnly) {
            auto head = std::make_shared<http::response<http::empty_body>>(status, 11);
            for (const auto& f : *res) head->set(f.name_string(), f.value());
            return writeHead(head, std::move(done));
        }
        http::async_write(_stream, *res, [res, done](beast::error_code e, size_t n) { done(e, n); });
    }

    template <class Done>
    void writeHead(const std::shared_ptr<http::response<http::empty_body>>& head, Done done) {
        auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*head);
        serializer->split(true);
        http::async_write_header(_stream, *serializer,
                                 [head, serializer, done](beast::error_code e, size_t n) { done(e, n); });
    }

    template <class Message>
    static void fill(Message& res, const Response& answer, bool close) {
        if (!answer.contentType.empty()) res.set(http::field::content_type, answer.contentType);
        for (const auto& [name, value] : answer.headers) res.set(name, value);
        res.keep_alive(!close);
    }

    // After a refusal the client may still be sending; reading (and dropping)
    // a little of it before closing lets the refusal arrive instead of a reset.
    void lingerAndClose() {
        auto& tcpStream = beast::get_lowest_layer(_stream);
        beast::error_code ignored;
        tcpStream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        tcpStream.expires_after(std::chrono::milliseconds(500));
        drop();
    }

    void drop() {
        auto& tcpStream = beast::get_lowest_layer(_stream);
        tcpStream.async_read_some(asio::buffer(_sink), [self = shared_from_this()](beast::error_code ec, size_t n) {
            self->_dropped += n;
            if (ec || self->_dropped > (1u << 20)) return self->closeNow();
            self->drop();
        });
    }

    void closeNow() {
        auto& tcpStream = beast::get_lowest_layer(_stream);
        beast::error_code ignored;
        tcpStream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        tcpStream.close();
    }

    HttpServer::Impl* _server;
    HttpServer::Impl::Loop& _loop;
    beast::ssl_stream<beast::tcp_stream> _stream;
    std::string _address;
    std::list<std::weak_ptr<Session>>::iterator _at;
    bool _enrolled = false;
    std::atomic<Phase> _phase{Phase::Handshake};
    std::atomic<Clock::rep> _since{0};
    beast::flat_buffer _buffer{64 * 1024};
    std::optional<http::request_parser<http::empty_body>> _head;
    std::optional<http::request_parser<http::string_body>> _bodyParser;
    RequestHead _request;
    std::string _body;
    bool _keepAlive = true;
    char _sink[16384];
    size_t _dropped = 0;
};

bool HttpServer::Impl::admit(const std::string& address) {
    std::shared_ptr<Session> victim;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = perAddress.find(address);
        if (found != perAddress.end() && found->second >= limits.maxPerAddress) return false;
        if (sessions.size() < limits.maxConnections) return true;
        // Short of connections: the longest idle keep-alive one goes first,
        // else the oldest still in its handshake.
        std::shared_ptr<Session> oldestHandshake;
        for (const auto& weak : sessions) {
            auto s = weak.lock();
            if (!s) continue;
            if (s->phase() == Phase::Idle && (!victim || s->since() < victim->since())) victim = s;
            if (s->phase() == Phase::Handshake && (!oldestHandshake || s->since() < oldestHandshake->since()))
                oldestHandshake = s;
        }
        if (!victim) victim = oldestHandshake;
        if (!victim) return false;
    }
    victim->evict();
    return true;
}

std::list<std::weak_ptr<Session>>::iterator HttpServer::Impl::enrol(const std::shared_ptr<Session>& session,
                                                                    const std::string& address) {
    std::lock_guard<std::mutex> lock(mutex);
    ++perAddress[address];
    return sessions.insert(sessions.end(), session);
}

void HttpServer::Impl::leave(std::list<std::weak_ptr<Session>>::iterator at, const std::string& address) {
    bool trim = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        sessions.erase(at);
        const auto found = perAddress.find(address);
        if (found != perAddress.end() && --found->second == 0) perAddress.erase(found);
        peak = std::max(peak, sessions.size() + 1);
        // Once most of many connections have gone, the memory they held goes
        // back to the system instead of staying with the allocator.
        if (peak >= 256 && sessions.size() <= peak / 8) {
            peak = sessions.size();
            trim = true;
        }
    }
    if (trim) ::malloc_trim(0);
}

HttpServer::Impl::Loop& HttpServer::Impl::loopForNewConnection() {
    for (;;) {
        const size_t start = nextLoop++;
        Loop* best = nullptr;
        size_t bestState = 0;
        for (size_t i = 0; i < loops.size(); ++i) {
            Loop& loop = *loops[(start + i) % loops.size()];
            const size_t state = loop.state.load();
            if ((state & 1) == 0 && (!best || state < bestState)) {
                best = &loop;
                bestState = state;
            }
        }
        // (The first loop, which accepts, never waits for the database, so there is always one.)
        if (best->state.compare_exchange_strong(bestState, bestState + 2)) return *best;
        // It changed meanwhile: look again.
    }
}

void HttpServer::Impl::accept() {
    acceptor.async_accept([self = this](beast::error_code ec, tcp::socket accepted) {
        if (self->stopped) return;
        if (!ec) {
            beast::error_code peerError;
            const tcp::endpoint peer = accepted.remote_endpoint(peerError);
            if (!peerError) {
                const std::string address = addressText(peer);
                if (self->admit(address)) {
                    Loop& home = self->loopForNewConnection();
                    // The connection moves to its loop.
                    tcp::socket socket(home.io);
                    beast::error_code moved;
                    const int fd = accepted.release(moved);
                    if (!moved) socket.assign(peer.protocol(), fd, moved);
                    if (moved) {
                        if (fd >= 0) ::close(fd);
                        home.state.fetch_sub(2);
                    } else {
                        auto session = std::make_shared<Session>(self, home, std::move(socket), address);
                        session->start(self->enrol(session, address));
                    }
                } else {
                    beast::error_code ignored;
                    accepted.close(ignored);
                }
            }
        } else if (ec == asio::error::no_descriptors) {
            // Out of descriptors for now: wait a little instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        self->accept();
    });
}

HttpServer::HttpServer(const std::string& certFile, const std::string& keyFile, const std::string& host, int port,
                       const HttpLimits& limits, RequestHandler& handler) {
    // A peer that goes away while we write must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    HttpLimits l = limits;
    if (l.loopThreads == 0) l.loopThreads = defaultLoops();
    const size_t files = openFileLimit();
    // Each loop holds three descriptors of its own (its poll set, its wake-up and its timers).
    const size_t spare = 64 + l.workerThreads * 2 + l.loopThreads * 3;
    l.maxConnections = std::max<size_t>(1, std::min(l.maxConnections, files > spare * 2 ? files - spare : files / 2));
    _impl = std::make_unique<Impl>(l, handler);

    SSL_CTX* ctx = _impl->ssl.native_handle();
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION);
    if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1) {
        throw std::runtime_error("cannot read the certificate " + certFile);
    }
    if (SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
        throw std::runtime_error("cannot use the key " + keyFile + " with the certificate " + certFile);
    }

    beast::error_code ec;
    const std::string bindHost = host.empty() ? "0.0.0.0" : host;
    const asio::ip::address address = asio::ip::make_address(bindHost, ec);
    if (!ec) {
        const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
        _impl->acceptor.open(endpoint.protocol(), ec);
        if (!ec) _impl->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) _impl->acceptor.bind(endpoint, ec);
        if (!ec) _impl->acceptor.listen(1024, ec);
    }
    if (ec) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
}

HttpServer::~HttpServer() { stop(); }

int HttpServer::port() const { return _impl->acceptor.local_endpoint().port(); }

size_t HttpServer::connections() const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    return _impl->sessions.size();
}

void HttpServer::start() {
    _impl->accept();
    for (const auto& loop : _impl->loops) {
        _impl->threads.emplace_back([loop = &loop->io] {
            // Runs until stop(), also while no connection is open.
            auto work = asio::make_work_guard(*loop);
            loop->run();
        });
    }
}

void HttpServer::stop() {
    if (!_impl || _impl->stopped.exchange(true)) return;
    asio::post(_impl->loops[0]->io, [impl = _impl.get()] {
        beast::error_code ignored;
        impl->acceptor.close(ignored);
    });
    std::vector<std::shared_ptr<Session>> open;
    {
        std::lock_guard<std::mutex> lock(_impl->mutex);
        for (const auto& weak : _impl->sessions) {
            if (auto s = weak.lock()) open.push_back(std::move(s));
        }
    }
    for (const auto& s : open) s->evict();
    open.clear();
    _impl->workers.stop();
    for (const auto& loop : _impl->loops) loop->io.stop();
    for (std::thread& t : _impl->threads) t.join();
    _impl->threads.clear();
}

}  // namespace gameserver
