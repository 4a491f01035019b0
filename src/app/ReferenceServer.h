// Starts the reference game server (`pebblix-server`) as a child process on a
// free loopback port, with its SQLite database and its self-signed certificate
// in a folder of its own, and stops it again. The desktop runner and the
// simulator use it so that the game finds a server on a fresh machine.
#pragma once

#include <string>
#include <sys/types.h>

class ReferenceServer {
public:
    ReferenceServer() = default;
    // Stops the server.
    ~ReferenceServer();
    ReferenceServer(const ReferenceServer&) = delete;
    ReferenceServer& operator=(const ReferenceServer&) = delete;

    // The server program that was built with the game; empty when none was.
    static std::string defaultProgram();

    // Starts `program` with its data in `dataFolder` (made when missing) and
    // waits until it takes connections. False, with `error` set, when it does
    // not start or exits.
    bool start(const std::string& program, const std::string& dataFolder, std::string* error);
    bool isRunning() const { return _pid > 0; }
    // Terminates the server and waits for it.
    void stop();

    // "https://127.0.0.1:PORT", the base URL the server announced.
    const std::string& url() const { return _url; }
    // The certificate (PEM) the server made for itself, to be trusted by the client.
    const std::string& certificateFile() const { return _certificate; }

private:
    pid_t _pid = -1;
    int _lifeline = -1;  // our end of the pipe on the server's standard input
    std::string _url;
    std::string _certificate;
};
