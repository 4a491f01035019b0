#include "engine/network/Downloader.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include <unistd.h>

#include "engine/network/CurlTransfer.h"
#include "engine/network/NetworkActivity.h"
#include "engine/network/NetworkWorker.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace engine {

namespace {

// Shared by every Downloader; stopped when the process exits. The director and
// the TLS library are set up first so that they outlive the worker (see HttpClient).
NetworkWorker& downloadWorker() {
    static NetworkWorker* worker = [] {
        Director::getInstance();
        initCurlOnce();
        static NetworkWorker instance;
        return &instance;
    }();
    return *worker;
}

std::string temporaryPathFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    return target + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// The whole file beside the target, then renamed over it; false (and no file
// left) when any step fails.
bool writeInPlace(const std::string& target, const std::vector<uint8_t>& data) {
    const std::string temporary = temporaryPathFor(target);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) written = false;
    if (std::fclose(file) != 0) written = false;
    if (written && std::rename(temporary.c_str(), target.c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}

}  // namespace

void Downloader::createDownloadFileTask(const std::string& url, const std::string& storagePath,
                                        const std::string& identifier) {
    DownloadTask task{identifier, url, storagePath};
    retain();  // released on the main thread once the outcome has been reported
    auto exchange = std::make_shared<NetworkActivity::Exchange>();
    auto data = std::make_shared<std::vector<uint8_t>>();

    CurlTransferOptions options;
    options.url = url;
    options.connectTimeoutSeconds = _connectTimeout;
    options.readTimeoutSeconds = _readTimeout;
    options.deadlineSeconds = kExchangeDeadlineSeconds;
    options.bodyLimit = _sizeLimit;
    options.followRedirects = true;
    options.sink = [data](const char* bytes, std::size_t size) {
        data->insert(data->end(), bytes, bytes + size);
        return true;
    };
    downloadWorker().start(std::move(options), [this, task, exchange, data, check = _contentCheck](
                                                   const CurlTransferResult& result) {
        Outcome outcome;
        outcome.responseCode = result.responseCode;
        if (!result.completed)
            outcome.error = result.error;
        else
            outcome = store(task, result.responseCode, *data, check);
        std::vector<uint8_t>().swap(*data);
        NetworkActivity::postOutcome(exchange, [this, task, outcome] { deliver(task, outcome); });
    });
}

Downloader::Outcome Downloader::store(const DownloadTask& task, long responseCode, const std::vector<uint8_t>& data,
                                      const ContentCheck& check) {
    Outcome outcome;
    outcome.responseCode = responseCode;
    if (responseCode < 200 || responseCode > 299)
        outcome.error = "HTTP status " + std::to_string(responseCode);
    else if (check && !check(data))
        outcome.error = "the downloaded data is not what was expected";
    else if (!writeInPlace(task.storagePath, data))
        outcome.error = "cannot write " + task.storagePath;
    else
        outcome.succeeded = true;
    return outcome;
}

void Downloader::deliver(const DownloadTask& task, const Outcome& outcome) {
    // Copies, so that a callback may release this downloader or replace its
    // callbacks; the reference taken at the start keeps it alive until the end.
    if (outcome.succeeded) {
        SuccessCallback callback = onFileTaskSuccess;
        if (callback) callback(task);
    } else {
        ErrorCallback callback = onTaskError;
        if (callback) callback(task, outcome.responseCode, outcome.error);
    }
    release();
}

}  // namespace engine
