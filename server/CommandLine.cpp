/*
 * Turns the arguments into ServerOptions, fills in the database and certificate that were not
 * given, and runs the server until a signal ends it. serverMain() drives it all: it hands "admin"
 * over to adminMain(), parses, blocks the signals, opens the store, then builds and starts the
 * GameServer and sleeps in sigwait(). The parsing functions print nothing; they return false, and
 * the message they leave is printed with the usage text. The order in serverMain() matters, since
 * threads started later inherit the signal mask set before them.
 */
#include "CommandLine.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "Certificate.h"

namespace gameserver {

const char* const kServerUsage =
    "usage: pebblix-server [--listen HOST:PORT] [--db sqlite:PATH | --db postgresql://...]\n"
    "                      [--cert PEM --key PEM] [--switches status=0,ghbs=1,ihbs=1,gss=1]\n"
    "                      [--audit FILE|-] [--web DIR] [--rate-limits on|off] [--until-stdin-closes]\n"
    "       pebblix-server admin [--db ...] COMMAND ...   (pebblix-server admin --help)\n"
    "\n"
    "The reference game server: the six game endpoints, the invite page and the avatar\n"
    "pictures over HTTPS.\n"
    "\n"
    "  --listen HOST:PORT  address to answer on [127.0.0.1:8443]; port 0 takes a free one\n"
    "  --db sqlite:PATH    the SQLite file (made when missing) [DATA/pebblix.db]\n"
    "  --db postgresql://USER@HOST/DB?...   a PostgreSQL database shared by any number of servers\n"
    "  --cert PEM --key PEM   certificate chain and key; without them a self-signed certificate\n"
    "                      is made in the data folder (the SQLite file's folder, else\n"
    "                      $XDG_DATA_HOME/pebblix-server or ~/.local/share/pebblix-server)\n"
    "  --switches LIST     what \"status\" answers; 0 switches full function on (status) or a\n"
    "                      feature off (ghbs game red envelopes, ihbs invite red envelopes,\n"
    "                      gss game spin) [status=0,ghbs=1,ihbs=1,gss=1]\n"
    "  --audit FILE|-      the audit trail, one line per request (time, client address,\n"
    "                      endpoint, account code, outcome), appended to FILE or written\n"
    "                      to standard output (-) [-]\n"
    "  --web DIR           also serve the files of DIR at / and below (a browser build)\n"
    "  --rate-limits on|off  requests per client address are limited [on]; off only for\n"
    "                      load tests on a private network\n"
    "  --until-stdin-closes  end when standard input closes (for a program that starts\n"
    "                      the server and holds the other end of a pipe)\n"
    "\n"
    "Once ready it prints \"pebblix-server: listening on https://HOST:PORT\".\n";

namespace {

bool parseListen(const std::string& text, std::string& host, int& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 == text.size()) return false;
    host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) host = "0.0.0.0";
    const std::string portText = text.substr(colon + 1);
    // Five digits at most keep the sum below 100000, so the int cannot overflow before the range
    // check at the end.
    if (portText.size() > 5) return false;
    port = 0;
    for (const char c : portText) {
        if (c < '0' || c > '9') return false;
        port = port * 10 + (c - '0');
    }
    return port <= 65535;
}

}  // namespace

// Items are applied one by one, so the switches named before a bad item have already changed when
// this returns false. A name given twice takes the later value.
bool parseSwitches(const std::string& text, Switches& switches, std::string& error) {
    size_t start = 0;
    // The "<=" lets an empty text or a trailing comma produce one empty item. It matches no name
    // and is refused, so "gss=1," is an error.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        const size_t eq = item.find('=');
        const std::string name = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
        // A value is 1 to 16 digits or lower-case letters, so it is not limited to 0 and 1.
        bool plainValue = !value.empty() && value.size() <= 16;
        for (const char c : value) plainValue = plainValue && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'));
        std::string* slot = name == "status" ? &switches.status
                            : name == "ghbs" ? &switches.ghbs
                            : name == "ihbs" ? &switches.ihbs
                            : name == "gss"  ? &switches.gss
                                             : nullptr;
        if (!slot || !plainValue) {
            error = "bad switch \"" + item + "\" (use status=0,ghbs=1,ihbs=1,gss=1)";
            return false;
        }
        *slot = value;
        start = end + 1;
    }
    return true;
}

