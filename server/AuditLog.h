// The audit trail: one line per request, "TIME ADDRESS ENDPOINT CODE OUTCOME"
// (time in UTC with milliseconds, "-" for an endpoint or code that does not
// apply), never a payee's data or another value of the request. Lines are
// collected and written out by a thread of the log's own a few times a second,
// and at the end.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace gameserver {

class AuditLog {
public:
    // "-" for standard output, else a file appended to (made private to the
    // server's user); throws std::runtime_error when it cannot be opened.
    explicit AuditLog(const std::string& destination);
    ~AuditLog();
    AuditLog(const AuditLog&) = delete;
    AuditLog& operator=(const AuditLog&) = delete;

    void record(const std::string& address, const char* endpoint, std::optional<int64_t> code, const std::string& outcome);

private:
    void writer();

    FILE* _file = nullptr;
    bool _ownsFile = false;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::string _pending;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace gameserver
