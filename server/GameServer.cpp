/*
 * Answers the game's endpoints, the invite page, the avatar pictures and the optional web folder
 * on top of HttpServer. HttpServer is handed the GameServer itself, whose gate(), refused() and
 * handle() pass the call on to Routes. gate() judges a request by its head alone, and handle()
 * then picks the route and builds the Response. Routes has no data of its own: configuration,
 * store, rate limiters, audit log and web folder all belong to the GameServer it refers to.
 * Endpoints report a refusal as a word inside a normal reply, while the gate and the pages use
 * HTTP status codes.
 */
#include "GameServer.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <stdexcept>

#include "AuditLog.h"
#include "Avatar.h"
#include "Form.h"
#include "WebFiles.h"

namespace gameserver {

namespace {

using Fields = std::map<std::string, std::string>;
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

const char* kPrefix = "/pebblix/";
const char* kAvatarPrefix = "/pebblix/avatar/";
const char* kTextType = "text/plain; charset=utf-8";

// The longest payee fields taken, in characters.
constexpr size_t kPayeeAccountLength = 64;
constexpr size_t kPayeeNameLength = 64;

void logLine(const std::string& line) { std::fprintf(stderr, "pebblix-server: %s\n", line.c_str()); }

// A missing field and an empty one both come back as an empty string, so endpoints treat them
// alike.
std::string field(const Fields& fields, const char* name) {
    const auto found = fields.find(name);
    return found == fields.end() ? std::string() : found->second;
}

// The length is passed along, so a NUL byte inside the value does not cut it short.
void member(JsonWriter& w, const char* name, const std::string& value) {
    w.Key(name);
    w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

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
    // The accepted characters include no slash, quote, space or '@', so a Host value that passes
    // cannot add a path or a user part to the links built from it.
    if (host.empty() || host.size() > 255) return false;
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok) return false;
    }
    return true;
}

Response plain(int status, const std::string& text) {
    Response r;
    r.status = status;
    r.contentType = kTextType;
    r.body = text;
    return r;
}

Response methodNotAllowed(const char* allowed) {
    Response r = plain(405, "method not allowed\n");
    r.headers.emplace_back("Allow", allowed);
    return r;
}

std::string pathOf(const std::string& target) { return target.substr(0, target.find('?')); }

// HEAD is handled like GET all the way through; gate() and handle() then set headOnly on the
// response.
bool isGet(const RequestHead& head) { return head.method == "GET" || head.method == "HEAD"; }

// What an endpoint's answer says, for the audit trail: "ok" or the error word.
std::string outcomeOf(const std::string& reply, bool json) {
    // The login reply is plain text: a bare account number means success, and any other text is
    // itself the refusal word.
    if (!json) return parseUserCode(reply) ? "ok" : reply;
    // The JSON writer escapes quotes inside values, so a nickname cannot imitate this pattern. In
    // {"error":"did"} it is found at 1, the word starts 9 characters later at 10 and runs to the
    // next quote.
    const size_t at = reply.find("\"error\":\"");
    if (at == std::string::npos) return "ok";
    const size_t from = at + 9;
    return reply.substr(from, reply.find('"', from) - from);
}

}  // namespace

// Holds the routing and the endpoints. GameServer owns its one Routes through _routes, so the
// reference stays valid for as long as Routes is used.
struct GameServer::Routes {
    GameServer& server;

    struct Answer {
        std::string reply;
        std::optional<int64_t> code;  // the account concerned, for the audit trail
    };
    using Endpoint = Answer (Routes::*)(const Fields&, const RequestHead&);

    struct EndpointInfo {
        const char* name;
        Endpoint run;
        bool strict;  // under the strict rate limit
    };

