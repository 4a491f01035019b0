// Downloads a URL into a file. Downloads run concurrently on the downloader's
// worker thread; the success or error callback of each download runs on the
// main thread, exactly once, in the order the downloads end.
//
// The file appears whole or not at all: the body is kept in memory up to the
// size limit (a longer one fails the download at once), checked by the content
// check when one is set, and written to a temporary file beside the target,
// which is renamed over the target when the server answered with a 2xx status,
// the check passed and every byte was written. On failure nothing is written
// and an existing target is left as it was. The target's folder must exist.
// Redirects are followed to https URLs only; every download ends by its total
// timeout (NetworkLimits.h).
//
// A Downloader is reference counted and keeps itself alive while a download of
// its own is running or being reported, so its owner may release it at any
// time, also from inside one of its callbacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/network/NetworkLimits.h"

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
    // Whether the downloaded bytes may be kept (Texture2D::isUsablePicture for
    // pictures). Runs on the worker thread, so it must touch nothing shared.
    using ContentCheck = std::function<bool(const std::vector<uint8_t>& data)>;

    Downloader() = default;

    SuccessCallback onFileTaskSuccess;
    ErrorCallback onTaskError;

    // Settings of the downloads started afterwards. Timeouts as for HttpClient;
    // every download ends by kExchangeDeadlineSeconds.
    void setTimeoutForConnect(int seconds) { _connectTimeout = seconds; }
    void setTimeoutForRead(int seconds) { _readTimeout = seconds; }
    void setSizeLimit(std::size_t bytes) { _sizeLimit = bytes; }
    void setContentCheck(ContentCheck check) { _contentCheck = std::move(check); }

    // Main thread only.
    void createDownloadFileTask(const std::string& url, const std::string& storagePath,
                                const std::string& identifier = "");

private:
    struct Outcome {
        bool succeeded = false;
        long responseCode = 0;
        std::string error;
    };
    // On the worker: what the exchange brought, stored when it may be.
    static Outcome store(const DownloadTask& task, long responseCode, const std::vector<uint8_t>& data,
                         const ContentCheck& check);
    void deliver(const DownloadTask& task, const Outcome& outcome);

    int _connectTimeout = 30;
    int _readTimeout = 60;
    std::size_t _sizeLimit = kDownloadSizeLimit;
    ContentCheck _contentCheck;
};

}  // namespace engine
