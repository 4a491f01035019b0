/*
 * Turns each request into one text line and gets it to disk without making the caller wait for the
 * write. record() formats on the caller's thread and appends to _pending; the writer thread swaps
 * that string out and writes it. _mutex guards _pending and _stopping, while the file itself is
 * used by the writer alone until the destructor has joined it.
 */
#include "AuditLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace gameserver {

AuditLog::AuditLog(const std::string& destination) {
    if (destination == "-") {
        _file = stdout;
    } else {
        const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        _file = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
        if (!_file) {
            if (fd >= 0) ::close(fd);
            throw std::runtime_error("cannot open the audit log " + destination);
        }
        _ownsFile = true;
    }
    // Started last, because writer() uses _file as soon as it has lines.
    _thread = std::thread([this] { writer(); });
}

AuditLog::~AuditLog() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    _thread.join();
    if (_ownsFile) std::fclose(_file);
}

void AuditLog::record(const std::string& address, const char* endpoint, std::optional<int64_t> code,
                      const std::string& outcome) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char line[160];
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%S", &tm);
    std::snprintf(line, sizeof line, "%s.%03dZ %s %s %s %s\n", time, static_cast<int>(millis), address.c_str(),
                  endpoint ? endpoint : "-", code ? std::to_string(*code).c_str() : "-", outcome.c_str());
    std::lock_guard<std::mutex> lock(_mutex);
    _pending += line;
}

void AuditLog::writer() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        // record() does not notify, so lines gather for up to 200 ms; only stopping ends the wait
        // early.
        _wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return _stopping; });
        std::string lines;
        lines.swap(_pending);
        // Read under the same lock as the swap, so the last batch holds every line recorded before
        // the stop.
        const bool last = _stopping;
        lock.unlock();
        if (!lines.empty()) {
            std::fwrite(lines.data(), 1, lines.size(), _file);
            std::fflush(_file);
        }
        if (last) return;
        lock.lock();
    }
}

}  // namespace gameserver