    // Built on the first call and not changed afterwards, so the pointers endpointOf() returns
    // stay valid. A new endpoint needs an entry here; gate(), the audit trail and answer() then
    // pick it up from the table.
    static const std::map<std::string, EndpointInfo>& endpoints() {
        static const std::map<std::string, EndpointInfo> table = {
            {"status", {"status", &Routes::status, false}},
            {"wechatlogin", {"wechatlogin", &Routes::wechatLogin, true}},
            {"hbcashstatus", {"hbcashstatus", &Routes::cashStatus, false}},
            {"hbcash", {"hbcash", &Routes::cash, true}},
            {"info", {"info", &Routes::info, false}},
            {"inviteelist", {"inviteelist", &Routes::inviteeList, false}},
        };
        return table;
    }

    // The endpoint of "/pebblix/<endpoint>.do", or nothing.
    static const EndpointInfo* endpointOf(const std::string& path) {
        // The prefix is 9 characters and ".do" is 3, so "/pebblix/hbcash.do" with 18 leaves the 6
        // of "hbcash". The size test comes first, which keeps the subtractions from wrapping on
        // short paths and refuses an empty name.
        const size_t prefix = std::char_traits<char>::length(kPrefix);
        if (path.size() <= prefix + 3 || path.rfind(kPrefix, 0) != 0 || path.compare(path.size() - 3, 3, ".do") != 0)
            return nullptr;
        const auto found = endpoints().find(path.substr(prefix, path.size() - prefix - 3));
        return found == endpoints().end() ? nullptr : &found->second;
    }

    // The kind of a request for the audit trail.
    static const char* kindOf(const std::string& path) {
        if (const EndpointInfo* e = endpointOf(path)) return e->name;
        if (path == "/pebblix/invite.do") return "invite";
        if (path.rfind(kAvatarPrefix, 0) == 0) return "avatar";
        // For web files and unknown paths; the audit line then shows "-".
        return nullptr;
    }

    // "https://HOST:PORT" as this client reached us.
    std::string baseFor(const RequestHead& head) const {
        // Links use the name the client itself used, since the listening address may mean nothing
        // on the client's side. A Host value that is missing or has other characters falls back to
        // the server's own address.
        if (isPlainHost(head.host)) return "https://" + head.host;
        return server.baseUrl();
    }

    void audit(const RequestHead& head, const char* kind, std::optional<int64_t> code, const std::string& outcome) {
        if (server._audit) server._audit->record(head.address, kind, code, outcome);
    }

    // Everything is decided here, before a body is read: the answer for
    // anything that is not a request we take, and whether a body is read.
    std::optional<Response> gate(const RequestHead& head) {
        // The query is cut off, so it plays no part in choosing the route.
        const std::string path = pathOf(head.target);
        const EndpointInfo* endpoint = endpointOf(path);
        const auto now = std::chrono::steady_clock::now();
        std::optional<Response> refusal;
        // The strict limiter is asked only for a strict endpoint, and only after the general one
        // has let the request through.
        if (!server._general.allow(head.address, now) ||
            (endpoint && endpoint->strict && !server._strict.allow(head.address, now))) {
            refusal = plain(429, "too many requests, please try again later\n");
            const RateLimiter& limiter = endpoint && endpoint->strict ? server._strict : server._general;
            refusal->headers.emplace_back("Retry-After", std::to_string(limiter.retryAfter()));
        } else if (endpoint) {
            if (head.method != "POST") {
                refusal = methodNotAllowed("POST");
            } else if (head.chunked) {
                // A chunked body does not announce its size, so the limit below could not be
                // applied before reading it.
                refusal = plain(411, "a body needs a Content-Length\n");
            } else if (head.contentLength && *head.contentLength < 0) {
                refusal = plain(400, "bad Content-Length\n");
            } else if (head.contentLength && *head.contentLength > static_cast<long long>(kMaxBodyBytes)) {
                // A request without a Content-Length passes here, as there is no size to compare.
                refusal = plain(413, "request body too large\n");
            }
        } else if (path == "/pebblix/invite.do" || path.rfind(kAvatarPrefix, 0) == 0 ||
                   (server._web && path.rfind(kPrefix, 0) != 0)) {
            if (!isGet(head)) refusal = methodNotAllowed("GET, HEAD");
        } else {
            refusal = plain(404, "not found\n");
        }
        // Refusals are put on the audit trail here because handle() does not see them. A request
        // that is let through gets its line there, once its outcome is known.
        if (refusal) {
            if (head.method == "HEAD") refusal->headOnly = true;
            audit(head, kindOf(path), std::nullopt, std::to_string(refusal->status));
        }
        return refusal;
    }

