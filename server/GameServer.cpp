/*
 * Answers the game's form posts, the invite page and the avatar pictures over TLS. The constructor
 * hooks Routes into the TlsServer and binds the port; run() then serves in the calling thread,
 * start() in one of its own, and stop() ends either. A request first meets gate(), which sees only
 * its head: it answers pages, pictures, refusals and empty posts itself and leaves posts with a
 * body to post(). Both ways lead to answer(), which parses the form, calls the endpoint's method
 * and turns a StoreError into a reply.
 */
#include "GameServer.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <stdexcept>

#include "Avatar.h"
#include "Form.h"
#include "TlsServer.h"

namespace gameserver {

namespace {

using Fields = std::map<std::string, std::string>;
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Added to kMaxBodyBytes for the limit that the constructor hands to TlsServer.
constexpr size_t kHeaderBudget = 16 * 1024;
constexpr size_t kThreads = 64;
const char* kPrefix = "/pebblix/";
const char* kAvatarPrefix = "/pebblix/avatar/";

// Goes to stderr, which keeps stdout for the lines serverMain() prints.
void logLine(const std::string& line) { std::fprintf(stderr, "pebblix-server: %s\n", line.c_str()); }

// A missing field and an empty one look the same to the endpoints, which refuse both alike.
std::string field(const Fields& fields, const char* name) {
    const auto found = fields.find(name);
    return found == fields.end() ? std::string() : found->second;
}

void member(JsonWriter& w, const char* name, const std::string& value) {
    w.Key(name);
    // The length is passed along, so a zero byte decoded from a form does not cut the value short.
    w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

// `members` writes only the key and value pairs; the braces around them are set here.
std::string jsonObject(const std::function<void(JsonWriter&)>& members) {
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    members(w);
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string jsonError(const char* word) {
    return jsonObject([word](JsonWriter& w) { member(w, "error", word); });
}

// A host name or address with an optional port, as a Host header may carry it.
bool isPlainHost(const std::string& host) {
    // The permitted characters leave out '/', '@', quotes and angle brackets, so the text can only
    // fill the host part of the URLs that baseFor() builds.
    if (host.empty() || host.size() > 255) return false;
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok) return false;
    }
    return true;
}

// Content-Length as a number; nothing when absent, -1 when malformed or repeated.
std::optional<long long> contentLength(const httplib::Request& req) {
    const size_t count = req.get_header_value_count("Content-Length");
    if (count == 0) return std::nullopt;
    if (count > 1) return -1;
    const std::string text = req.get_header_value("Content-Length");
    // Eighteen digits always fit a long long, so the loop needs no overflow test. Signs and spaces
    // fail as non-digits.
    if (text.empty() || text.size() > 18) return -1;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

void plain(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace

// The handlers behind the TlsServer's callbacks. It holds nothing but the server reference, so
// requests share no state here beyond the server's own members.
struct GameServer::Routes {
    GameServer& server;

    using Endpoint = std::string (Routes::*)(const Fields&, const std::string& base);

    // Built once, on the first call, and only read afterwards. The table is both the list of names
    // that endpointName() accepts and the dispatch for answer(), so a new endpoint needs one entry
    // here and its method.
    static const std::map<std::string, Endpoint>& endpoints() {
        static const std::map<std::string, Endpoint> table = {
            {"status", &Routes::status},           {"wechatlogin", &Routes::wechatLogin},
            {"hbcashstatus", &Routes::cashStatus}, {"hbcash", &Routes::cash},
            {"info", &Routes::info},               {"inviteelist", &Routes::inviteeList},
        };
        return table;
    }

    // "https://HOST:PORT" as this client reached us.
    std::string baseFor(const httplib::Request& req) const {
        const std::string host = req.get_header_value("Host");
        if (req.get_header_value_count("Host") == 1 && isPlainHost(host)) return "https://" + host;
        return server.baseUrl();
    }

    // Refuses a request, and ends its connection when it came with a body we
    // will not read.
    static void refuse(const httplib::Request& req, httplib::Response& res, int status, const std::string& text) {
        plain(res, status, text);
        // Body bytes left unread on a kept-alive connection would be taken for the start of the
        // next request. The header announces the close to the client, and closeAfterAnswer() asks
        // the server for it.
        if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) {
            res.set_header("Connection", "close");
            TlsServer::closeAfterAnswer();
        }
    }

    // Everything is decided here, before a body is read: the answer for
    // anything that is not a form post of a known endpoint, and the size of
    // the body that will be read.
    httplib::Server::HandlerResponse gate(const httplib::Request& req, httplib::Response& res) {
        // Works on the raw target: an escaped path such as "/pebblix/%73tatus.do" matches nothing,
        // and the query reaches parseForm() undecoded, under the same strict rules as a body.
        const std::string& target = req.target;
        const size_t question = target.find('?');
        const std::string path = target.substr(0, question);
        const std::string query = question == std::string::npos ? std::string() : target.substr(question + 1);
        const bool get = req.method == "GET" || req.method == "HEAD";

        // Tested ahead of endpointName(), because "invite" is not in the endpoint table and would
        // come out as 404.
        if (path == "/pebblix/invite.do") {
            if (!get) return methodNotAllowed(req, res, "GET, HEAD");
            invitePage(req, query, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (path.rfind(kAvatarPrefix, 0) == 0) {
            if (!get) return methodNotAllowed(req, res, "GET, HEAD");
            avatar(path.substr(std::char_traits<char>::length(kAvatarPrefix)), res);
            return httplib::Server::HandlerResponse::Handled;
        }
        const std::string name = endpointName(path);
        // An unknown path is 404 whatever the method; 405 is kept for paths that exist.
        if (name.empty()) {
            refuse(req, res, 404, "not found\n");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.method != "POST") return methodNotAllowed(req, res, "POST");
        // A chunked body does not state its size up front, so the limit below could not be applied
        // before reading it.
        if (req.has_header("Transfer-Encoding")) {
            refuse(req, res, 411, "a body needs a Content-Length\n");
            return httplib::Server::HandlerResponse::Handled;
        }
        const std::optional<long long> length = contentLength(req);
        if (length && *length < 0) {
            refuse(req, res, 400, "bad Content-Length\n");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The limit itself is allowed; one byte more is refused.
        if (length && *length > static_cast<long long>(kMaxBodyBytes)) {
            refuse(req, res, 413, "request body too large\n");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Nothing is left to read, so the endpoint runs now with an empty form. "status" needs no
        // fields; the other endpoints reply with their refusal word.
        if (!length || *length == 0) {
            answer(name, std::string(), req, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;  // the body is read, then post() answers
    }

    static httplib::Server::HandlerResponse methodNotAllowed(const httplib::Request& req, httplib::Response& res,
                                                            const char* allowed) {
        // HTTP wants a 405 to name the permitted methods, hence the Allow header on top of the
        // plain refusal.
        refuse(req, res, 405, "method not allowed\n");
        res.set_header("Allow", allowed);
        return httplib::Server::HandlerResponse::Handled;
    }

    // The endpoint of "/pebblix/<endpoint>.do", or empty.
    static std::string endpointName(const std::string& path) {
        const size_t prefix = std::char_traits<char>::length(kPrefix);
        // The size test comes first so that the subtraction below cannot wrap and the name has at
        // least one character. "/pebblix/status.do" has 18 characters; less 9 for the prefix and 3
        // for ".do", the 6 of "status" remain.
        if (path.size() <= prefix + 3 || path.rfind(kPrefix, 0) != 0 || path.compare(path.size() - 3, 3, ".do") != 0)
            return std::string();
        const std::string name = path.substr(prefix, path.size() - prefix - 3);
        return endpoints().count(name) ? name : std::string();
    }

    // Runs once the body has been read for a request that gate() let through. The name is worked
    // out again from the target, since gate() passes nothing on.
    void post(const httplib::Request& req, httplib::Response& res) {
        const std::string name = endpointName(req.target.substr(0, req.target.find('?')));
        if (name.empty()) {
            plain(res, 404, "not found\n");
            return;
        }
        answer(name, req.body, req, res);
    }

    // `name` must come from endpointName(), otherwise the at() below throws. A StoreError is still
    // answered with status 200 and the word "dberror", in the format of that endpoint; other
    // exceptions go on to the exception handler and become a 500.
    void answer(const std::string& name, const std::string& body, const httplib::Request& req,
                httplib::Response& res) {
        const std::optional<Fields> fields = parseForm(body);
        if (!fields) {
            plain(res, 400, "malformed form body\n");
            return;
        }
        const Endpoint endpoint = endpoints().at(name);
        try {
            // Calls the method from the table on this object. Each endpoint returns the complete
            // body, and only "wechatlogin" replies in plain text.
            const std::string reply = (this->*endpoint)(*fields, baseFor(req));
            res.status = 200;
            res.set_content(reply, name == "wechatlogin" ? "text/plain; charset=utf-8" : "application/json");
        } catch (const StoreError& e) {
            logLine(e.what());
            res.status = 200;
            if (name == "wechatlogin") {
                res.set_content("dberror", "text/plain; charset=utf-8");
            } else {
                res.set_content(jsonError("dberror"), "application/json");
            }
        }
    }

    // ---- the endpoints ---------------------------------------------------------

    std::string status(const Fields&, const std::string&) {
        // The switches go out as JSON strings exactly as configured, so the defaults give "0" and
        // "1" in quotes, not numbers.
        const Switches& s = server._config.switches;
        return jsonObject([&](JsonWriter& w) {
            member(w, "status", s.status);
            member(w, "ghbs", s.ghbs);
            member(w, "ihbs", s.ihbs);
            member(w, "gss", s.gss);
        });
    }

    std::string wechatLogin(const Fields& fields, const std::string&) {
        const std::string code = field(fields, "code");
        // Here "code" is the login code for the verifier; in the other endpoints the field of that
        // name is an account number.
        if (code.empty() || field(fields, "platform") != "2") return "illegal";
        // Holds the word to send if verify() fails without putting another in its place.
        std::string refusal = "code2sessionfail";
        const std::optional<std::string> identity = server._verifier->verify(code, refusal);
        if (!identity) return refusal;
        // The reply is the bare account number in decimal, which is the form parseUserCode() reads
        // back in later requests.
        return std::to_string(server._store.accountFor(*identity));
    }

    // Kind 'u' with 42 gives "/pebblix/avatar/u42.png" after the base. avatar() takes this name
    // apart again, so the two must change together.
    static std::string avatarUrl(const std::string& base, char kind, int64_t id) {
        return base + kAvatarPrefix + kind + std::to_string(id) + ".png";
    }

    std::string info(const Fields& fields, const std::string& base) {
        const std::optional<int64_t> code = parseUserCode(field(fields, "code"));
        if (!code) return jsonError("illegal");
        const std::optional<AccountInfo> account = server._store.account(*code);
        // A well-formed number without an account gets the same word as a malformed one.
        if (!account) return jsonError("illegal");
        return jsonObject([&](JsonWriter& w) {
            member(w, "nickname", account->nickname.empty() ? defaultNickname(*code) : account->nickname);
            member(w, "avatarurl", avatarUrl(base, 'u', *code));
            member(w, "hongbao", formatCents(account->inviteCents));
        });
    }

    std::string inviteeList(const Fields& fields, const std::string& base) {
        const std::optional<int64_t> code = parseUserCode(field(fields, "code"));
        if (!code) return jsonError("illegal");
        const std::optional<std::vector<InvitedFriend>> friends = server._store.friends(*code);
        if (!friends) return jsonError("illegal");
        return jsonObject([&](JsonWriter& w) {
            // Two passes over the same list: active friends go to "gotlist" with their amount, the
            // rest to "waitlist" without one. Both arrays are present even when empty, and each
            // keeps the store's order.
            for (const bool active : {true, false}) {
                w.Key(active ? "gotlist" : "waitlist");
                w.StartArray();
                for (const InvitedFriend& f : *friends) {
                    if (f.active != active) continue;
                    w.StartObject();
                    member(w, "nickname", f.nickname);
                    member(w, "avatarurl", avatarUrl(base, 'f', f.id));
                    if (active) member(w, "hongbao", formatCents(f.cents));
                    w.EndObject();
                }
                w.EndArray();
            }
        });
    }

    std::string cashStatus(const Fields& fields, const std::string&) {
        const std::optional<int64_t> code = parseUserCode(field(fields, "code"));
        if (!code) return jsonError("illegal");
        // With no withdrawal, a second lookup tells an account that has made none ("no") from a
        // number without an account ("illegal").
        if (const std::optional<Withdrawal> w = server._store.withdrawal(*code)) {
            return jsonObject([&](JsonWriter& out) { member(out, "status", std::to_string(w->state)); });
        }
        return jsonError(server._store.account(*code) ? "no" : "illegal");
    }

    std::string cash(const Fields& fields, const std::string&) {
        const std::optional<int64_t> code = parseUserCode(field(fields, "code"));
        if (!code) return jsonError("illegal");
        Payee payee{field(fields, "zfb"), field(fields, "name"), field(fields, "phone")};
        // All three payee fields are checked before the store is touched. Emptiness has its own
        // test because isCleanText() accepts empty text.
        for (const std::string* text : {&payee.account, &payee.name, &payee.phone}) {
            if (text->empty() || !isCleanText(*text)) return jsonError("param");
        }
        // The store alone decides, in one call, whether the money can be withdrawn; this only maps
        // the outcome to a word. Success replies with the number of the Reviewing state, in the
        // same form that cashStatus() uses for a withdrawal's state.
        switch (server._store.withdraw(*code, payee, static_cast<int64_t>(std::time(nullptr)))) {
            case WithdrawOutcome::Made:
                return jsonObject([](JsonWriter& w) { member(w, "status", std::to_string(Reviewing)); });
            case WithdrawOutcome::AlreadyMade: return jsonError("did");
            case WithdrawOutcome::NotEnough: return jsonError("lack");
            case WithdrawOutcome::NoAccount: break;
        }
        return jsonError("illegal");
    }

    // ---- pages and pictures ----------------------------------------------------

    void invitePage(const httplib::Request& req, const std::string& query, httplib::Response& res) {
        const std::optional<Fields> fields = parseForm(query);
        if (!fields) {
            plain(res, 400, "malformed query\n");
            return;
        }
        // Stays empty for a missing, malformed or unknown code alike, and all three end in the
        // same 404 page.
        std::optional<AccountInfo> inviter;
        const std::optional<int64_t> code = parseUserCode(field(*fields, "c"));
        try {
            if (code) inviter = server._store.account(*code);
        } catch (const StoreError& e) {
            // gate() calls this method directly, so the StoreError handling in answer() does not
            // cover it. The page is read by a person, hence a real 503 and a sentence instead of
            // "dberror".
            logLine(e.what());
            plain(res, 503, "the invite cannot be looked up now, please try again later\n");
            return;
        }
        const char* head =
            "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
            "<title>Pebblix</title></head>\n<body>\n";
        if (!inviter) {
            res.status = 404;
            res.set_content(std::string(head) + "<h1>This invite link is not valid.</h1>\n</body>\n</html>\n",
                            "text/html; charset=utf-8");
            return;
        }
        // The nickname is free text and is escaped once here, before it goes into the page twice.
        const std::string name =
            htmlEscape(inviter->nickname.empty() ? defaultNickname(*code) : inviter->nickname);
        res.status = 200;
        res.set_content(std::string(head) + "<img src=\"" + htmlEscape(avatarUrl(baseFor(req), 'u', *code)) +
                            "\" width=\"96\" height=\"96\" alt=\"\">\n<h1>" + name +
                            " invites you to play Pebblix</h1>\n<p>Match fish, open red envelopes and play along with " +
                            name + ".</p>\n</body>\n</html>\n",
                        "text/html; charset=utf-8");
    }

    static void avatar(const std::string& file, httplib::Response& res) {
        // u<code>.png or f<friend>.png
        std::optional<int64_t> id;
        // More than five characters means at least one between the letter and ".png". "u42.png"
        // has 7, so the 2 after the letter are parsed, giving 42.
        if (file.size() > 5 && (file[0] == 'u' || file[0] == 'f') && file.compare(file.size() - 4, 4, ".png") == 0) {
            id = parseUserCode(std::string_view(file).substr(1, file.size() - 5));
        }
        if (!id) {
            plain(res, 404, "not found\n");
            return;
        }
        // Numbers from parseUserCode() are positive, so their top bit is clear. Setting it for
        // friends gives account 42 and friend 42 different seeds.
        const uint64_t seed = static_cast<uint64_t>(*id) ^ (file[0] == 'f' ? 0x8000000000000000ull : 0);
        res.status = 200;
        // The picture is asked for by number alone, without a look into the store, so a client may
        // keep it for a day (86400 seconds).
        res.set_header("Cache-Control", "max-age=86400");
        res.set_content(avatarPng(seed), "image/png");
    }
};

GameServer::GameServer(Store& store, const ServerConfig& config, std::unique_ptr<LoginVerifier> verifier)
    : _store(store), _config(config), _verifier(std::move(verifier)) {
    // A null verifier selects the desktop one, so wechatLogin() can use the pointer without a
    // test.
    if (!_verifier) _verifier = std::make_unique<DesktopLoginVerifier>();
    _http = std::make_unique<TlsServer>(config.certFile, config.keyFile, kHeaderBudget + kMaxBodyBytes, kThreads);
    _routes = std::make_unique<Routes>(Routes{*this});
    // The callbacks below capture this raw pointer, so the Routes object must stay in place for as
    // long as the server handles requests.
    Routes* routes = _routes.get();

    // A second bound on the body, next to the Content-Length test in gate().
    _http->set_payload_max_length(kMaxBodyBytes);
    _http->set_keep_alive_max_count(100000);
    _http->set_keep_alive_timeout(5);
    _http->set_read_timeout(10, 0);
    _http->set_write_timeout(10, 0);
    // httplib calls this after reading the headers and before the body. Handled ends the request
    // there; Unhandled lets it go on to Post().
    _http->set_pre_routing_handler(
        [routes](const httplib::Request& req, httplib::Response& res) { return routes->gate(req, res); });
    // For a request that sends "Expect: 100-continue". When the answer is 100, gate() runs again
    // as the pre-routing handler, which does no harm because an Unhandled pass leaves the response
    // untouched.
    _http->set_expect_100_continue_handler([routes](const httplib::Request& req, httplib::Response& res) {
        // Answer now what the request will get anyway when it is refused, before its body comes.
        return routes->gate(req, res) == httplib::Server::HandlerResponse::Handled ? res.status : 100;
    });
    _http->Post(".*", [routes](const httplib::Request& req, httplib::Response& res) { routes->post(req, res); });
    // Catches what answer() lets through. The client gets a fixed text without the exception's
    // message.
    _http->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        plain(res, 500, "internal error\n");
    });
    // httplib calls this for error statuses, also for those set by the handlers, so a text that is
    // already there is kept.
    _http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) res.set_content(std::to_string(res.status) + "\n", "text/plain; charset=utf-8");
    });

    // Done last, with all handlers in place. Binding in the constructor makes a taken address fail
    // here, before serverMain() reports readiness, and _port holds the real port when port 0 was
    // asked for.
    _port = _http->bindTo(config.host, config.port);
    if (_port <= 0) {
        throw std::runtime_error("cannot listen on " + config.host + ":" + std::to_string(config.port));
    }
}

GameServer::~GameServer() { stop(); }

std::string GameServer::baseUrl() const {
    const std::string& host = _config.host;
    const bool wildcard = host.empty() || host == "0.0.0.0" || host == "::";
    const std::string shown = wildcard ? "127.0.0.1" : host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return "https://" + shown + ":" + std::to_string(_port);
}

// Blocks until stop() is called from another thread or the accept loop ends by itself.
void GameServer::run() { _http->listen_after_bind(); }

// The alternative to run() for callers that need to go on working; it returns once the server
// accepts connections, and stop() joins the thread.
void GameServer::start() {
    _thread = std::thread([this] { run(); });
    // stop() only reaches a server whose accept loop has begun.
    while (!_http->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// May be called again after the server has ended: serverMain()'s waiter calls it and the
// destructor does so once more. The join is skipped when run() was used directly. It must not be
// called from _thread, which would then wait for itself.
void GameServer::stop() {
    _http->stop();
    if (_thread.joinable()) _thread.join();
}

}  // namespace gameserver
