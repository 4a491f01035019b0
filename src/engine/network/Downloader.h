// Downloads a URL into a file. Downloads run one after another on the
// downloader's worker thread; the success or error callback of each download
// runs on the main thread, exactly once.
//
// The file appears whole or not at all: the bytes go to a temporary file beside
// the target, which is renamed over the target when the server answered with a
// 2xx status and every byte was written. On failure the temporary file is
// removed and an existing target is left as it was. The target's folder must
// exist. Redirects are followed.
//
// A Downloader is reference counted and keeps itself alive while a download of
// its own is running or being reported, so its owner may release it at any
// time, also from inside one of its callbacks.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Ref.h"

namespace engine {

struct DownloadTask {
    std::string identifier;
    std::string requestURL;
    std::string storagePath;
};

class Downloader : public Ref {
public:
    using SuccessCallback = std::function<void(const DownloadTask& task)>;
    // responseCode: the HTTP status, 0 when no reply arrived.
    using ErrorCallback =
        std::function<void(const DownloadTask& task, long responseCode, const std::string& errorText)>;

    Downloader() = default;

    SuccessCallback onFileTaskSuccess;
    ErrorCallback onTaskError;

    // Timeouts of the downloads started afterwards (see HttpClient).
    void setTimeoutForConnect(int seconds) { _connectTimeout = seconds; }
    void setTimeoutForRead(int seconds) { _readTimeout = seconds; }

    // Main thread only.
    void createDownloadFileTask(const std::string& url, const std::string& storagePath,
                                const std::string& identifier = "");

private:
    struct Outcome {
        bool succeeded = false;
        long responseCode = 0;
        std::string error;
    };
    static Outcome download(const DownloadTask& task, long connectTimeout, long readTimeout);
    void deliver(const DownloadTask& task, const Outcome& outcome);

    int _connectTimeout = 30;
    int _readTimeout = 60;
};

}  // namespace engine