    void refused(const RequestHead& head, int status) {
        // An empty target has no path to classify, so the line gets no kind.
        audit(head, head.target.empty() ? nullptr : kindOf(pathOf(head.target)), std::nullopt, std::to_string(status));
    }

    Response handle(const RequestHead& head, const std::string& body) {
        // The tests follow the same order as in gate(); a route added to one must be added to the
        // other. Endpoints write their audit line inside answer(), where the account and outcome
        // are known, and the rest record the HTTP status.
        const std::string path = pathOf(head.target);
        Response r;
        if (const EndpointInfo* endpoint = endpointOf(path)) {
            r = answer(*endpoint, body, head);
        } else if (path == "/pebblix/invite.do") {
            r = invitePage(head);
            audit(head, "invite", std::nullopt, std::to_string(r.status));
        } else if (path.rfind(kAvatarPrefix, 0) == 0) {
            r = avatar(path.substr(std::char_traits<char>::length(kAvatarPrefix)));
            audit(head, "avatar", std::nullopt, std::to_string(r.status));
        } else {
            r = webFile(path);
            audit(head, "web", std::nullopt, std::to_string(r.status));
        }
        if (head.method == "HEAD") r.headOnly = true;
        return r;
    }

    Response answer(const EndpointInfo& endpoint, const std::string& body, const RequestHead& head) {
        // wechatlogin alone answers in plain text. This choice sets the content type, the form of
        // the database error and how outcomeOf() reads the reply.
        const bool json = endpoint.run != &Routes::wechatLogin;
        const std::optional<Fields> fields = parseForm(body);
        if (!fields) {
            audit(head, endpoint.name, std::nullopt, "400");
            return plain(400, "malformed form body\n");
        }
        Answer a;
        try {
            a = (this->*endpoint.run)(*fields, head);
        } catch (const StoreError& e) {
            logLine(e.what());
            // A database failure reaches the client as an ordinary reply with the word "dberror",
            // not as an HTTP error. The details go only to the server's log.
            a.reply = json ? jsonError("dberror") : "dberror";
            // The exception left no Answer behind, so the code for the audit line is read from the
            // form again.
            a.code = parseUserCode(field(*fields, "code"));
        }
        // Has to come before the reply is moved into the response below.
        audit(head, endpoint.name, a.code, outcomeOf(a.reply, json));
        Response r;
        r.contentType = json ? "application/json" : kTextType;
        r.body = std::move(a.reply);
        return r;
    }

    // ---- the endpoints ---------------------------------------------------------

    Answer status(const Fields&, const RequestHead&) {
        // Works from the configuration alone, without the store; quick() singles this endpoint
        // out, so keep it free of slow calls.
        const Switches& s = server._config.switches;
        return {jsonObject([&](JsonWriter& w) {
                    member(w, "status", s.status);
                    member(w, "ghbs", s.ghbs);
                    member(w, "ihbs", s.ihbs);
                    member(w, "gss", s.gss);
                }),
                std::nullopt};
    }

