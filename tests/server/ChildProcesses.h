// Child processes for the server tests and the server benchmark: the server
// program, the database tools, and a PostgreSQL cluster of the program's own,
// started on first use in a temporary folder (as the database system user when
// running as root), reachable only through a socket in that folder, and
// stopped when the program ends.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace servertest {

// ---- child processes ----------------------------------------------------------

struct RunResult {
    // Stays -1 until a process has been waited for. Then it is the program's own exit code, 128
    // plus the signal that ended it, or 126 or 127 when it could not be started.
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Starts `argv` with stdout and stderr into files; as `user` when given and
// running as root. Returns the process id.
inline pid_t spawn(const std::vector<std::string>& argv, const std::string& outFile, const std::string& errFile,
                   const char* user = nullptr, const std::vector<std::string>& env = {}) {
    // 0 stands for no change of user. It stays 0 when the caller is not root or no such user
    // exists, and the child then keeps the caller's identity.
    uid_t uid = 0;
    gid_t gid = 0;
    if (user && ::geteuid() == 0) {
        // Looked up before the fork and copied at once: getpwnam returns shared storage, and a
        // child forked from a program with threads should do as little as it can before exec.
        const passwd* pw = ::getpwnam(user);
        if (pw) {
            uid = pw->pw_uid;
            gid = pw->pw_gid;
        }
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Opened before the change of user, so the files are created with the caller's rights and
        // the child needs none in that folder.
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::setpgid(0, 0);
        if (uid != 0) {
            // The group goes first, because once the user is no longer root the group cannot be
            // changed. _exit skips the exit handlers inherited from the parent, one of which stops
            // the PostgreSQL cluster.
            if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(126);
        }
        // putenv keeps the pointer and makes no copy. That holds here, as the strings live until
        // exec replaces the process. Entries have the form NAME=value.
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer. It does not search PATH, so
        // argv[0] must be a path to the program.
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

// Blocks until the process ends and reaps it, so a process id may be passed here just once.
inline int waitExit(pid_t pid) {
    int status = 0;
    // A signal caught by this program interrupts the wait without the child having ended, so the
    // call is repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Follows the shell's convention: a process killed by SIGTERM, signal 15, gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline RunResult run(const std::vector<std::string>& argv, const char* user = nullptr,
                     const std::vector<std::string>& env = {}) {
    testsupport::TempDir logs("pebblix-run");
    if (user && ::geteuid() == 0) {
        if (const passwd* pw = ::getpwnam(user)) (void)::chown(logs.root().c_str(), pw->pw_uid, pw->pw_gid);
    }
    RunResult result;
    // Output goes to files, not pipes, so a child that writes a lot cannot block on a full pipe
    // while this waits. The files are read after it has ended and are complete by then.
    result.exitStatus = waitExit(spawn(argv, logs.path("out"), logs.path("err"), user, env));
    result.out = logs.read("out");
    result.err = logs.read("err");
    return result;
}

// The server program (or another build of it), started with `args`, until
// the object goes (SIGTERM).
class ServerProcess {
public:
    ServerProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
        : ServerProcess(PEBBLIX_SERVER_PROGRAM, args, env) {}
    ServerProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env = {})
        : _logs("pebblix-server-run") {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        _pid = spawn(argv, _logs.path("out"), _logs.path("err"), nullptr, env);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            const std::string out = _logs.read("out");
            const size_t at = out.find("listening on ");
            const size_t end = at == std::string::npos ? at : out.find('\n', at);
            if (end != std::string::npos) {
                _url = out.substr(at + 13, end - at - 13);
                return;
            }
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~ServerProcess() { stop(); }

    // "https://127.0.0.1:PORT", empty when it did not start.
    const std::string& url() const { return _url; }
    pid_t pid() const { return _pid; }
    std::string out() const { return _logs.read("out"); }
    std::string err() const { return _logs.read("err"); }
    int stop() {
        if (_pid <= 0) return -1;
        ::kill(_pid, SIGTERM);
        const int status = waitExit(_pid);
        _pid = -1;
        return status;
    }

private:
    // The server writes into this folder while it runs. The destructor's body stops it before the
    // members are destroyed, so the folder outlasts the process.
    testsupport::TempDir _logs;
    pid_t _pid = -1;
    std::string _url;
};

// ---- PostgreSQL -------------------------------------------------------------

inline std::string postgresTool(const std::string& name) {
    // With an error code a missing folder gives an empty iteration instead of an exception, and
    // the function returns an empty string, which start() reports as not installed.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored)) {
        const std::filesystem::path tool = entry.path() / "bin" / name;
        if (std::filesystem::exists(tool)) return tool.string();
    }
    return std::string();
}

// One server in a folder of its own, shared by the tests of the program, each of which can ask for
// a separate database. The constructor is private, so get() is the way in.
class PostgresCluster {
public:
    // The cluster of this test program, started on first use; nothing when
    // PostgreSQL is not installed or does not start (the reason in `why`).
    static PostgresCluster* get(std::string& why) {
        static std::once_flag once;
        static std::unique_ptr<PostgresCluster> cluster;
        static std::string failure;
        // Runs once even when several threads ask together. A failed start is not tried again:
        // later calls return null with the same reason.
        std::call_once(once, [] {
            auto c = std::unique_ptr<PostgresCluster>(new PostgresCluster());
            if (c->start(failure)) {
                cluster = std::move(c);
                // Registered after the static pointer was set up, so it runs before that pointer
                // is destroyed and finds the cluster still there.
                std::atexit([] { cluster.reset(); });
            }
        });
        why = failure;
        return cluster.get();
    }

    ~PostgresCluster() {
        // The immediate mode skips an orderly shutdown, which is enough for data that is deleted
        // next.
        run({_pgCtl, "-D", _dir + "/data", "-m", "immediate", "-w", "stop"}, "postgres");
        // The server's last processes may still be letting go of files.
        for (int attempt = 0; attempt < 20 && std::filesystem::exists(_dir); ++attempt) {
            std::error_code ignored;
            std::filesystem::remove_all(_dir, ignored);
            // Twenty attempts with 50 milliseconds between them give about one second; after that
            // the folder is left behind and the program's exit is not held up.
            if (std::filesystem::exists(_dir)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // A fresh, empty database: its URL.
    std::string freshDatabase() {
        // The counter is atomic, so threads asking at the same time get different names:
        // pebblix_1, pebblix_2 and so on.
        const std::string name = "pebblix_" + std::to_string(++_databases);
        // A host that starts with a slash is taken as the folder of the socket, so _dir serves as
        // the address. The port still matters, as it is part of the socket's file name.
        const RunResult made = run({_createdb, "-h", _dir, "-p", "5432", "-U", "postgres", name}, "postgres");
        if (made.exitStatus != 0) throw std::runtime_error("createdb failed: " + made.err);
        return url(name);
    }
    std::string url(const std::string& database) const {
        // The host part is left empty and the socket folder goes into the query. No password is
        // needed, since initdb is told to trust local connections.
        return "postgresql://postgres@/" + database + "?host=" + _dir + "&port=5432";
    }
    // Stops and starts the server again (the databases stay).
    bool stopServer() { return run({_pgCtl, "-D", _dir + "/data", "-m", "fast", "-w", "stop"}, "postgres").exitStatus == 0; }
    // Uses the same folder and port as the first start, so URLs handed out earlier still lead to
    // their databases.
    bool startServer() { return run(startCommand(), "postgres").exitStatus == 0; }

private:
    PostgresCluster() = default;

    std::vector<std::string> startCommand() const {
        // -w makes pg_ctl wait until the server accepts connections, for up to 60 seconds. The
        // empty listen_addresses turns TCP off and -k puts the socket into the cluster's folder,
        // so clusters of parallel test programs can share port 5432. fsync is off because the data
        // need not survive a crash.
        return {_pgCtl, "-D", _dir + "/data", "-l", _dir + "/log", "-w", "-t", "60", "-o",
                "-c listen_addresses='' -k " + _dir + " -p 5432 -c max_connections=200 -c fsync=off", "start"};
    }

    bool start(std::string& why) {
        const std::string initdb = postgresTool("initdb");
        _pgCtl = postgresTool("pg_ctl");
        _createdb = postgresTool("createdb");
        if (initdb.empty() || _pgCtl.empty() || _createdb.empty()) {
            why = "PostgreSQL's server programs are not installed (scripts/setup.sh installs them)";
            return false;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "pebblix-pg-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X characters, hence the writable string.
        // _dir is set after it succeeds, so it never names a folder that was not made.
        if (!::mkdtemp(pattern.data())) {
            why = "cannot make a folder for the cluster";
            return false;
        }
        _dir = pattern;
        // PostgreSQL refuses to run as root, so the folder is handed to the postgres user, as whom
        // run() then starts the tools. For other callers the folder already has the right owner.
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwnam("postgres");
            if (!pw) {
                why = "running as root but there is no postgres user to run the cluster as";
                return false;
            }
            (void)::chown(_dir.c_str(), pw->pw_uid, pw->pw_gid);
        }
        if (!makeDataFolder(initdb, why)) return false;
        const RunResult started = run(startCommand(), "postgres");
        if (started.exitStatus != 0) {
            // pg_ctl's own message says little, so the server's log, which names the cause, is
            // added.
            why = "the cluster did not start: " + started.err + testsupport::readFile(_dir + "/log");
            return false;
        }
        return true;
    }

    // The cluster's files: a copy of those initdb made once for this build when
    // the tests know their build folder (making them takes seconds, copying a
    // fraction of one), else made here.
    bool makeDataFolder(const std::string& initdb, std::string& why) {
        const auto initInto = [&](const std::string& folder) {
            return run({initdb, "-D", folder, "-U", "postgres", "-A", "trust", "-E", "UTF8", "--no-locale", "--no-sync"},
                       "postgres");
        };
#ifdef PEBBLIX_BINARY_DIR
        namespace fs = std::filesystem;
        const std::string made = std::string(PEBBLIX_BINARY_DIR) + "/server-test-cluster";
        const int lock = ::open((made + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
        // The lock keeps test programs running at the same time from making the shared files
        // twice. Without a lock file the shared copy is skipped and the cluster gets files of its
        // own below.
        if (lock >= 0) {
            ::flock(lock, LOCK_EX);
            // The presence of PG_VERSION marks a finished set of files, since the folder appears
            // under this name only through the rename below.
            if (!fs::exists(made + "/PG_VERSION")) {
                const std::string fresh = made + ".new";
                std::error_code ignored;
                // Clears what an interrupted run may have left, because initdb refuses a folder
                // that is not empty.
                fs::remove_all(fresh, ignored);
                fs::create_directory(fresh, ignored);
                ::chmod(fresh.c_str(), 0700);
                giveToPostgres(fresh);
                // The rename comes last and is a single step, so an initdb that fails or is cut
                // off never leaves half a cluster under the final name.
                if (initInto(fresh).exitStatus == 0) fs::rename(fresh, made, ignored);
            }
            // Copied while the lock is still held. -a keeps owner and modes, which PostgreSQL
            // checks on its data folder; the copy therefore runs as the caller, because as root it
            // can pass on the postgres ownership.
            const bool copied =
                fs::exists(made + "/PG_VERSION") && run({"/bin/cp", "-a", made, _dir + "/data"}).exitStatus == 0;
            ::close(lock);
            if (copied) return true;
        }
#endif
        const RunResult result = initInto(_dir + "/data");
        if (result.exitStatus != 0) why = "initdb failed: " + result.err;
        return result.exitStatus == 0;
    }

    // Does nothing unless running as root: otherwise the caller owns the files and also runs the
    // server.
    static void giveToPostgres(const std::string& path) {
        if (::geteuid() != 0) return;
        if (const passwd* pw = ::getpwnam("postgres")) (void)::chown(path.c_str(), pw->pw_uid, pw->pw_gid);
    }

    std::string _dir;
    std::string _pgCtl;
    std::string _createdb;
    std::atomic<int> _databases{0};
};

}  // namespace servertest
