// One HTTP exchange with libcurl (CurlLibrary.h), driven by a network worker's
// multi handle.
//
// Only http and https URLs are fetched, redirects (when followed) go only to
// https URLs, and TLS peers are verified. The connect timeout bounds the
// connection set-up; the read timeout fails an exchange during which no byte
// arrives for that long; the deadline bounds the whole exchange. A zero
// timeout leaves libcurl's own limit in place. A body longer than the body
// limit fails the exchange as soon as that is known (from the announced length
// or from the bytes received).
//
// Peers are checked against the system's certificate authorities and, when a
// PEM file of further certificates is set (at first from $PEBBLIX_CA_FILE), those
// too. A file that cannot be read adds nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

typedef void CURL;
struct curl_slist;

namespace engine {

struct CurlLibrary;

struct CurlTransferOptions {
    std::string url;
    bool post = false;
    const std::vector<char>* body = nullptr;  // POST data, sent as it is
    const std::vector<std::string>* headers = nullptr;  // "Name: value" lines
    long connectTimeoutSeconds = 0;
    long readTimeoutSeconds = 0;
    long deadlineSeconds = 0;
    std::size_t bodyLimit = 0;  // bytes; 0 for none
    bool followRedirects = false;
    // Receives the body as it arrives; returning false aborts the exchange.
    std::function<bool(const char* data, std::size_t size)> sink;
};

struct CurlTransferResult {
    bool completed = false;    // the exchange ran to its end (any status)
    bool tooLarge = false;     // the body was longer than the limit
    long responseCode = 0;     // 0 when no reply arrived
    std::string error;         // empty when completed
};

// The easy handle of one exchange and what its callbacks need. Made on any
// thread, then used by one network worker alone.
class CurlTransfer {
public:
    CurlTransfer(const CurlLibrary& curl, CurlTransferOptions options);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Null when libcurl could not make one.
    CURL* handle() const { return _curl; }
    // The outcome, once libcurl has reported the end with `code` (a CURLcode).
    CurlTransferResult finish(int code) const;

private:
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user);

    const CurlLibrary& _lib;
    CurlTransferOptions _options;
    CURL* _curl = nullptr;
    curl_slist* _headerList = nullptr;
    std::string _trusted;  // the certificates handed to libcurl without a copy
    std::size_t _received = 0;
    bool _sinkRefused = false;
    bool _tooLarge = false;
    char _errorBuffer[256] = {0};  // CURL_ERROR_SIZE
};

// The PEM file of certificates trusted besides the system's; empty for none.
// Applies to the transfers that start afterwards; any thread.
void setExtraTrustedCertificates(const std::string& pemFile);
std::string getExtraTrustedCertificates();

}  // namespace engine