    Answer wechatLogin(const Fields& fields, const RequestHead& head) {
        const std::string code = field(fields, "code");
        if (code.empty() || field(fields, "platform") != "2") return {"illegal", std::nullopt};
        // The word sent back when verify() yields no identity; it is passed along with the code.
        std::string refusal = "code2sessionfail";
        const std::optional<std::string> identity = server._verifier->verify(code, refusal);
        if (!identity) return {refusal, std::nullopt};
        const int64_t account =
            server._store.accountFor(*identity, head.address, static_cast<int64_t>(std::time(nullptr)));
        // The same number goes out as the plain reply and into the audit line; outcomeOf()
        // recognises it as a success.
        return {std::to_string(account), account};
    }

    // avatar() reads these names back, so the two must agree: 'u' with account 12 gives
    // ".../avatar/u12.png", and 'f' marks the id of an invited friend.
    static std::string avatarUrl(const std::string& base, char kind, int64_t id) {
        return base + kAvatarPrefix + kind + std::to_string(id) + ".png";
    }

    Answer info(const Fields& fields, const RequestHead& head) {
        const std::optional<int64_t> code = parseUserCode(field(fields, "code"));
        if (!code) return {jsonError("illegal"), std::nullopt};
        const std::optional<AccountInfo> account = server._store.account(*code);
        // The client gets the same word as for a malformed code, but the audit line keeps the
        // number, as it was readable.
        if (!account) return {jsonError("illegal"), code};
        return {jsonObject([&](JsonWriter& w) {
                    member(w, "nickname", account->nickname.empty() ? defaultNickname(*code) : account->nickname);
                    member(w, "avatarurl", avatarUrl(baseFor(head), 'u', *code));
                    member(w, "hongbao", formatCents(account->inviteCents));
                }),
                code};
    }

    Answer inviteeList(const Fields& fields, const RequestHead& head) {
        const std::optional<int64_t> code = parseUserCode(field(fields, "code"));
        if (!code) return {jsonError("illegal"), std::nullopt};
        // No list at all is refused as "illegal", while an empty list is a normal answer with two
        // empty arrays.
        const std::optional<std::vector<InvitedFriend>> friends = server._store.friends(*code);
        if (!friends) return {jsonError("illegal"), code};
        const std::string base = baseFor(head);
        return {jsonObject([&](JsonWriter& w) {
                    // Goes over the friends twice, so each one lands in exactly one array: active
                    // ones in "gotlist", the others in "waitlist". Within an array the store's
                    // order is kept, and only active friends carry an amount.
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
                }),
                code};
    }

    Answer cashStatus(const Fields& fields, const RequestHead&) {
        const std::optional<int64_t> code = parseUserCode(field(fields, "code"));
        if (!code) return {jsonError("illegal"), std::nullopt};
        if (const std::optional<Withdrawal> w = server._store.withdrawal(*code)) {
            return {jsonObject([&](JsonWriter& out) { member(out, "status", std::to_string(w->state)); }), code};
        }
        // Without a withdrawal, the account is looked up only to tell "no" (it exists) from
        // "illegal" (it does not).
        return {jsonError(server._store.account(*code) ? "no" : "illegal"), code};
    }

