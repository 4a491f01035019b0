/*
 * Queues downloads on one shared worker thread, streams each reply into a temporary file and
 * renames that over the target once everything has succeeded. createDownloadFileTask takes a
 * reference and posts the job, the static download does the blocking work without access to the
 * object's members, and deliver runs the callback on the main thread and gives the reference back.
 */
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

// The process id separates running processes and the counter the downloads within one: the first
// download, to a.png in process 42, uses a.png.part-42-1. Staying in the target's folder lets
// rename replace the target in one step.
std::string temporaryPathFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    return target + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

}  // namespace

void Downloader::createDownloadFileTask(const std::string& url, const std::string& storagePath,
                                        const std::string& identifier) {
    DownloadTask task{identifier, url, storagePath};
    // Copied here because the setters may change the members while the job waits or runs on the
    // worker.
    long connectTimeout = _connectTimeout;
    long readTimeout = _readTimeout;
    retain();  // released on the main thread once the outcome has been reported
    auto exchange = std::make_shared<NetworkActivity::Exchange>();
    downloadWorker().post([this, task, connectTimeout, readTimeout, exchange] {
        Outcome outcome = download(task, connectTimeout, readTimeout);
        if (downloadWorker().abortFlag()) return;
        NetworkActivity::postOutcome(exchange, [this, task, outcome] { deliver(task, outcome); });
    });
}

Downloader::Outcome Downloader::download(const DownloadTask& task, long connectTimeout, long readTimeout) {
    Outcome outcome;
    const std::string temporary = temporaryPathFor(task.storagePath);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        outcome.error = "cannot write " + task.storagePath;
        return outcome;
    }

    bool writeFailed = false;
    CurlTransferOptions options;
    options.url = task.requestURL;
    options.connectTimeoutSeconds = connectTimeout;
    options.readTimeoutSeconds = readTimeout;
    options.followRedirects = true;
    // A short write refuses the data, which ends the transfer early; the error text then comes
    // from result.error.
    options.sink = [file, &writeFailed](const char* data, std::size_t size) {
        if (std::fwrite(data, 1, size, file) != size) writeFailed = true;
        return !writeFailed;
    };
    options.abort = &downloadWorker().abortFlag();

    CurlTransferResult result = NetworkActivity::transfer(options);
    outcome.responseCode = result.responseCode;
    // Buffered bytes can still fail here, after the transfer has completed. Syncing before the
    // rename keeps a crash from leaving the target's name on incomplete contents.
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) writeFailed = true;
    if (std::fclose(file) != 0) writeFailed = true;

    if (!result.completed) {
        outcome.error = result.error;
    } else if (result.responseCode < 200 || result.responseCode > 299) {
        // The body of an error reply was streamed to the temporary file too: a 404 ends here and
        // its page is removed below.
        outcome.error = "HTTP status " + std::to_string(result.responseCode);
    } else if (writeFailed) {
        outcome.error = "cannot write " + task.storagePath;
    } else if (std::rename(temporary.c_str(), task.storagePath.c_str()) != 0) {
        outcome.error = "cannot write " + task.storagePath;
    } else {
        outcome.succeeded = true;
    }
    if (!outcome.succeeded) std::remove(temporary.c_str());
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
