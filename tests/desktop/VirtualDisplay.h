// A virtual X server (Xvfb) for the window tests, started on a free display
// number and stopped again; it also ends by itself after five minutes should
// the test program die first. Programs (xdotool) are started with their
// output thrown away.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace testdisplay {

inline pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs a program to its end; its exit status, or -1.
inline int run(const std::vector<std::string>& args) {
    const pid_t pid = spawn(args);
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class VirtualDisplay {
public:
    // Starts the server and points DISPLAY at it; started() tells whether it came
    // up. With `framebufferFolder`, the screen's pixels are kept there as the
    // file Xvfb_screen0 (an XWD picture), so a test can look at what any
    // program shows.
    explicit VirtualDisplay(const std::string& framebufferFolder = "") {
        for (int n = 40 + getpid() % 300; n < 400 && _pid < 0; ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
            char name[16];
            std::snprintf(name, sizeof name, ":%d", n);
            _display = std::string(name);
            std::vector<std::string> args{"timeout", "300", "Xvfb", _display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
            if (!framebufferFolder.empty()) {
                args.push_back("-fbdir");
                args.push_back(framebufferFolder);
            }
            _pid = spawn(args);
            // Wait (at most ten seconds) for the server's socket.
            for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i) usleep(50 * 1000);
            if (!std::filesystem::exists(socket)) stop();
        }
        if (_pid > 0) setenv("DISPLAY", _display.c_str(), 1);
    }
    ~VirtualDisplay() { stop(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool started() const { return _pid > 0; }

private:
    void stop() {
        if (_pid <= 0) return;
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

    pid_t _pid = -1;
    std::string _display;
};

}  // namespace testdisplay
