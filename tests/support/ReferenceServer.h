// The reference game server, pebblix-server, as a child process of a test: on
// a free port of 127.0.0.1, with a fresh SQLite database and its self-signed
// certificate in a folder of its own, stopped when the object goes. The
// operators' commands run against the same database.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace testsupport {

// Runs the program with the arguments, its output going to the file; the
// child's id, or -1 when it could not be started.
inline pid_t spawnProgram(const std::vector<std::string>& args, const std::string& outputFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

class ReferenceServer {
public:
    static std::string program() { return std::string(PEBBLIX_BINARY_DIR) + "/server/pebblix-server"; }

    // `switches`: the value of --switches, empty for the server's default.
    explicit ReferenceServer(const std::string& switches = "") {
        std::vector<std::string> args = {program(), "--listen", "127.0.0.1:0", "--db", database()};
        if (!switches.empty()) args.insert(args.end(), {"--switches", switches});
        _pid = spawnProgram(args, _folder.path("server.log"));
        const std::string ready = "listening on ";
        for (int wait = 0; _pid > 0 && wait < 400 && _baseUrl.empty(); ++wait) {
            const std::string log = _folder.read("server.log");
            if (const std::size_t at = log.find(ready); at != std::string::npos && log.find('\n', at) != std::string::npos)
                _baseUrl = log.substr(at + ready.size(), log.find('\n', at) - at - ready.size());
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ~ReferenceServer() {
        if (_pid <= 0) return;
        ::kill(_pid, SIGTERM);
        int status = 0;
        for (int wait = 0; wait < 200; ++wait) {
            if (::waitpid(_pid, &status, WNOHANG) == _pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, &status, 0);
    }
    ReferenceServer(const ReferenceServer&) = delete;
    ReferenceServer& operator=(const ReferenceServer&) = delete;

    bool ok() const { return !_baseUrl.empty(); }
    const std::string& baseUrl() const { return _baseUrl; }
    // The server's self-signed certificate, made beside its database.
    std::string certificate() const { return _folder.path("cert.pem"); }
    // What the server printed so far (for failure messages).
    std::string log() const { return _folder.read("server.log"); }

    // Runs "pebblix-server admin COMMAND ..." on the server's database and
    // returns what it printed; `status` gets its exit status.
    std::string admin(const std::vector<std::string>& command, int* status = nullptr) const {
        std::vector<std::string> args = {program(), "admin", "--db", database()};
        args.insert(args.end(), command.begin(), command.end());
        const std::string output = _folder.path("admin.out");
        const pid_t pid = spawnProgram(args, output);
        int result = -1;
        if (pid > 0) ::waitpid(pid, &result, 0);
        if (status != nullptr) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
        return _folder.read("admin.out");
    }

private:
    std::string database() const { return "sqlite:" + _folder.path("pebblix.sqlite"); }

    TempDir _folder{"pebblix-reference-server"};
    pid_t _pid = -1;
    std::string _baseUrl;
};

}  // namespace testsupport
