/*
 * Runs one HTTP or HTTPS exchange to its end on the calling thread and reports how it went.
 * performCurlTransfer configures a fresh easy handle from the options, runTransfer drives it
 * through a multi handle so that the abort flag can be polled, and received bytes pass through
 * onWrite to the caller's sink. Transfers share the path of the extra certificates file, which a
 * mutex guards.
 */
#include "engine/network/CurlTransfer.h"

#include <curl/curl.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

namespace engine {

namespace {

struct CallbackState {
    const CurlTransferOptions* options;
    bool sinkRefused = false;
};

// Without a sink the body is discarded but reported as taken, so the exchange can still complete.
// sinkRefused lets performCurlTransfer tell a refusal from libcurl's other failures.
size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<CallbackState*>(user);
    size_t bytes = size * count;
    if (state->options->sink && !state->options->sink(data, bytes)) {
        state->sinkRefused = true;
        return 0;  // makes libcurl fail the transfer
    }
    return bytes;
}

// Runs the transfer, looking at the abort flag at least every 100 ms, so that
// a worker that is being stopped never waits long for a slow server.
CURLcode runTransfer(CURL* curl, const std::atomic<bool>* abort) {
    CURLM* multi = curl_multi_init();
    if (!multi) return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(multi, curl);
    // Stays in place when the abort flag ends the loop, which performCurlTransfer reports as
    // cancelled. If the flag is already set on entry, nothing is sent.
    CURLcode code = CURLE_ABORTED_BY_CALLBACK;
    int running = 1;
    while (!(abort && abort->load())) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (!running) {
            int queued = 0;
            // Fallback in case no finished message for this handle turns up. The messages have to
            // be read before the handle is removed below, which invalidates them.
            code = CURLE_FAILED_INIT;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued))
                if (message->msg == CURLMSG_DONE && message->easy_handle == curl) code = message->data.result;
            break;
        }
        // Returns early on socket activity, so 100 ms is the longest idle wait, not a delay on
        // every round.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return code;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TrustSettings {
    std::mutex mutex;
    std::string extraFile;
    TrustSettings() {
        const char* file = std::getenv("PEBBLIX_CA_FILE");
        if (file != nullptr) extraFile = file;
    }
};

TrustSettings& trustSettings() {
    static TrustSettings settings;
    return settings;
}

// The system's bundle followed by the extra certificates, or empty when there
// are no extra ones (libcurl then uses the system's as it is).
std::string trustedCertificates() {
    const std::string extraFile = getExtraTrustedCertificates();
    if (extraFile.empty()) return {};
    std::string extra = readWholeFile(extraFile);
    if (extra.empty()) return {};
    // Read once and kept for the life of the process, whereas the extra file is read again for
    // every transfer.
    static const std::string system = [] {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        return info->cainfo != nullptr ? readWholeFile(info->cainfo) : std::string();
    }();
    return system + "\n" + extra;
}


}  // namespace

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void setExtraTrustedCertificates(const std::string& pemFile) {
    std::lock_guard<std::mutex> lock(trustSettings().mutex);
    trustSettings().extraFile = pemFile;
}

std::string getExtraTrustedCertificates() {
    std::lock_guard<std::mutex> lock(trustSettings().mutex);
    return trustSettings().extraFile;
}

CurlTransferResult performCurlTransfer(const CurlTransferOptions& options) {
    initCurlOnce();
    CurlTransferResult result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "cannot start a transfer";
        return result;
    }

    CallbackState state{&options};
    // Zeroed so that an empty first byte means libcurl gave no detail; the error text then comes
    // from curl_easy_strerror.
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_URL, options.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string trusted = trustedCertificates();
    if (!trusted.empty()) {
        // The blob takes the place of libcurl's default bundle, which is why it includes the
        // system's certificates. NOCOPY makes libcurl keep the pointer, so trusted must stay
        // unchanged until the transfer is over.
        curl_blob blob{const_cast<char*>(trusted.data()), trusted.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    if (options.readTimeoutSeconds > 0) {
        // Fails the transfer when its speed stays under 1 byte per second for the whole period:
        // with 60, a minute of silence ends it, while a slow but steady download may run far
        // longer.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.readTimeoutSeconds);
    }
    if (options.followRedirects) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);

    // Without "Expect:" libcurl holds larger bodies back waiting for a
    // "100 Continue" that many servers never send.
    curl_slist* headerList = curl_slist_append(nullptr, "Expect:");
    if (options.headers)
        for (const std::string& header : *options.headers) headerList = curl_slist_append(headerList, header.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);

    // An empty body still needs a non-null pointer: given a null one, libcurl would ask its read
    // callback for the data, which by default reads standard input.
    static const char kEmpty[] = "";
    if (options.post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        const bool hasBody = options.body && !options.body->empty();
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(hasBody ? options.body->size() : 0));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, hasBody ? options.body->data() : kEmpty);
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    CURLcode code = runTransfer(curl, options.abort);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.responseCode);
    // An HTTP error status such as 404 also counts as completed, so callers must check
    // responseCode themselves.
    if (code == CURLE_OK) {
        result.completed = true;
    } else if (state.sinkRefused) {
        result.error = "the received data could not be stored";
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        result.error = "transfer cancelled";
    } else {
        result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    }

    curl_slist_free_all(headerList);
    curl_easy_cleanup(curl);
    return result;
}

}  // namespace engine
