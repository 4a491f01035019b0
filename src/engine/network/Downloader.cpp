#include "engine/network/Downloader.h"

#include <memory>

#include "engine/network/CurlTransfer.h"
#include "engine/network/NetworkActivity.h"
#include "engine/network/NetworkWorker.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace engine {

namespace {

// Shared by every Downloader; stopped when the process exits. The director is
// made first so that it outlives the worker (see HttpClient).
NetworkWorker& downloadWorker() {
    static NetworkWorker* worker = [] {
        Director::getInstance();
        static NetworkWorker instance;
        return &instance;
    }();
    return *worker;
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
    else if (!FileUtils::getInstance()->writeDataToFile(data, task.storagePath))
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
    // Must stay last, as it may drop the final reference and destroy this object.
    release();
}

}  // namespace engine
