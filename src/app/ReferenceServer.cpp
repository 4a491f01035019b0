/*
 * Runs the server as a child process and learns its address by reading its log. start() spawns the
 * program with its output sent to the log, then polls until the log names a URL and that port
 * takes a connection. stop() closes the pipe, asks the child to end and kills it if it takes too
 * long. The process id and the pipe end are the state both share, with -1 meaning none.
 */
#include "app/ReferenceServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program; start() passes it on so that the child inherits
// this process's environment.
extern char** environ;

namespace {

constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr auto kStopLimit = std::chrono::seconds(5);
constexpr auto kPoll = std::chrono::milliseconds(20);

// The base URL from the server's "listening on https://HOST:PORT" line, once it is in the log.
std::string announcedUrl(const std::string& log) {
    std::ifstream in(log);
    const std::string marker = "listening on ";
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(marker);
        if (at == std::string::npos) continue;
        std::string url = line.substr(at + marker.size());
        while (!url.empty() && std::isspace(static_cast<unsigned char>(url.back()))) url.pop_back();
        return url;
    }
    // Empty while the log is missing or has no such line yet, which start() takes as "ask again".
    return {};
}

int portOf(const std::string& url) {
    const std::size_t colon = url.rfind(':');
    if (colon == std::string::npos) return -1;
    return std::atoi(url.c_str() + colon + 1);
}

bool acceptsConnections(int port) {
    // Checked before the cast to 16 bits below, which would turn 65537 into port 1.
    if (port <= 0 || port > 65535) return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

ReferenceServer::~ReferenceServer() { stop(); }

std::string ReferenceServer::defaultProgram() {
#ifdef PEBBLIX_SERVER_PROGRAM
    return PEBBLIX_SERVER_PROGRAM;
#else
    return {};
#endif
}

bool ReferenceServer::start(const std::string& program, const std::string& dataFolder, std::string* error) {
    const auto fail = [error](const std::string& text) {
        if (error != nullptr) *error = text;
        return false;
    };
    // One object runs at most one server, so an earlier one ends before its process id is
    // overwritten.
    stop();
    if (program.empty() || !std::filesystem::exists(program)) {
        return fail("the game server program is not built (" + (program.empty() ? "pebblix-server" : program) + ")");
    }
    std::error_code ec;
    std::filesystem::create_directories(dataFolder, ec);
    if (ec) return fail("cannot make the server's folder " + dataFolder + ": " + ec.message());
    std::string folder = dataFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';

    // Port 0: the server takes a free one and says which.
    const std::string listen = "127.0.0.1:0";
    const std::string database = "sqlite:" + folder + "pebblix.db";
    // The server ends when its standard input closes: the other end of that
    // pipe is ours alone (closed on exec), so it closes however this process
    // ends, a crash or a kill included.
    std::vector<std::string> args{program, "--listen", listen, "--db", database, "--until-stdin-closes"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay unchanged until the spawn; the
    // null after them marks the end of the list.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Its messages go to a log beside its database, not into the game's output.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string log = folder + "server.log";
    // O_TRUNC matters: an old log would still hold the last run's "listening on" line, and its
    // port would be taken for this server's.
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Comes after the open, so that standard error is a copy of the log and not of the game's
    // output.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    int lifeline[2];
    if (::pipe2(lifeline, O_CLOEXEC) != 0) {
        posix_spawn_file_actions_destroy(&files);
        return fail("cannot make a pipe for the game server");
    }
    // The copy on standard input does not carry the close-on-exec flag, so it is the one pipe end
    // the server keeps. If it also held the writing end, its input would never close.
    posix_spawn_file_actions_adddup2(&files, lifeline[0], STDIN_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    ::close(lifeline[0]);
    if (spawned != 0) {
        ::close(lifeline[1]);
        return fail("cannot start " + program);
    }
    _pid = pid;
    _lifeline = lifeline[1];

    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    std::string url;
    while ((url = announcedUrl(log)).empty() || !acceptsConnections(portOf(url))) {
        int status = 0;
        // The child has ended and this call has collected it, so its id may be given to another
        // process. Clearing _pid first makes stop() close the pipe without signalling that id.
        if (::waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            stop();
            return fail("the game server stopped at its start (see " + log + ")");
        }
        if (std::chrono::steady_clock::now() > deadline) {
            stop();
            return fail("the game server did not take connections within 30 s (see " + log + ")");
        }
        std::this_thread::sleep_for(kPoll);
    }
    _url = url;
    _certificate = folder + "cert.pem";
    return true;
}

void ReferenceServer::stop() {
    if (_lifeline >= 0) {
        ::close(_lifeline);
        _lifeline = -1;
    }
    // Also keeps -1 away from kill(), where it would mean every process this one may signal.
    if (_pid <= 0) return;
    ::kill(_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
    int status = 0;
    // 0 means the child still runs. Its id, or -1 for an error, ends the loop; the wait also
    // collects the child, so no zombie stays behind.
    while (::waitpid(_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(kPoll);
    }
    _pid = -1;
}