    // Checks run from cheap to final: the code, then the presence and basic form of the fields,
    // then the state of the account, then the strict field rules, and last the store's own
    // decision.
    Answer cash(const Fields& fields, const RequestHead& head) {
        const std::optional<int64_t> code = parseUserCode(field(fields, "code"));
        if (!code) return {jsonError("illegal"), std::nullopt};
        const Payee payee{field(fields, "zfb"), field(fields, "name"), field(fields, "phone")};
        for (const std::string* text : {&payee.account, &payee.name, &payee.phone}) {
            if (text->empty() || !isCleanText(*text)) return {jsonError("param"), code};
        }
        // An account that cannot withdraw anyway hears that first; the fields
        // are looked at closely only for a withdrawal that would be made.
        if (const std::optional<AccountInfo> account = server._store.account(*code)) {
            if (server._store.withdrawal(*code)) return {jsonError("did"), code};
            if (account->inviteCents < kWithdrawThresholdCents) return {jsonError("lack"), code};
        }
        if (!isPayeeText(payee.account, kPayeeAccountLength) || !isPayeeText(payee.name, kPayeeNameLength) ||
            !isPhoneNumber(payee.phone)) {
            return {jsonError("param"), code};
        }
        // "did" and "lack" can still come back here although both were checked above: another
        // request, or another server on the same database, may have acted in between. The outcome
        // of withdraw() is what counts, and the checks above only choose which error is heard
        // first. An account that does not exist also gets this far and ends as "illegal".
        switch (server._store.withdraw(*code, payee, head.address, static_cast<int64_t>(std::time(nullptr)))) {
            case WithdrawOutcome::Made:
                // Sends the number of the Reviewing state, in the same form cashStatus() uses for
                // a stored withdrawal.
                return {jsonObject([](JsonWriter& w) { member(w, "status", std::to_string(Reviewing)); }), code};
            case WithdrawOutcome::AlreadyMade: return {jsonError("did"), code};
            case WithdrawOutcome::NotEnough: return {jsonError("lack"), code};
            case WithdrawOutcome::NoAccount: break;
        }
        return {jsonError("illegal"), code};
    }

    // ---- pages, pictures and files ---------------------------------------------

    Response invitePage(const RequestHead& head) {
        const size_t question = head.target.find('?');
        // Without a '?' the query is empty, which parses to no fields; the page then answers 404,
        // not 400.
        const std::string query = question == std::string::npos ? std::string() : head.target.substr(question + 1);
        const std::optional<Fields> fields = parseForm(query);
        if (!fields) return plain(400, "malformed query\n");
        std::optional<AccountInfo> inviter;
        const std::optional<int64_t> code = parseUserCode(field(*fields, "c"));
        try {
            if (code) inviter = server._store.account(*code);
        } catch (const StoreError& e) {
            logLine(e.what());
            // The store error is caught here because pages do not pass through answer(); left
            // alone it would end as a 500 in GameServer::handle().
            return plain(503, "the invite cannot be looked up now, please try again later\n");
        }
        const char* top =
            "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
            "<title>Pebblix</title></head>\n<body>\n";
        Response r;
        r.contentType = "text/html; charset=utf-8";
        // Covers a code that is missing, malformed or unknown. Past this point an inviter was
        // found, so *code is set.
        if (!inviter) {
            r.status = 404;
            r.body = std::string(top) + "<h1>This invite link is not valid.</h1>\n</body>\n</html>\n";
            return r;
        }
        // Escaped before it goes into the page, because a nickname is stored text that may contain
        // markup characters.
        const std::string name = htmlEscape(inviter->nickname.empty() ? defaultNickname(*code) : inviter->nickname);
        r.body = std::string(top) + "<img src=\"" + htmlEscape(avatarUrl(baseFor(head), 'u', *code)) +
                 "\" width=\"96\" height=\"96\" alt=\"\">\n<h1>" + name +
                 " invites you to play Pebblix</h1>\n<p>Match fish, open red envelopes and play along with " + name +
                 ".</p>\n</body>\n</html>\n";
        return r;
    }

    static Response avatar(const std::string& file) {
        // u<code>.png or f<friend>.png
        std::optional<int64_t> id;
        // The shortest valid name has 6 characters, such as "u7.png". Taking size - 5 characters
        // after the first drops the letter and ".png": "u12.png" has 7, which leaves "12".
        if (file.size() > 5 && (file[0] == 'u' || file[0] == 'f') && file.compare(file.size() - 4, 4, ".png") == 0) {
            id = parseUserCode(std::string_view(file).substr(1, file.size() - 5));
        }
        if (!id) return plain(404, "not found\n");
        // Ids are positive, so their top bit is free to mark friends: u5 has the seed 5 and f5 has
        // 0x8000000000000005. An account and a friend with the same number thus never share a
        // seed. The picture depends on the seed alone, and no lookup is made, so any well-formed
        // number gets one.
        const uint64_t seed = static_cast<uint64_t>(*id) ^ (file[0] == 'f' ? 0x8000000000000000ull : 0);
        Response r;
        r.contentType = "image/png";
        r.headers.emplace_back("Cache-Control", "max-age=86400");
        r.body = avatarPng(seed);
        return r;
    }