// Sets the defaults first and then lets each flag overwrite them; when a flag is repeated, the
// later value replaces the earlier one for the plain text options. Database and certificate have
// no default here: they stay empty, and serverMain() takes empty as "not given".
bool parseServerOptions(const std::vector<std::string>& args, ServerOptions& options, std::string& error) {
    options.config.host = "127.0.0.1";
    options.config.port = 8443;
    options.config.audit = "-";
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--help" || flag == "-h") {
            // Parsing goes on after --help, so a bad flag behind it is still reported as an error.
            options.help = true;
            continue;
        }
        if (flag == "--until-stdin-closes") {
            options.untilStdinCloses = true;
            continue;
        }
        const bool takesValue = flag == "--listen" || flag == "--db" || flag == "--cert" || flag == "--key" ||
                                flag == "--switches" || flag == "--audit" || flag == "--web" || flag == "--rate-limits";
        if (!takesValue) {
            error = "unknown argument \"" + flag + "\"";
            return false;
        }
        // An empty value is refused like a missing one, which keeps "empty" free to mean "not
        // given" later on.
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = flag + " needs a value";
            return false;
        }
        // Steps over the value so that the loop does not read it as a flag. `flag` still refers to
        // the element before it.
        const std::string& value = args[++i];
        if (flag == "--listen") {
            if (!parseListen(value, options.config.host, options.config.port)) {
                error = "bad --listen \"" + value + "\" (use HOST:PORT)";
                return false;
            }
        } else if (flag == "--db") {
            options.db = value;
        } else if (flag == "--cert") {
            options.config.certFile = value;
        } else if (flag == "--key") {
            options.config.keyFile = value;
        } else if (flag == "--audit") {
            options.config.audit = value;
        } else if (flag == "--web") {
            options.config.webDir = value;
        } else if (flag == "--rate-limits") {
            if (value != "on" && value != "off") {
                error = "bad --rate-limits \"" + value + "\" (use on or off)";
                return false;
            }
            // "on" changes nothing, since the limits are already in the configuration by default.
            if (value == "off") options.config.rateLimits = RateLimits::none();
        } else if (!parseSwitches(value, options.config.switches, error)) {
            return false;
        }
    }
    // Checked after the loop because the two flags may come in either order. serverMain() relies
    // on this when it looks at certFile alone.
    if (options.config.certFile.empty() != options.config.keyFile.empty()) {
        error = "--cert and --key go together";
        return false;
    }
    return true;
}

std::string dataFolderFor(const std::string& db) {
    namespace fs = std::filesystem;
    if (db.rfind("sqlite:", 0) == 0) {
        // The 7 is the length of "sqlite:". "sqlite:/srv/game/a.db" gives "/srv/game", while
        // "sqlite:a.db" has no parent path and gives ".".
        const fs::path parent = fs::path(db.substr(7)).parent_path();
        return parent.empty() ? std::string(".") : parent.string();
    }
    // A variable that is set but empty counts as unset, here and for HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "pebblix-server").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local/share/pebblix-server").string();
    // With neither variable set, the folder is relative to the working directory.
    return "pebblix-server-data";
}

std::string defaultDatabase() {
    // The empty argument is no "sqlite:" text, so dataFolderFor() goes straight to the folder
    // taken from the environment.
    return "sqlite:" + (std::filesystem::path(dataFolderFor("")) / "pebblix.db").string();
}

int serverMain(const std::vector<std::string>& args) {
    // Looked at before the options are parsed, so "admin" counts only as the first argument;
    // adminMain() gets what follows it.
    if (!args.empty() && args[0] == "admin") return adminMain(std::vector<std::string>(args.begin() + 1, args.end()));
    // Fewer allocator arenas than the server has threads (by default there
    // may be eight a processor), so that the memory freed after a burst of
    // connections goes back to the system: two a processor, at least eight,
    // keep allocation as fast.
    cpu_set_t processors;
    CPU_ZERO(&processors);
    // If the affinity cannot be read, one processor is assumed, which gives the minimum of 8
    // arenas. With 4 usable processors the limit is also 8, with 16 it is 32.
    const int usable = ::sched_getaffinity(0, sizeof processors, &processors) == 0 ? CPU_COUNT(&processors) : 1;
    ::mallopt(M_ARENA_MAX, std::max(8, 2 * usable));
    ServerOptions options;
    std::string error;
    if (!parseServerOptions(args, options, error)) {
        std::fprintf(stderr, "pebblix-server: %s\n\n%s", error.c_str(), kServerUsage);
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(kServerUsage, stdout);
        return 0;
    }
    const std::string db = options.db.empty() ? defaultDatabase() : options.db;

    // Signals end the server through one thread that waits for them.
    sigset_t signals;
    // Blocked before the store and the server are made, because a new thread inherits the mask of
    // the one that starts it. A thread with these signals unblocked could take one with the
    // default action, which ends the process at once, without server.stop().
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        // Declared before the server, which works on it by reference, so on leaving the block the
        // server is destroyed first.
        std::unique_ptr<Store> store = openStore(db);
        ServerConfig config = options.config;
        if (config.certFile.empty()) {
            const CertificateFiles files = ensureSelfSignedCertificate(dataFolderFor(db), config.host);
            config.certFile = files.cert;
            config.keyFile = files.key;
            std::printf("pebblix-server: self-signed certificate %s (clients trust it with PEBBLIX_CA_FILE=%s)\n",
                        files.cert.c_str(), files.cert.c_str());
        }
        GameServer server(*store, config);
        server.start();
        // Printed only after start() has returned, with the port really in use, so that a program
        // reading this line can connect at once. The flush is needed because standard output to a
        // pipe is buffered, and the line would otherwise stay in the process.
        std::printf("pebblix-server: listening on %s\n", server.baseUrl().c_str());
        std::fflush(stdout);
        if (options.untilStdinCloses) {
            // The program that started us holds the pipe's other end; it closes
            // however that program ends.
            std::thread([] {
                // What arrives is thrown away; only the end of the input or a read error matters.
                // The SIGTERM then sent to this process is picked up by sigwait() below, so this
                // way out is the same as for a signal from outside.
                char sink[256];
                while (::read(STDIN_FILENO, sink, sizeof sink) > 0) {
                }
                ::kill(::getpid(), SIGTERM);
            }).detach();
        }
        int received = 0;
        sigwait(&signals, &received);
        server.stop();
        return 0;
    } catch (const StoreError& e) {
        std::fprintf(stderr, "pebblix-server: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pebblix-server: %s\n", e.what());
    }
    // Reached only after one of the handlers above has printed the reason.
    return kExitFailure;
}

}  // namespace gameserver
