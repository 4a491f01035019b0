/*
 * Sets up a libcurl easy handle for one exchange, receives its body and turns its end into a
 * result. The constructor translates the options into handle settings, including the certificates
 * to trust; while the transfer runs, libcurl calls onWrite, which counts the bytes and passes them
 * to the sink. When onWrite stops a transfer it leaves a flag, from which finish() later tells the
 * cause. The path of the extra certificates is shared by the process and guarded by a mutex.
 */
#include "engine/network/CurlTransfer.h"

#include "engine/network/CurlLibrary.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>

namespace engine {

namespace {

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TrustSettings {
    std::mutex mutex;
    std::string extraFile;
    // The environment is read once, when the settings are first used; a later
    // setExtraTrustedCertificates() replaces the path, and an empty one turns the extra
    // certificates off.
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
std::string trustedCertificates(const CurlLibrary& curl) {
    const std::string extraFile = getExtraTrustedCertificates();
    if (extraFile.empty()) return {};
    std::string extra = readWholeFile(extraFile);
    if (extra.empty()) return {};
    // Read once, for the first transfer with extra certificates, and kept for the process; the
    // extra file is read again for each transfer.
    static const std::string system = [&curl] {
        const curl_version_info_data* info = curl.version_info(CURLVERSION_NOW);
        return info->cainfo != nullptr ? readWholeFile(info->cainfo) : std::string();
    }();
    // The line break keeps the two files' PEM lines apart when the first does not end in one.
    return system + "\n" + extra;
}


}  // namespace

void setExtraTrustedCertificates(const std::string& pemFile) {
    std::lock_guard<std::mutex> lock(trustSettings().mutex);
    trustSettings().extraFile = pemFile;
}

std::string getExtraTrustedCertificates() {
    std::lock_guard<std::mutex> lock(trustSettings().mutex);
    return trustSettings().extraFile;
}

CurlTransfer::CurlTransfer(const CurlLibrary& curl, CurlTransferOptions options)
    : _lib(curl), _options(std::move(options)) {
    _curl = _lib.easy_init();
    if (!_curl) return;
    static_assert(sizeof _errorBuffer >= CURL_ERROR_SIZE, "libcurl's error buffer");
    _lib.easy_setopt(_curl, CURLOPT_PRIVATE, this);
    _lib.easy_setopt(_curl, CURLOPT_ERRORBUFFER, _errorBuffer);
    _lib.easy_setopt(_curl, CURLOPT_URL, _options.url.c_str());
    _lib.easy_setopt(_curl, CURLOPT_PROTOCOLS_STR, "http,https");
    _lib.easy_setopt(_curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a process with
    // several threads.
    _lib.easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
    _lib.easy_setopt(_curl, CURLOPT_SSL_VERIFYPEER, 1L);
    _lib.easy_setopt(_curl, CURLOPT_SSL_VERIFYHOST, 2L);
    _trusted = trustedCertificates(_lib);
    if (!_trusted.empty()) {
        // NOCOPY makes libcurl read the member's own bytes, so _trusted must not change while the
        // handle exists. The blob replaces the default bundle, which is why it holds the system's
        // certificates too.
        curl_blob blob{_trusted.data(), _trusted.size(), CURL_BLOB_NOCOPY};
        _lib.easy_setopt(_curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    _lib.easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT, _options.connectTimeoutSeconds);
    if (_options.readTimeoutSeconds > 0) {
        // Together these fail a transfer that stays below 1 byte per second for the given number
        // of seconds.
        _lib.easy_setopt(_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        _lib.easy_setopt(_curl, CURLOPT_LOW_SPEED_TIME, _options.readTimeoutSeconds);
    }
    if (_options.deadlineSeconds > 0) _lib.easy_setopt(_curl, CURLOPT_TIMEOUT, _options.deadlineSeconds);
    // libcurl refuses a body whose announced length is too long before it
    // arrives; onWrite counts the bytes of one that announces none.
    if (_options.bodyLimit > 0)
        _lib.easy_setopt(_curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_options.bodyLimit));
    if (_options.followRedirects) {
        _lib.easy_setopt(_curl, CURLOPT_FOLLOWLOCATION, 1L);
        _lib.easy_setopt(_curl, CURLOPT_MAXREDIRS, 5L);
    }
    _lib.easy_setopt(_curl, CURLOPT_WRITEFUNCTION, &CurlTransfer::onWrite);
    _lib.easy_setopt(_curl, CURLOPT_WRITEDATA, this);

    // Without "Expect:" libcurl holds larger bodies back waiting for a
    // "100 Continue" that many servers never send.
    _headerList = _lib.slist_append(nullptr, "Expect:");
    if (_options.headers)
        for (const std::string& header : *_options.headers) _headerList = _lib.slist_append(_headerList, header.c_str());
    // libcurl keeps only the pointer to the list, so the list must live as long as the handle uses
    // it.
    _lib.easy_setopt(_curl, CURLOPT_HTTPHEADER, _headerList);

    // A null POSTFIELDS would make libcurl ask its read callback for the body, so an empty body
    // needs a pointer that is not null.
    static const char kEmpty[] = "";
    if (_options.post) {
        _lib.easy_setopt(_curl, CURLOPT_POST, 1L);
        const bool hasBody = _options.body && !_options.body->empty();
        // The explicit size lets the body contain zero bytes. The body itself is not copied, so
        // the caller's vector must outlive the transfer.
        _lib.easy_setopt(_curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(hasBody ? _options.body->size() : 0));
        _lib.easy_setopt(_curl, CURLOPT_POSTFIELDS, hasBody ? _options.body->data() : kEmpty);
    } else {
        _lib.easy_setopt(_curl, CURLOPT_HTTPGET, 1L);
    }
}

CurlTransfer::~CurlTransfer() {
    // The handle goes first because it still refers to the header list.
    if (_curl) _lib.easy_cleanup(_curl);
    _lib.slist_free_all(_headerList);
}

std::size_t CurlTransfer::onWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<CurlTransfer*>(user);
    const std::size_t bytes = size * count;
    // Subtracting avoids an overflowing sum, and _received never exceeds the limit, so the
    // difference cannot wrap. With a limit of 100 and 90 received, 10 more bytes pass and 11 are
    // refused.
    if (self->_options.bodyLimit > 0 && bytes > self->_options.bodyLimit - self->_received) {
        self->_tooLarge = true;
        return 0;  // makes libcurl fail the transfer
    }
    self->_received += bytes;
    if (self->_options.sink && !self->_options.sink(data, bytes)) {
        self->_sinkRefused = true;
        return 0;
    }
    return bytes;
}

CurlTransferResult CurlTransfer::finish(int code) const {
    CurlTransferResult result;
    if (!_curl) {
        result.error = "cannot start a transfer";
        return result;
    }
    _lib.easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &result.responseCode);
    // Both refusals in onWrite reach libcurl as the same write error, so the flags are looked at
    // before the code's general text. CURLE_FILESIZE_EXCEEDED covers an announced length over the
    // limit, where onWrite may never have run.
    const auto curlCode = static_cast<CURLcode>(code);
    if (curlCode == CURLE_OK) {
        result.completed = true;
    } else if (_tooLarge || curlCode == CURLE_FILESIZE_EXCEEDED) {
        result.tooLarge = true;
        result.error = "the body is longer than " + std::to_string(_options.bodyLimit) + " bytes";
    } else if (_sinkRefused) {
        result.error = "the received data could not be stored";
    } else if (curlCode == CURLE_OPERATION_TIMEDOUT) {
        result.error = _errorBuffer[0] ? _errorBuffer : "the exchange took too long";
    } else {
        result.error = _errorBuffer[0] ? _errorBuffer : _lib.easy_strerror(curlCode);
    }
    return result;
}

}  // namespace engine