    Response webFile(const std::string& path) {
        std::optional<WebFiles::File> file = server._web ? server._web->open(path) : std::nullopt;
        if (!file) return plain(404, "not found\n");
        Response r;
        r.contentType = file->contentType;
        // The response carries the open descriptor in place of a body, so the file is not read
        // into memory here.
        r.fileFd = file->fd;
        r.headers.emplace_back("X-Content-Type-Options", "nosniff");
        // "no-cache" lets a browser keep the file but makes it ask again before each use, so a
        // replaced build is noticed.
        r.headers.emplace_back("Cache-Control", "no-cache");
        return r;
    }
};

// The HttpServer is made last because it is handed *this, and its calls rely on the routes,
// limiters, audit log and web folder being in place. An exception from any step leaves no server
// behind.
GameServer::GameServer(Store& store, const ServerConfig& config, std::unique_ptr<LoginVerifier> verifier)
    : _store(store),
      _config(config),
      _verifier(std::move(verifier)),
      _general(config.rateLimits.general),
      _strict(config.rateLimits.strict) {
    // A caller that passes no verifier gets the desktop one.
    if (!_verifier) _verifier = std::make_unique<DesktopLoginVerifier>();
    // With an empty destination there is no log, and Routes::audit() does nothing.
    if (!config.audit.empty()) _audit = std::make_unique<AuditLog>(config.audit);
    if (!config.webDir.empty()) _web = std::make_unique<WebFiles>(config.webDir);
    _routes = std::make_unique<Routes>(Routes{*this});
    HttpLimits limits = config.http;
    // Overrides the configured body limit with the one gate() checks, so both layers agree on the
    // largest body.
    limits.bodyBytes = kMaxBodyBytes;
    _http = std::make_unique<HttpServer>(config.certFile, config.keyFile, config.host, config.port, limits, *this);
    // Read back from the HttpServer, since a configured port of 0 stands for one picked at run
    // time; baseUrl() needs the real number.
    _port = _http->port();
}

// Stops the HTTP side before any member is destroyed, as its calls use the routes and what they
// refer to.
GameServer::~GameServer() { stop(); }

std::optional<Response> GameServer::gate(const RequestHead& head) { return _routes->gate(head); }

bool GameServer::quick(const RequestHead& head) {
    const Routes::EndpointInfo* endpoint = Routes::endpointOf(pathOf(head.target));
    // True for "status" alone, the one endpoint that uses neither the store nor the login
    // verifier.
    return endpoint && endpoint->run == &Routes::status;
}

void GameServer::refused(const RequestHead& head, int status) { _routes->refused(head, status); }

Response GameServer::handle(const RequestHead& head, const std::string& body) {
    try {
        return _routes->handle(head, body);
    } catch (const std::exception& e) {
        // The last catch for whatever the routes let through. The text of the exception goes to
        // the log, and the client sees only a general message.
        logLine(std::string("internal error: ") + e.what());
        return plain(500, "internal error\n");
    }
}

std::string GameServer::baseUrl() const {
    const std::string& host = _config.host;
    // A wildcard address can be listened on but is no address to connect to, so the loopback
    // address is shown instead.
    const bool wildcard = host.empty() || host == "0.0.0.0" || host == "::";
    const std::string shown = wildcard ? "127.0.0.1" : host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return "https://" + shown + ":" + std::to_string(_port);
}

void GameServer::start() { _http->start(); }

void GameServer::stop() {
    if (_http) _http->stop();
}

size_t GameServer::connections() const { return _http->connections(); }

}  // namespace gameserver
