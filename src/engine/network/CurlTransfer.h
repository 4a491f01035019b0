// One blocking HTTP exchange with libcurl, for the network workers.
//
// Only http and https URLs are fetched (also after a redirect), and TLS peers
// are verified. The connect timeout bounds the connection set-up; the read
// timeout fails an exchange during which no byte arrives for that long. A zero
// timeout leaves libcurl's own limit in place.
//
// Peers are checked against the system's certificate authorities and, when a
// PEM file of further certificates is set (at first from $PEBBLIX_CA_FILE), those
// too. A file that cannot be read adds nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct CurlTransferOptions {
    std::string url;
    bool post = false;
    const std::vector<char>* body = nullptr;  // POST data, sent as it is
    const std::vector<std::string>* headers = nullptr;  // "Name: value" lines
    long connectTimeoutSeconds = 0;
    long readTimeoutSeconds = 0;
    bool followRedirects = false;
    // Receives the body as it arrives; returning false aborts the exchange.
    std::function<bool(const char* data, std::size_t size)> sink;
    // Polled during the exchange; when it turns true the exchange is aborted.
    const std::atomic<bool>* abort = nullptr;
};

struct CurlTransferResult {
    bool completed = false;    // the exchange ran to its end (any status)
    long responseCode = 0;     // 0 when no reply arrived
    std::string error;         // empty when completed
};

CurlTransferResult performCurlTransfer(const CurlTransferOptions& options);

// Sets libcurl and its TLS library up, once. An owner of a thread that makes
// transfers calls it before that owner is complete, so that at process exit
// the owner (and its thread) goes before the TLS library's clean-up runs.
void initCurlOnce();

// The PEM file of certificates trusted besides the system's; empty for none.
// Applies to the transfers that start afterwards; any thread.
void setExtraTrustedCertificates(const std::string& pemFile);
std::string getExtraTrustedCertificates();

}  // namespace engine
